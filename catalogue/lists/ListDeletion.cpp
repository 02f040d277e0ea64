#include "catalogue/lists/ListDeletion.h"

#include "catalogue/editor/SegnaGuide.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "platform/vb/Strings.h"

namespace kora::lists {

namespace {

constexpr int AskYesNo = mb::YesNo | mb::Question | mb::DefaultButton2;
constexpr int AskYesNoCancel = mb::YesNoCancel | mb::Question | mb::DefaultButton2;

std::string Question(std::int32_t selected) {
    if (selected <= 0) return "Eliminare il record corrente?";
    if (selected == 1) return "Eliminare il record selezionato?";
    return "Eliminare i " + std::to_string(selected) + " record selezionati?";
}

} // namespace

DeleteOutcome DeleteItems(DbObj& db, const DeleteRequest& request,
                          const KeyTableCleanup& keyTables) {
    if (db.BookMark(request.MySet).IsNull()) {
        ShowMessage("Record corrente non pi\xF9 valido", mb::Critical);
        return DeleteOutcome::NoCurrentRecord;
    }
    BeginWait();
    struct WaitEnd {
        ~WaitEnd() { EndWait(); }
    } waitEnd;
    try {
        if (request.GuideMask) {
            if (ShowMessage(Question(0), AskYesNo) != mb::IdYes) return DeleteOutcome::Declined;
            BindSegna(db, request.GuideSet, *request.GuideMask);
            FormTransaction transaction(db, request.MyID, true);
            const vb::Variant key = db.GetFieldValue(request.MySet, "KEYROW");
            if (DELSEGNA(true, vb::RTrim(key.IsNull() || key.IsEmpty() ? std::string()
                                                                       : key.ToString()))) {
                transaction.Rollback();
                ShowMessage("IMPOSSIBILE CANCELLARE: ESEGUIRE CONTROLLO SEGNATURE", mb::Critical);
            } else {
                transaction.Commit();
            }
            // Refused or not, the list shows the guide as it now stands.
            if (db.MoveNext(request.MySet)) db.MoveLast(request.MySet);
            db.RefreshRecordset(request.MySet, {}, false, true);
            return DeleteOutcome::Deleted;
        }
        const std::int32_t selected = db.SelElements(request.MySet);
        if (ShowMessage(Question(selected), AskYesNo) != mb::IdYes) return DeleteOutcome::Declined;
        bool cleanKeys = false;
        if (db.HasKTable(request.SetName)) {
            const int answer =
                ShowMessage("Vuoi rimuovere i valori anche dai record collegati?", AskYesNoCancel);
            if (answer != mb::IdYes && answer != mb::IdNo) return DeleteOutcome::Declined;
            cleanKeys = answer == mb::IdYes;
        }
        FormTransaction transaction(db, request.MyID, true);
        if (cleanKeys && keyTables && keyTables(db, request)) return DeleteOutcome::Declined;
        if (selected > 0)
            db.DeleteSelected(request.MySet);
        else
            db.RecDelete(request.MySet);
        transaction.Commit();
        if (db.MoveNext(request.MySet)) db.MoveLast(request.MySet);
        db.RefreshRecordset(request.MySet, {}, true, false);
        return DeleteOutcome::Deleted;
    } catch (...) {
        ErrSaveCurrent("DeleteItems");
    }
    ShowError(true);
    return DeleteOutcome::Failed;
}

} // namespace kora::lists
