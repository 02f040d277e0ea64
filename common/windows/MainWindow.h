#pragma once
// What the common windows reach of the main window and of the shell's
// process-wide window state: the main-window and current-form references,
// the debug flag, and the shared results with which windows answer callers.

#include "common/SharedResults.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/vb/Variant.h"

#include <string>

namespace kora {

// Members of the main window that the windows below the shell use. The
// shell's main window implements them; the message box and the input box offer the
// measuring label while they stand in for a missing main window.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    // The hidden self-sizing label used for measuring texts.
    virtual forms::Label* LabelFont() = 0;
    virtual forms::Label* StatusLab() { return nullptr; }
    virtual forms::Form* ActiveForm() { return nullptr; }
    // The main window's message bus; only the main window has verbs.
    virtual void LinkLabel(const std::string& verb) { (void)verb; }
    virtual forms::CommonDialog* CommonDialog1() { return nullptr; }
    // The tool bar over the child windows and the status line under them,
    // between which a list window of the whole width is fitted.
    virtual forms::PictureBox* ToolBar() { return nullptr; }
    virtual forms::PictureBox* StatusBar() { return nullptr; }
    // The open database's name ("" when none is open) and the caption of
    // one of its options ("" when it has no such option).
    virtual std::string DatabaseName() { return {}; }
    virtual std::string OptionCaption(const std::string& key) {
        (void)key;
        return {};
    }
    // Whether that option offers the ISBD text (its ISBD switch).
    virtual bool OptionIsbd(const std::string& key) {
        (void)key;
        return false;
    }
};

// The main-window reference (nullptr while none exists).
forms::Form* MainWindow();
void SetMainWindow(forms::Form* form);
// The main window's members, or nullptr when it offers none.
MainWindowHost* MainWindowServices();
// The current-form reference that the main window's "UNLOAD" verb closes.
forms::Form* CurrentForm();
void SetCurrentForm(forms::Form* form);

// Set by the shell when the command line holds "/DEBUG".
inline bool DebugMode = false;

} // namespace kora
