#include "catalogue/lists/ListFusion.h"

#include "catalogue/lists/FusionStatement.h"
#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/lists/TestKTable.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "platform/dao/Field.h"
#include "platform/vb/Error.h"

namespace kora::lists {

namespace {

void Refuse(const std::string& text) {
    ShowMessage(text, mb::Critical);
}

} // namespace

FusionOutcome Fusion(DbObj& db, const FusionRequest& request, const LinkCollection& links) {
    const std::string& set = request.MySet;
    if (request.Tag == "SEGNA") {
        Refuse("Fusione collocazioni non ammessa");
        return FusionOutcome::Refused;
    }
    if (db.TbGeneral(set, "UTENTI").Flag) {
        Refuse("Fusione utenti non ammessa");
        return FusionOutcome::Refused;
    }
    if (request.NoEditable || request.NoDelete) {
        Refuse("Fusione non ammessa per questa tabella");
        return FusionOutcome::Refused;
    }
    if (request.CurrentRow >= 0)
        db.BookMarkLSet(set, static_cast<std::int16_t>(request.CurrentRow));
    const std::int32_t selected = db.SelElements(set);
    if (selected < 2) {
        Refuse("Selezionare almeno due elementi e posizionarsi sull'elemento selezionato di "
               "riferimento.");
        return FusionOutcome::Refused;
    }
    if (!db.Selected(set)) {
        Refuse("Posizionarsi sull'elemento selezionato di riferimento.");
        return FusionOutcome::Refused;
    }
    if (ShowMessage(std::to_string(selected) + " elementi selezionati:\r\nconfermi l'operazione?",
                    mb::YesNo | mb::Question) != mb::IdYes)
        return FusionOutcome::Declined;
    BeginWait();
    bool fused = false;
    try {
        const vb::Variant reference = db.GetFieldValue(set, "UNK");
        FormTransaction transaction(db, request.MyID, true);
        auto moveChildren = [&]() -> bool {
            for (const LinkedTblRef& link : links) {
                if (!link->Search && !link->BackLink) {
                    const std::string sql = SetQuery(db, set, link->SQL);
                    if (sql.empty()) continue;
                    std::string children =
                        db.OpenRecordset(request.MyID, sql, 2, {}, false, link->TableName);
                    try {
                        db.ReplaceAll(children, "UNKLNK", reference);
                    } catch (...) {
                        db.CloseRecordset(children);
                        throw;
                    }
                    db.CloseRecordset(children);
                } else if (link->SqlUpdate) {
                    std::string statement = FusionStatement(link->SQL, [&](const std::string& f) {
                        FusionValue v;
                        v.Value = db.GetFieldValue(set, f);
                        if (dao::FieldPtr field = db.Field(set, vb::Variant(f)))
                            v.FieldType = field->Type();
                        return v;
                    });
                    // The routine has told the operator; the whole fusion goes back.
                    if (statement.empty()) return false;
                    statement = SetQuery(db, set, statement);
                    if (!statement.empty()) db.SqlExecute(request.MyID, statement);
                }
            }
            return true;
        };
        if (moveChildren()) {
            // The reference record stays; the others give it their uses.
            if (request.CurrentRow >= 0)
                db.SelectItem(set, static_cast<std::int16_t>(request.CurrentRow));
            if (!TestKTable(db, request.MyID, set, request.SetName)) {
                db.DeleteSelected(set);
                transaction.Commit();
                fused = true;
            }
        }
    } catch (...) {
        ErrSaveCurrent("Fusion");
    }
    if (!fused) {
        IgnoreErrors([&] { ShowError(true); });
        IgnoreErrors([&] {
            if (request.CurrentRow >= 0) {
                db.BookMarkLSet(set, static_cast<std::int16_t>(request.CurrentRow));
                if (!db.Selected(set))
                    db.SelectItem(set, static_cast<std::int16_t>(request.CurrentRow));
            }
        });
    }
    EndWait();
    return fused ? FusionOutcome::Fused : FusionOutcome::Failed;
}

} // namespace kora::lists
