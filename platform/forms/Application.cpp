#include "platform/forms/Application.h"

#include "platform/forms/Form.h"
#include "platform/forms/MdiForm.h"
#include "platform/forms/StateReport.h"
#include "platform/vb/DoEvents.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace forms {

namespace {
int g_screenWidth = 0;
int g_screenHeight = 0;
int g_mousePointer = 0;
std::string g_title;
int g_major = 0, g_minor = 0, g_revision = 0;
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    InitializeLayer();
    // Disabled text in the system's grey: legible, yet plainly not live
    // (the style's own is nearly the colour of the window behind it).
    QPalette palette = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, DisabledTextColour());
    QApplication::setPalette(palette);
    // Qt's own dialogs and standard buttons speak the program's language.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    StartStateReport();
}

Application::~Application() {
    vb::SetDoEventsHook({});
}

bool Application::notify(QObject* receiver, QEvent* event) {
    std::exception_ptr error;
    try {
        // An access key that a control and a menu title both carry would be
        // an ambiguous shortcut that neither takes: the window decides (the
        // menu title first), and the key press then comes to the window
        // instead of the shortcut map.
        if (event->type() == QEvent::ShortcutOverride && receiver->isWidgetType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (Form* form = Form::FromWidget(static_cast<QWidget*>(receiver));
                form && (form->AccessKeyMenu(key) || form->AccessKeyOwner(key))) {
                key->accept();
                return true;
            }
        }
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            receiver->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(receiver);
            if (Form* form = Form::FromWidget(widget)) {
                if (form->DispatchKey(static_cast<QKeyEvent*>(event), widget)) return true;
            }
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        error = std::current_exception();
    }
    // Reported outside the handler: the error box runs its own event loop.
    ReportHandlerError(error);
    return true;
}

namespace {
HandlerErrorReporter& Reporter() {
    static HandlerErrorReporter reporter;
    return reporter;
}
} // namespace

void SetHandlerErrorReporter(HandlerErrorReporter reporter) {
    Reporter() = std::move(reporter);
}

void ReportHandlerError(std::exception_ptr error) {
    if (!error) return;
    if (Reporter()) {
        try {
            Reporter()(error);
            return;
        } catch (...) {
            // The report itself failed: fall back to the standard error.
        }
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Errore in un gestore di eventi: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Errore in un gestore di eventi\n");
    }
}

QColor DisabledTextColour() {
    return QColor(128, 128, 128);
}

void SetForegroundColour(QPalette& palette, QPalette::ColorRole role, const QColor& colour) {
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    palette.setColor(QPalette::Disabled, role, DisabledTextColour());
}

void InitializeLayer() {
    vb::SetDoEventsHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

void ActivateWindow(QWidget* window) {
    if (!window) return;
    window->activateWindow();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Without a window manager the input focus goes where the program
        // puts it, and a request made while the window is still being mapped
        // can be lost to another window's restacking: asked again once the
        // show has settled.
        QPointer<QWidget> target = window;
        QTimer::singleShot(60, window, [target] {
            if (!target || !target->isVisible()) return;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != target) return;
            if (QWindow* native = target->windowHandle()) native->requestActivate();
        });
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        // A window manager takes the activation from a window that goes; the
        // offscreen platform does not. Without this the hidden window would
        // be told of its deactivation after the new window's Activate, whose
        // DoEvents may have deleted it by then.
        QWidget* previous = QApplication::activeWindow();
        if (previous && previous != window && !previous->isVisible())
            QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(window);
        QT_WARNING_POP
    }
}

int DoEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

void Beep() {
    QApplication::beep();
}

namespace Screen {

int PixelWidth() {
    if (g_screenWidth > 0) return g_screenWidth;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 640;
}

int PixelHeight() {
    if (g_screenHeight > 0) return g_screenHeight;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 480;
}

double Width() {
    return PixelWidth() * double(TwipsPerPixelX());
}
double Height() {
    return PixelHeight() * double(TwipsPerPixelY());
}

// The pointer is kept on the application object, which the program and the
// libraries it loads (the automation wait object) share: one wait state.
const char* const kPointerProperty = "koraMousePointer";
const char* const kOverrideProperty = "koraHourglassCursor";

int MousePointer() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QVariant shared = app->property(kPointerProperty);
        if (shared.isValid()) return shared.toInt();
    }
    return g_mousePointer;
}

void SetMousePointer(int pointer) {
    g_mousePointer = pointer;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    app->setProperty(kPointerProperty, pointer);
    bool overridden = app->property(kOverrideProperty).toBool();
    if (pointer == 11 && !overridden) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        app->setProperty(kOverrideProperty, true);
    } else if (pointer != 11 && overridden) {
        QGuiApplication::restoreOverrideCursor();
        app->setProperty(kOverrideProperty, false);
    }
}

Form* ActiveForm() {
    QWidget* active = QApplication::activeWindow();
    Form* form = Form::FromWidget(active);
    if (auto* mdi = MdiForm::Instance(); mdi && form == mdi) {
        if (Form* child = mdi->ActiveForm()) return child;
    }
    return form;
}

Control* ActiveControl() {
    Form* form = ActiveForm();
    return form ? form->ActiveControl() : nullptr;
}

void SetSizeForTests(int widthPixels, int heightPixels) {
    g_screenWidth = widthPixels;
    g_screenHeight = heightPixels;
}

} // namespace Screen

namespace App {

std::string Path() {
    std::filesystem::path folder;
    if (const char* home = std::getenv("KORA62_HOME"); home && *home) {
        folder = home;
    } else {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data && *data)
            folder = std::filesystem::path(data) / "kora62";
        else if (const char* user = std::getenv("HOME"))
            folder = std::filesystem::path(user) / ".local/share/kora62";
        else
            folder = std::filesystem::temp_directory_path() / "kora62";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    return folder.string();
}

std::string EXEName() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "kora62";
    return exe.stem().string();
}

std::string Title() {
    return g_title.empty() ? EXEName() : g_title;
}
void SetTitle(const std::string& title) {
    g_title = title;
}
int Major() {
    return g_major;
}
int Minor() {
    return g_minor;
}
int Revision() {
    return g_revision;
}
void SetVersion(int major, int minor, int revision) {
    g_major = major;
    g_minor = minor;
    g_revision = revision;
}

bool PrevInstance() {
    static std::unique_ptr<QLockFile> lock;
    static bool answer = false;
    if (lock) return answer;
    QString path = QDir::tempPath() +
                   QString("/%1-%2.lock").arg(QString::fromStdString(EXEName())).arg(getuid());
    lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    answer = !lock->tryLock(0);
    return answer;
}

} // namespace App

} // namespace forms
