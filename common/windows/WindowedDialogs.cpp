/*
 * Connects the program's dialog calls to real windows. Messages, input, file names and the start
 * and end of a wait are forwarded to window routines, while SystemMessage builds a plain Qt
 * message box itself. Wait, WaitForm and WaitCaption go late-bound to the shared wait object and
 * do nothing, or answer false or no value, while there is none. InstallWindowedDialogs puts the
 * backend and the other hooks in place, so it has to run before the dialogs can use these windows.
 */
#include "common/windows/WindowedDialogs.h"

#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/Neighbours.h"
#include "common/TextUtilities.h"
#include "common/windows/FileDialog.h"
#include "common/windows/InputForm.h"
#include "common/windows/MainWindow.h"
#include "common/windows/MsgForm.h"
#include "common/windows/WaitWindow.h"
#include "platform/com/Com.h"
#include "platform/forms/Application.h"
#include "platform/forms/DeviceContext.h"
#include "platform/forms/Font.h"
#include "platform/vb/Err.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace kora {

int WindowedDialogBackend::ShowMessage(const std::string& text, int flags,
                                       const std::optional<std::string>& title) {
    return ShowMessageWindow(text, flags, title);
}

// The flags hold three things: the button set in the low four bits, the icon in the next four, and
// the default button in 256 or 512. For example 292 = 256 + 32 + 4 shows Sì and No with the
// question icon and No as default, and returns 6 or 7.
int WindowedDialogBackend::SystemMessage(const std::string& text, int flags,
                                         const std::string& title) {
    QMessageBox box(MainWindow() ? MainWindow()->Window() : nullptr);
    box.setWindowTitle(forms::ToQString(title));
    box.setText(forms::ToQString(text));
    switch (flags & 0xF0) {
    case 16:
        box.setIcon(QMessageBox::Critical);
        break;
    case 32:
        box.setIcon(QMessageBox::Question);
        break;
    case 48:
        box.setIcon(QMessageBox::Warning);
        break;
    default:
        box.setIcon(QMessageBox::Information);
        break;
    }
    // One button: its caption, the number returned when it is clicked, and its Qt role. A null
    // caption marks an unused place in a set.
    struct Choice {
        const char* caption;
        int code;
        QMessageBox::ButtonRole role;
    };
    // Indexed by the button set, so the order of the rows matters. The number belongs to the set
    // as well as to the caption: Annulla gives 3 beside Riprova and Ignora, and 2 in the other
    // sets.
    static const Choice sets[6][3] = {
        {{"&OK", 1, QMessageBox::AcceptRole}, {}, {}},
        {{"&OK", 1, QMessageBox::AcceptRole}, {"&Annulla", 2, QMessageBox::RejectRole}, {}},
        {{"&Annulla", 3, QMessageBox::RejectRole},
         {"&Riprova", 4, QMessageBox::AcceptRole},
         {"&Ignora", 5, QMessageBox::AcceptRole}},
        {{"&S\xEC", 6, QMessageBox::YesRole},
         {"&No", 7, QMessageBox::NoRole},
         {"&Annulla", 2, QMessageBox::RejectRole}},
        {{"&S\xEC", 6, QMessageBox::YesRole}, {"&No", 7, QMessageBox::NoRole}, {}},
        {{"&Riprova", 4, QMessageBox::AcceptRole}, {"&Annulla", 2, QMessageBox::RejectRole}, {}},
    };
    // Set numbers above 5 have no row in the table and fall back to OK alone.
    int set = (flags & 15) <= 5 ? (flags & 15) : 0;
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (const Choice& c : sets[set]) {
        if (!c.caption) continue;
        buttons.push_back({box.addButton(forms::ToQString(c.caption), c.role), c.code});
    }
    int defaultIndex = (flags & 256) ? 1 : (flags & 512) ? 2 : 0;
    // A default beyond the buttons present is ignored: 512 asks for the third button, which a set
    // of two does not have.
    if (defaultIndex < static_cast<int>(buttons.size()))
        box.setDefaultButton(buttons[defaultIndex].first);
    // A QPointer becomes null if the window is destroyed while the box is open, so the test after
    // exec is enough before activating it.
    QPointer<QWidget> previous = QApplication::activeWindow();
    box.exec();
    // Without a window manager nobody gives the activation back.
    if (previous && previous->isVisible()) forms::ActivateWindow(previous);
    for (auto& [button, code] : buttons)
        if (box.clickedButton() == button) return code;
    // Reached when the box closed without one of these buttons: a box with OK alone counts as
    // confirmed, the others return 2.
    return set == 0 ? 1 : 2;
}

int WindowedDialogBackend::InputText(const std::string& prompt, const std::string& title,
                                     const std::string& defaultText, int maxLength,
                                     std::string& result, bool findMode,
                                     const InputTextOptions& options) {
    return InputTextWindow(prompt, title, defaultText, maxLength, result, findMode, options);
}

std::string WindowedDialogBackend::GetFileName(const std::optional<std::string>& filter,
                                               const std::optional<int>& action,
                                               const std::optional<std::string>& fileName,
                                               const std::optional<std::string>& initDir,
                                               const std::optional<std::string>& dialogTitle) {
    return GetFileNameWindow(filter, action, fileName, initDir, dialogTitle);
}

int WindowedDialogBackend::BeginWait(const std::optional<bool>& enabled, bool keepState) {
    return BeginWaitWindow(enabled, keepState);
}

void WindowedDialogBackend::EndWait(int mousePointer) {
    EndWaitWindow(mousePointer);
}

void WindowedDialogBackend::ShowWaitMessage(const std::optional<std::string>& msg, int interval,
                                            bool keepPointer) {
    ShowWaitMessageWindow(msg, interval, keepPointer);
}

// Runs the message through the shared object. An untimed message returns while its window is still
// open; a timed one returns after its interval.
void WindowedDialogBackend::Wait(const std::string& msg, int interval, int* mousePointer) {
    std::shared_ptr<vb::Object> object = SharedWaitObject();
    if (!object) return;
    vb::Variant text(msg), seconds(interval);
    // A null address becomes a missing argument rather than 0, so that the object finds the
    // pointer to restore by itself.
    vb::Variant pointer = mousePointer ? vb::Variant(static_cast<std::int16_t>(*mousePointer))
                                       : vb::Variant::Missing();
    std::vector<vb::Variant*> args{&text, &seconds, &pointer};
    com::invoke(object, "Wait", com::Method, args);
    // The object may have changed the variant during the call, so it is read back for the caller.
    if (mousePointer) *mousePointer = pointer.ToInt();
}

bool WindowedDialogBackend::WaitForm() {
    std::shared_ptr<vb::Object> object = SharedWaitObject();
    return object && com::invoke(object, "WaitForm", com::PropertyGet).ToBool();
}

std::optional<std::string> WindowedDialogBackend::WaitCaption() {
    std::shared_ptr<vb::Object> object = SharedWaitObject();
    if (!object) return std::nullopt;
    vb::Variant caption = com::invoke(object, "Caption", com::PropertyGet);
    // An empty Variant is the object's answer when it has no window; a window with a blank caption
    // is a different case.
    if (caption.IsEmpty()) return std::nullopt;
    return caption.ToString();
}

int WindowedDialogBackend::MousePointer() {
    return forms::Screen::MousePointer();
}

void InstallWindowedDialogs() {
    // Static, so that the backend outlives this call and stays valid for the hook that refers to
    // it.
    static WindowedDialogBackend backend;
    DialogBackendHook().Install(ServiceOf<DialogBackend>(backend));
    BeepHook().Install([] { forms::Beep(); });
    // Text measured on a drawing surface needs the windows layer.
    DeviceContextMeasureHook().Install(forms::TextWidthOnDeviceContext);
    // An error that a window's handler let through is shown with the error
    // box; the program goes on.
    forms::SetHandlerErrorReporter([](std::exception_ptr error) {
        // The error arrives as an exception pointer; throwing it again makes it the current one,
        // so that CaptureCurrent can move it into Err before ShowError runs.
        try {
            std::rethrow_exception(error);
        } catch (...) {
            vb::Err().CaptureCurrent();
        }
        // Shown even inside a quiet region: the handler that failed is gone.
        bool quiet = ErrLock;
        ErrLock = false;
        ShowError(false);
        // Gives a quiet region that is still running its setting back once the error box has
        // closed.
        ErrLock = quiet;
    });
}

} // namespace kora
