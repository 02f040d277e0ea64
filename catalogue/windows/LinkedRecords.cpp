// The record window's links: the tie of the father window's records to the
// record saved, and the link menu that opens the records of a linked archive.
#include "catalogue/windows/RecGrid.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/windows/ChildWindows.h"
#include "data/access/FormTransaction.h"
#include "data/definition/FieldValues.h"
#include "data/definition/SupportRoutines.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora::editor {

namespace {

// A table of the open database holding that field; never raises.
bool IsDatabaseTable(DbObj& db, const std::string& table, const std::string& field) {
    if (table.empty()) return false;
    try {
        return db.FieldExist(table, field);
    } catch (...) {
        return false;
    }
}

std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

// "$NAME$" marks in a query template take the current record's values,
// each as an SQL literal, so a value cannot change the query.
std::string ExpandQuery(RecGrid& window, const std::string& sqlTemplate, DbObj& db) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        std::size_t open = sqlTemplate.find('$', at);
        std::size_t close = open == std::string::npos ? open : sqlTemplate.find('$', open + 1);
        if (close == std::string::npos) {
            out += sqlTemplate.substr(at);
            return out;
        }
        out += sqlTemplate.substr(at, open - at);
        std::string name = sqlTemplate.substr(open + 1, close - open - 1);
        dao::FieldPtr field;
        try {
            field = db.Field(window.MySet, vb::Variant(name));
        } catch (...) {
        }
        if (!field) vb::Raise(32000, "SetQuery", "Campo " + name + " sconosciuto nel collegamento");
        out += SqlLiteral(window.CurrentFieldText(name), field->Type());
        at = close + 1;
    }
}

} // namespace

// Every movement of the replaced card passes to the new card code.
RecGrid* RecGrid::LinkTarget() const {
    auto* father = dynamic_cast<RecGrid*>(m_father);
    if (!father || m_mode == 9 || father->Mode() == 9 || m_linkState) return nullptr;
    if (m_mode == 5) return father;
    if (m_mode != 7) return nullptr;
    RecGrid* target =
        father->SetName != SetName ? father : dynamic_cast<RecGrid*>(father->FatherForm());
    if (!target || target->ShowAll()) return nullptr;
    return target;
}

void RecGrid::LinkToFather() {
    RecGrid* target = LinkTarget();
    if (!target || !target->Db || target->MySet.empty()) return;
    const std::int32_t selected = target->Db->SelElements(target->MySet);
    const std::string object = selected > 1 ? "le schede selezionate" : "la scheda";
    if (ShowMessage("Vuoi legare " + object + " dell'archivio " + target->SetName +
                        " a questa scheda?",
                    mb::YesNo | mb::Question) != mb::IdYes)
        return;
    const vb::Variant unk = Db->FieldValue(MySet, "UNK");
    if (selected > 0) {
        target->Db->ReplaceSelected(target->MySet, "UNKLNK", unk);
        target->Db->ReplaceSelected(target->MySet, "TABLELNK", vb::Variant(SetName));
    } else {
        // The link columns are seldom in the father's mask: written on its
        // record by a statement inside this save's transaction; every value
        // is a literal or a name checked against the database.
        const std::string fatherUnk = Text(target->Db->FieldValue(target->MySet, "UNK"));
        if (fatherUnk.empty() || !IsNumberText(fatherUnk) ||
            !IsDatabaseTable(*Db, target->SetName, "UNKLNK"))
            return;
        std::string sql =
            "UPDATE " + target->SetName + " SET UNKLNK=" + SqlLiteral(Text(unk), dao::dbLong);
        if (IsDatabaseTable(*Db, target->SetName, "TABLELNK"))
            sql += ", TABLELNK=" + SqlLiteral(SetName, dao::dbText);
        Db->SqlExecute(MyID, sql + " WHERE UNK=" + fatherUnk);
    }
    m_linkState = true;
}

void RecGrid::FollowLink(int index) {
    if (Editing() || !Db) return;
    try {
        std::shared_ptr<LinkCollection> links = Db->LTABLES(MySet);
        if (!links || index < 1 || index > links->Count()) return;
        const LinkedTbl& link = *links->Item(vb::Variant(index));
        if (Db->TbEmpty(MySet)) return;
        std::string origine = SetQueryHook().IsInstalled() ? SetQueryHook()(*this, link.SQL)
                                                           : ExpandQuery(*this, link.SQL, *Db);
        if (origine.empty()) return;
        std::string table = link.TableName;
        if (!table.empty() && table.front() == '$') {
            std::string field = table.substr(1);
            if (!field.empty() && field.back() == '$') field.pop_back();
            table = vb::Trim(CurrentFieldText(field));
        }
        // The table may come from record data: only a table of this
        // database is accepted.
        if (!IsDatabaseTable(*Db, table, "UNK")) {
            ShowMessage("Archivio collegato non valido: " + table, mb::Critical);
            return;
        }
        std::string caption = StripAmpersand(link.Caption);
        if (link.BackLink) {
            auto* father = dynamic_cast<RecGrid*>(m_father);
            if (father && (father->SetName == vb::UCase(table))) {
                ShowMessage("PER TORNARE AL LIVELLO PRECEDENTE USARE IL PULSANTE CHIUDI.");
                return;
            }
        }
        const int mode = link.BackLink ? 5 : !link.Search ? 3 : link.Special ? 7 : 6;
        std::shared_ptr<forms::Form> child;
        if (!link.BackLink && LinkedListHook().IsInstalled()) {
            child = LinkedListHook()(*this, origine, vb::UCase(table), mode, caption);
        } else {
            auto w = std::make_shared<RecGrid>();
            w->Db = Db;
            w->Origine = origine;
            w->SetName = vb::UCase(table);
            w->tipo = 2;
            w->SetMode(mode);
            w->SetFatherForm(this);
            w->MyCaption = link.BackLink ? std::string() : caption;
            if (!link.BackLink || link.Special) {
                w->InsertValue = CurrentFieldText("UNK") + '\xFF' + SetName;
                w->TableField = std::string("UNKLNK") + '\xFF' + "TABLELNK";
            }
            w->SetTag("RECGRID");
            child = w;
            m_noResize = true;
            if (ShowChild(child, 1) != 0) {
                m_noResize = false;
                child.reset();
            }
        }
        ChildForm = child;
    } catch (...) {
        ErrSaveCurrent("M_Lnk");
        ShowError(true);
    }
}

} // namespace kora::editor
