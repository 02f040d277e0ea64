#include "lendwork/windows/ComponentWindows.h"

#include "circulation/engine/DeskWindow.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/RequestSlips.h"
#include "circulation/engine/User.h"
#include "circulation/windows/Loan.h"
#include "common/Dialogs.h"
#include "common/ErrorLocks.h"
#include "common/IgnoreErrors.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/WaitWindow.h"
#include "common/windows/WindowPlacement.h"
#include "common/windows/WindowedDialogs.h"
#include "lendwork/Component.h"
#include "platform/forms/Application.h"
#include "platform/print/RawOutput.h"
#include "printing/PrintExecute.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>

namespace kora::lendwork {

namespace {

int g_openWindows = 0;

// A window of the component is showing while it lives.
struct OpenWindow {
    OpenWindow() { ++g_openWindows; }
    ~OpenWindow() { --g_openWindows; }
};

// The component has no serial port: a job for COM1 to COM3 goes nowhere,
// without an error and without a line in the log; every other port goes
// where the program sends it.
class NoSerialPort : public print::SerialDevice {
public:
    int CommPort() const override { return m_port; }
    void SetCommPort(int port) override { m_port = port; }
    const std::string& Settings() const override { return m_settings; }
    void SetSettings(const std::string& settings) override { m_settings = settings; }
    bool PortOpen() const override { return m_open; }
    void SetPortOpen(bool open) override { m_open = open; }
    void Output(const std::string&) override {}

private:
    int m_port = 0;
    bool m_open = false;
    std::string m_settings;
};

class ComponentOutput : public print::RawOutput {
public:
    void QueueJob(const std::string& queue, const std::string& document,
                  const std::string& bytes) override {
        print::SystemRawOutput().QueueJob(queue, document, bytes);
    }
    void ParallelWrite(int port, const std::string& bytes) override {
        print::SystemRawOutput().ParallelWrite(port, bytes);
    }
    print::SerialDevice& Serial() override { return m_serial; }

private:
    NoSerialPort m_serial;
};

// Message and prompt boxes need an operator: while no window of the
// component shows, a client's call is answered as the box's default
// button would answer, without a window that nobody would see.
class ComponentDialogs : public WindowedDialogBackend {
public:
    int ShowMessage(const std::string& text, int flags,
                    const std::optional<std::string>& title) override {
        if (g_openWindows == 0) return DefaultDialogBackend::DefaultAnswer(flags);
        return WindowedDialogBackend::ShowMessage(text, flags, title);
    }
    int SystemMessage(const std::string& text, int flags, const std::string& title) override {
        if (g_openWindows == 0) return DefaultDialogBackend::DefaultAnswer(flags);
        return WindowedDialogBackend::SystemMessage(text, flags, title);
    }
    int InputText(const std::string& prompt, const std::string& title,
                  const std::string& defaultText, int maxLength, std::string& result, bool findMode,
                  const InputTextOptions& options) override {
        if (g_openWindows == 0) {
            result.clear();
            return mb::IdCancel;
        }
        return WindowedDialogBackend::InputText(prompt, title, defaultText, maxLength, result,
                                                findMode, options);
    }
    std::string GetFileName(const std::optional<std::string>& filter,
                            const std::optional<int>& action,
                            const std::optional<std::string>& fileName,
                            const std::optional<std::string>& initDir,
                            const std::optional<std::string>& dialogTitle) override {
        if (g_openWindows == 0) return {};
        return WindowedDialogBackend::GetFileName(filter, action, fileName, initDir, dialogTitle);
    }
    // The desk stands over the client's windows: the end of a wait does
    // not take it off the top.
    void EndWait(int mousePointer) override {
        forms::Form* main = MainWindow();
        const bool onTop = main && IsTopMost(*main);
        WindowedDialogBackend::EndWait(mousePointer);
        if (onTop && MainWindow() == main && main->Visible()) SetTopMost(*main, true, true);
    }
};

// The desk window of the component: the main window reference while it
// is loaded, on top of every window.
class ComponentLoan : public Loan {
public:
    using Loan::Loan;
    void Form_Load() override {
        SetMainWindow(this);
        Loan::Form_Load();
    }
    void Form_Activate() override {
        SetTopMost(*this, true);
        if (!EventLock) DoActivate();
    }
    void Form_Unload(int& cancel) override {
        Loan::Form_Unload(cancel);
        SetMainWindow(nullptr);
    }
};

// A test seam: with KORA_LENDWORK_SHOTS naming a folder, a desk saves a
// picture of itself there once it is up, and closes.
void ShootAndClose(Loan& desk, const std::string& name) {
    const char* folder = std::getenv("KORA_LENDWORK_SHOTS");
    if (!folder || !*folder) return;
    QPointer<QWidget> window = desk.Window();
    Loan* raw = &desk;
    QTimer::singleShot(600, window, [window, raw, name, dir = std::string(folder)] {
        if (!window) return;
        QDir().mkpath(QString::fromStdString(dir));
        window->grab().save(QString::fromStdString(dir + "/" + name + ".png"));
        raw->CloseDesk();
    });
}

class ComponentDesk : public DeskWindow {
public:
    void ShowModal(const DeskRequest& request) override {
        Loans* service = CurrentLoans();
        if (!service) return;
        OpenWindow open;
        m_window = std::make_unique<ComponentLoan>(*service);
        m_window->Handle = request.Handle;
        m_window->LoanOption = request.LoanOption;
        m_window->MyCaption = request.MyCaption;
        m_window->InfoBuf = request.InfoBuf;
        m_window->PosseOcc = request.PosseOcc;
        Loan* w = m_window.get();
        QTimer::singleShot(0, w->Window(), [w] { w->StartDesk(); });
        ShootAndClose(*w, "lendwork_desk_" + request.LoanOption);
        m_window->Show(1);
        m_window.reset();
    }
    void CloseForce() override {
        if (m_window) m_window->ForceUnload();
    }

private:
    std::unique_ptr<ComponentLoan> m_window;
};

// Every other top-level window shown while a desk is loaded belongs to the
// desk, so the window system keeps it above the desk that stays on top.
class DeskOwnership : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        forms::Form* desk = MainWindow();
        if (!widget || !widget->isWindow() || !desk || !dynamic_cast<Loan*>(desk)) return false;
        QWidget* owner = desk->Window();
        if (!owner || widget == owner || !widget->windowHandle() || !owner->windowHandle())
            return false;
        if (widget->windowHandle()->transientParent() != owner->windowHandle())
            widget->windowHandle()->setTransientParent(owner->windowHandle());
        return false;
    }
};

} // namespace

int OpenComponentWindows() {
    return g_openWindows;
}

void NoteComponentWindow(bool shown) {
    g_openWindows += shown ? 1 : -1;
}

void EnsureComponentWindows() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!QCoreApplication::instance()) {
        // A client without Qt of its own: the component's application
        // object, kept for the life of the process.
        // Without a display the windows are drawn off screen: a client
        // that runs headless must not end in the display's failure.
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
            !std::getenv("WAYLAND_DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "lendwork";
        static char* argv[] = {name, nullptr};
        new forms::Application(argc, argv);
    } else {
        forms::InitializeLayer();
    }
    InstallWindowedDialogs();
    static ComponentDialogs dialogs;
    DialogBackendHook().Install(ServiceOf<DialogBackend>(dialogs));
    BringToFrontKeepsOnTop = true;
    static ComponentOutput output;
    print::SetRawOutput(&output);
    DeskWindowHook().Install([] { return std::make_shared<ComponentDesk>(); });
    PublishWaitObjectHook().Install(
        [](std::shared_ptr<vb::Object> wait) { SharedWaitObject() = std::move(wait); });
    // The reservation and reminder choices on the record card are not in
    // the component: their hooks keep the answer 0.
    SlipPrinterHook().Install([](const std::string& text, const std::string& port) {
        PrintExecute(text, port, 1, "StpScheda");
    });
    RequestSlipHook().Install(
        [](User& user, const std::string&) { return user.StpScheda() ? -1 : 0; });
    static DeskOwnership ownership;
    qApp->installEventFilter(&ownership);
}

} // namespace kora::lendwork
