/*
 * Holds two plain, non-owning window pointers for the process; a window set here must be taken out
 * before it is destroyed.
 */
#include "common/windows/MainWindow.h"

namespace kora {

namespace {
forms::Form* g_mainWindow = nullptr;
forms::Form* g_currentForm = nullptr;
} // namespace

forms::Form* MainWindow() {
    return g_mainWindow;
}
void SetMainWindow(forms::Form* form) {
    g_mainWindow = form;
}
MainWindowHost* MainWindowServices() {
    // Also gives nullptr while no main window is set, as dynamic_cast accepts null.
    return dynamic_cast<MainWindowHost*>(g_mainWindow);
}
forms::Form* CurrentForm() {
    return g_currentForm;
}
void SetCurrentForm(forms::Form* form) {
    g_currentForm = form;
}

} // namespace kora
