/*
 * Installs the callbacks that open the procedure dialogs: the general dialog hook, the MERGE entry
 * of the record window's file menu and the import hook. The menu and import callbacks build a
 * request from the window they receive, using their own copy of the search keys, and pass it to
 * the merge window or the dialog. The menu hook is chained: a handler must already be installed
 * when this function runs to go on receiving the other entries.
 */
#include "exchange/windows/ProcedureDialogRegistration.h"

#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/Passwords.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "exchange/windows/MergeWindow.h"
#include "exchange/windows/ProcedureDialog.h"

namespace kora {

namespace {

ProcedureDialogRequest RequestOf(editor::RecGrid& window, ProcKind kind,
                                 const std::vector<ProcSearchKey>& searchKeys) {
    ProcedureDialogRequest request;
    request.Kind = kind;
    request.Db = window.Db;
    request.ActiveSet = window.MySet;
    request.TableName = window.SetName;
    request.SearchKeys = searchKeys;
    request.Opener = &window;
    // Without a database or a set name, Record keeps its initial value, and ProcedureDialog's
    // field lookups return nothing when it is null.
    if (window.Db && !window.MySet.empty()) request.Record = window.Db->MFIELDS(window.MySet);
    return request;
}

} // namespace

void RegisterProcedureDialogs(std::vector<ProcSearchKey> searchKeys) {
    ProcedureDialogHook().Install(
        [](const ProcedureDialogRequest& request) { return RunProcedureDialog(request); });
    RegisterMergeRun();
    auto previous = editor::FileMenuHook().Installed();
    editor::FileMenuHook().Install([previous, searchKeys](editor::RecGrid& window,
                                                          const std::string& entry) {
        if (entry != "MERGE") return previous ? previous(window, entry) : false;
        // The merge changes the catalogue: the operator code first.
        if (AskPassword([](const std::string& typed) { return editor::AccessCodeHook()(typed); },
                        1))
            return true;
        ProcedureDialogRequest request = RequestOf(window, ProcKind::Merge, searchKeys);
        RunMergeWindow(request);
        return true;
    });
    // The record loader (which asked the operator code) loads under the
    // import procedure the operator starts.
    editor::ImportProcedureHook().Install(
        [searchKeys](editor::RecGrid& window, ProcParms& procedure) {
            ProcedureDialogRequest request = RequestOf(window, ProcKind::Import, searchKeys);
            // Only -1 means a procedure was started; on any other result the caller's procedure
            // stays untouched.
            if (RunProcedureDialog(request) != -1) return false;
            procedure = ChosenProc();
            return true;
        });
}

} // namespace kora
