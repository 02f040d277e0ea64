#pragma once
// The application object of the windows layer and the runtime's global
// objects: Screen, App, DoEvents and Beep.

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <exception>
#include <functional>
#include <string>

namespace forms {

class Form;
class Control;

// The program creates one Application instead of a bare QApplication: it
// routes key events through the windows' KeyPreview, default and cancel
// buttons and key events, and installs the runtime's DoEvents hook.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    ~Application() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// No error leaves an event handler: the application object catches what a
// handler (a click, a key, a timer, a menu command) lets through and hands
// it to this reporter, which shows it; the program goes on. Without a
// reporter the error is written to the standard error.
using HandlerErrorReporter = std::function<void(std::exception_ptr)>;
void SetHandlerErrorReporter(HandlerErrorReporter reporter);
// Reports an error that escaped a handler (what notify does).
void ReportHandlerError(std::exception_ptr error);

// The grey of disabled text, and a control's own text colour set for the
// live states only: a disabled control keeps that grey whatever its colour.
QColor DisabledTextColour();
void SetForegroundColour(QPalette& palette, QPalette::ColorRole role, const QColor& colour);

// Sets up the layer on an existing QApplication (for code that cannot
// create Application): DoEvents hook and fonts. Key routing then needs
// Application.
void InitializeLayer();

// Makes a top-level window the active one (the offscreen platform of the
// tests has no window manager to do it).
void ActivateWindow(QWidget* window);

// Lets pending window events run once.
int DoEvents();
// The simple beep.
void Beep();

// The runtime's Screen object. Sizes in twips.
namespace Screen {
double Width();
double Height();
int PixelWidth();
int PixelHeight();
inline constexpr int TwipsPerPixelX() {
    return 15;
}
inline constexpr int TwipsPerPixelY() {
    return 15;
}
// 0 normal, 11 hourglass; other values are kept and shown as the arrow.
int MousePointer();
void SetMousePointer(int pointer);
Form* ActiveForm();
Control* ActiveControl();
// Test seam: the screen size in pixels that the program sees (0, 0 puts
// the real screen back).
void SetSizeForTests(int widthPixels, int heightPixels);
} // namespace Screen

// The runtime's App object.
namespace App {
// The program folder: $KORA62_HOME, else $XDG_DATA_HOME/kora62 (created).
std::string Path();
std::string EXEName();
std::string Title();
void SetTitle(const std::string& title);
int Major();
int Minor();
int Revision();
void SetVersion(int major, int minor, int revision);
// True when another process of the same program name already runs for this
// user (a lock in the runtime folder, held for the life of the process).
bool PrevInstance();
} // namespace App

} // namespace forms
