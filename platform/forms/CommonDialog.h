#pragma once
// The common dialog control: file open and save as, and font choice.
// Action 1 opens the open dialog, 2 the save-as dialog, 4 the font dialog.

#include "platform/forms/Control.h"

#include <functional>
#include <string>

namespace forms {

// Error number of a cancelled dialog with CancelError set.
inline constexpr int ErrDialogCancelled = 32755;

class CommonDialog : public Control {
public:
    CommonDialog(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::CommonDialog; }
    bool HasGeometry() const override { return false; }
    bool HasFont() const override { return false; }

    std::string DialogTitle;
    std::string Filter; // "description|pattern|description|pattern"
    int FilterIndex = 1;
    std::string FileName;
    std::string FileTitle;
    std::string InitDir;
    std::string DefaultExt;
    long Flags = 0;
    bool CancelError = false;
    // The font dialog's choice.
    Font ChosenFont;

    // Runs the dialog of that kind (modal); raises 32755 on cancel when
    // CancelError is set.
    void SetAction(int action);
    void ShowOpen() { SetAction(1); }
    void ShowSave() { SetAction(2); }
    void ShowFont() { SetAction(4); }

    // Test seam: a callback that stands in for the operator; it may change
    // the dialog's members and answers false for Cancel.
    using Answer = std::function<bool(CommonDialog& dialog, int action)>;
    static void SetAnswerForTests(Answer answer);

    // The Qt name filters of a filter text (patterns in both cases, since
    // file names on Linux are matched with case).
    static QStringList NameFilters(const std::string& filter);
};

} // namespace forms
