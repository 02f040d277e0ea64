#pragma once
// What the openers of the procedure dialogs hand them and what the dialogs
// start: the windows floor installs the dialogs, the record loader and the
// merge run install the runs. Until then each answers that it is not
// available and does nothing.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Hook.h"
#include "data/definition/MaskField.h"
#include "exchange/ProcParms.h"
#include "exchange/ProcedureStore.h"

namespace kora {

class DbObj;

// A row of the legacy archive's search keys (the shell's table).
struct ProcSearchKey {
    std::string Tags; // legacy tags, comma-separated
    int IndexNo = 0;
    bool Words = false; // a key of single words
    std::string Label;
};

struct ProcedureDialogRequest {
    ProcKind Kind = ProcKind::Import;
    // The record set's mask (merge and import: the opener's set; export: the
    // main table's) and, for export, the holdings set's (may be empty).
    std::shared_ptr<MaskCollection> Record;
    std::shared_ptr<MaskCollection> Holdings;
    // The opener's set and its table (merge: procedures are kept per table).
    std::string ActiveSet;
    std::string TableName;
    // Export: "300" for the layout 3.0 dump, "330" for layout 4.0.
    std::string Tag;
    std::vector<ProcSearchKey> SearchKeys;
    // The database whose INI holds the procedures; DbIni() when empty.
    std::string IniPath;
    DbObj* Db = nullptr;
    // The opener itself (the record window), for the runs.
    std::any Opener;
};

// Shows the dialog of the request's kind modally. Answers -1 when the
// operator started a procedure (then in ChosenProc) and 0 otherwise; the
// shared numeric result says the same.
Hook<int(const ProcedureDialogRequest& request)>& ProcedureDialogHook();
int ShowProcedureDialog(const ProcedureDialogRequest& request);

// "Avvia" (or "Convalida trovati") of the merge dialog: the merge run works
// on the current procedure, stores it through Save and tells the dialog
// its state through SetMode (2 running, 3 paused, 4 waiting, 0 ended).
enum class MergeAction {
    Start,  // " Avvia " (also the paused run going on) and "Convalida trovati"
    Resume, // the window activated while it waited for the record editor
    Pause,  // " Sospendi "
    Stop,   // " Fine "
    Close,  // the window unloads
};
struct MergeStart {
    MergeAction Action = MergeAction::Start;
    ProcParms* Procedure = nullptr;
    const ProcedureDialogRequest* Request = nullptr;
    bool Resume = false;
    bool ValidateFound = false;
    std::function<void()> Save;
    std::function<void(int mode)> SetMode;
    std::function<int()> Mode;
    std::any Dialog;
};
Hook<void(MergeStart& start)>& MergeRunHook();

} // namespace kora
