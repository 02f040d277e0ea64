// "&Lega"/"&Slega": ties the father window's records to the shown record,
// or unties them.
#include "catalogue/windows/EditorParts.h"

#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/FieldValues.h"
#include "platform/dao/Field.h"
#include "platform/vb/Conversion.h"

namespace kora::editor {

RecGrid* EditorParts::Father() const {
    return dynamic_cast<RecGrid*>(m_window.m_father);
}

void EditorParts::CmdDelLnk_Click() {
    RecGrid& w = m_window;
    RecGrid* father = Father();
    if ((w.Mode() != 5 && w.Mode() != 7) || !father || father->ShowAll()) return;
    RecGrid* target = father;
    if (w.Mode() == 7 && father->SetName == w.SetName) {
        target = dynamic_cast<RecGrid*>(father->FatherForm());
        if (!target || target->ShowAll()) return;
    }
    if (!target->Db || target->MySet.empty()) return;
    const std::int32_t n = target->Db->SelElements(target->MySet);
    const std::string object = n > 1 ? "le schede selezionate" : "la scheda";
    const bool unlink = w.m_linkState;
    const std::string question =
        unlink
            ? "Vuoi slegare " + object + " dell'archivio " + target->SetName + " da questa scheda?"
            : "Vuoi legare " + object + " dell'archivio " + target->SetName + " a questa scheda?";
    if (ShowMessage(question, mb::YesNo | mb::Question) != mb::IdYes) return;
    std::optional<FormTransaction> trans;
    try {
        BeginWait();
        if (unlink) target->LinkLabel("GETORIGINE");
        trans.emplace(*w.Db, w.MyID, true);
        const vb::Variant unk =
            unlink ? vb::Variant(std::int32_t{0}) : w.Db->FieldValue(w.MySet, "UNK");
        const vb::Variant table = vb::Variant(unlink ? std::string() : w.SetName);
        if (n > 0) {
            target->Db->ReplaceSelected(target->MySet, "UNKLNK", unk);
            target->Db->ReplaceSelected(target->MySet, "TABLELNK", table);
        } else {
            // The link columns are seldom in the father's mask: written on
            // its record by one statement in this transaction, every value
            // a literal and the table a table of the database.
            if (!w.Db->FieldExist(target->SetName, "UNKLNK"))
                vb::Raise(32000, "cmdDelLnk", "L'archivio " + target->SetName + " non ha legami");
            std::string sql = "UPDATE " + target->SetName +
                              " SET UNKLNK=" + SqlLiteral(vb::CStr(unk), dao::dbLong);
            if (w.Db->FieldExist(target->SetName, "TABLELNK"))
                sql += ", TABLELNK=" + SqlLiteral(vb::CStr(table), dao::dbText);
            w.Db->SqlExecute(w.MyID, sql + " WHERE UNK=" + std::to_string(FatherUnk));
        }
        if (!unlink) target->LinkLabel("GETORIGINE");
        // The father's answer is the source of its own records: this
        // window's set is re-read on its own source.
        w.Db->RefreshRecordset(w.MySet);
        trans->Commit();
        w.m_linkState = !w.m_linkState;
    } catch (...) {
        ErrSaveCurrent("cmdDelLnk");
        trans.reset();
        ShowError(true);
    }
    ShowRecord();
    EndWait();
    w.SetText();
}

} // namespace kora::editor
