/*
 * Lets the operator choose a file through one long-lived common dialog and returns the path. As
 * the dialog outlives the call, an omitted filter, name or folder falls back to what it last held.
 * Cancelling arrives as an error and becomes an empty result, while other errors are raised again.
 */
#include "common/windows/FileDialog.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/TaggedStrings.h"
#include "common/windows/MainWindow.h"
#include "platform/forms/Application.h"
#include "platform/forms/Form.h"

#include <memory>
#include <unistd.h>

namespace kora {

// Falls back to the private dialog also when a main window exists but offers no dialog.
forms::CommonDialog& FileDialogControl() {
    if (MainWindowHost* host = MainWindowServices())
        if (forms::CommonDialog* dialog = host->CommonDialog1()) return *dialog;
    // Without a main window (tests, the loans component) a hidden window of
    // its own holds the dialog.
    static std::unique_ptr<forms::Form> holder;
    // Declared after the holder so that it is destroyed first, before the form it was built on.
    static std::unique_ptr<forms::CommonDialog> dialog;
    if (!dialog) {
        holder = std::make_unique<forms::Form>("FileDialogHolder");
        dialog = std::make_unique<forms::CommonDialog>(*holder, "CommonDialog1");
    }
    return *dialog;
}

std::string GetFileNameWindow(const std::optional<std::string>& filter,
                              const std::optional<int>& action,
                              const std::optional<std::string>& fileName,
                              const std::optional<std::string>& initDir,
                              const std::optional<std::string>& dialogTitle) {
    forms::CommonDialog& dialog = FileDialogControl();
    try {
        std::string filterText = filter ? *filter : dialog.Filter;
        // The parts of the filter serve as defaults: with "Testi|*.txt" the title is "Testi" and
        // the name, if there is none, is "*.txt".
        std::string title = dialogTitle ? *dialogTitle : TokenAt(filterText, "|", 1);
        int kind = action.value_or(1);
        // Makes a cancelled dialog throw, which is how the handler below tells it from a chosen
        // file.
        dialog.CancelError = true;
        dialog.DialogTitle = title;
        dialog.Filter = filterText;
        dialog.FilterIndex = 1;
        std::string name = fileName ? *fileName : dialog.FileName;
        if (name.empty()) name = TokenAt(filterText, "|", 2);
        dialog.FileName = CheckPath(name) == 0 ? name : std::string();
        std::string folder = initDir ? *initDir : dialog.InitDir;
        dialog.InitDir = CheckFolderPart(folder) == 0 ? folder : std::string();
        // Derived from the name after its check, so a rejected name gives no extension of its own.
        dialog.DefaultExt = FileExtOf(dialog.FileName);
        dialog.Flags = 526340;
        dialog.SetAction(kind);
        // Read after the dialog has run, since the operator may have switched to another filter.
        SetLastFileFilterIndex(dialog.FilterIndex);
    } catch (...) {
        ErrSaveCurrent("GetFileName");
        // Cleared so that a cancelled call returns "" and the next call does not offer the
        // abandoned name.
        dialog.FileName.clear();
        if (ErrState().SavedNumber != forms::ErrDialogCancelled) ErrRaise();
    }
    ErrClear();
    std::string result = dialog.FileName;
    // The program's own folder is the current one again, whatever the operator visited.
    std::string appPath = AppProfile().AppPath;
    // An empty or unreachable profile folder falls back to the application's path; if that fails
    // as well, the folder stays as it is.
    if (appPath.empty() || chdir(appPath.c_str()) != 0) {
        std::string fallback = forms::App::Path();
        if (chdir(fallback.c_str()) != 0) {
        }
    }
    return result;
}

} // namespace kora
