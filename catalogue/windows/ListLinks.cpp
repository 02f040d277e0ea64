// The list window's links: the link menu and the automatic links of the
// listed set, each opening the linked records of the current row.
#include "catalogue/windows/TList.h"

#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/VList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/RecordLayerPrinting.h"

namespace kora::lists {

// Opens the records linked to the list's current row, in a record window for a link upward and in
// a linked list otherwise. LoadLinks stores the definitions and has the menus built from them; a
// menu entry's tag then holds the key by which M_Lnk_Click finds its link. M_Auto_Click and
// ShowAutoLinks lead to that same method, which expands the link's query on the current record,
// settles the table, fills the new window and shows it as a child. The links must therefore be
// loaded before an entry can open anything.
void TList::LoadLinks(const LinkCollection& links) {
    if (&links != &m_links) m_links = links;
    BuildLinkMenusFrom(*this, m_links);
    m_mnuLink.SetVisible(m_mnuLink.Tag() == "True" && m_mode != 1);
}

bool TList::CanShowLinks() {
    return CanFireButton(Command1, 4);
}

std::string TList::ExpandLink(const std::string& sqlTemplate, bool special) {
    (void)special;
    LastSQL = sqlTemplate;
    // The empty result makes M_Lnk_Click end without opening a window.
    if (!m_db) return {};
    return SetQuery(*m_db, MySet, sqlTemplate, ShowAll);
}

void TList::M_Auto_Click(int index) {
    if (!m_auto.Exists(index)) return;
    const std::string tag = m_auto(index).Tag();
    // Val of an empty text is 0, so without this test an entry with no link would fire link entry
    // 0.
    if (tag.empty()) return;
    M_Lnk_Click(static_cast<int>(vb::Val(tag)));
}

void TList::ShowAutoLinks(bool all) {
    // Set before an entry fires, because ExpandLink hands it to SetQuery.
    ShowAll = all;
    try {
        // A tag on entry 1 means there is more than one automatic link, so the operator chooses;
        // otherwise entry 0 is fired at once.
        if (m_auto.Exists(1) && !m_auto(1).Tag().empty())
            PopupMenu(m_popUpAuto);
        else
            M_Auto_Click(0);
    } catch (...) {
        ErrClear(true);
    }
}

void TList::M_Lnk_Click(int index) {
    if (!m_lnk.Exists(index) || !m_db) return;
    const std::string key = m_lnk(index).Tag();
    if (key.empty()) return;
    try {
        // The query and the field values below depend on the record on which MySet stands, so the
        // set must first follow the row shown.
        MoveToCurrentRow();
        const LinkedTblRef* found = m_links.Find(key);
        if (!found) return;
        const LinkedTbl link = **found;
        const std::string sql = ExpandLink(link.SQL, link.Special != 0);
        if (sql.empty()) return;
        std::string table = link.TableName;
        // Here the table name comes from the record: "$TAB$" or "$TAB" reads the field TAB, and
        // its trimmed value is the table. Null or blank means the record has no link.
        if (!table.empty() && table[0] == '$') {
            std::string field = table.substr(1);
            if (!field.empty() && field.back() == '$') field.pop_back();
            const vb::Variant value = m_db->GetFieldValue(MySet, field);
            table = value.IsNull() ? std::string() : vb::Trim(value.ToString());
            if (table.empty()) {
                forms::Beep();
                ShowMessage("Record privo di legame.", mb::Critical);
                return;
            }
        }
        if (table.empty() && dynamic_cast<VList*>(this)) {
            forms::Beep();
            ShowMessage("Record privo di legame.", mb::Critical);
            return;
        }
        table = vb::UCase(table);
        std::shared_ptr<forms::Form> window;
        if (link.BackLink) {
            if (m_father) {
                forms::Form* check = m_father;
                // When the father lists this same set, the comparison goes one level higher. If
                // the target is the set already open there, a second window on it is refused.
                auto* fatherList = dynamic_cast<TList*>(m_father);
                if (fatherList && fatherList->MySet == MySet && fatherList->FatherForm())
                    check = fatherList->FatherForm();
                std::string fatherName;
                if (auto* l = dynamic_cast<TList*>(check)) fatherName = l->SetName;
                if (auto* g = dynamic_cast<editor::RecGrid*>(check)) fatherName = g->SetName;
                if (SameTextTrimmed(fatherName, table)) {
                    ShowMessage("PER TORNARE AL LIVELLO PRECEDENTE USARE IL PULSANTE CHIUDI.");
                    return;
                }
            }
            if (m_db->SelElements(MySet) > 0 &&
                ShowMessage("Attenzione: la navigazione verso un livello superiore viene "
                            "effettuata in base all'elemento corrente, senza tener conto delle "
                            "selezioni. Confermi?",
                            mb::YesNo | mb::Question) != mb::IdYes)
                return;
            auto grid = std::make_shared<editor::RecGrid>();
            grid->Db = m_db;
            grid->SetMode(5);
            window = grid;
        } else {
            auto list = std::make_shared<VList>(m_db);
            list->SetMode(!link.Search ? 3 : link.Special ? 7 : 6);
            window = list;
        }
        auto* child = dynamic_cast<ChildWindow*>(window.get());
        const std::string unk = [&] {
            const vb::Variant v = m_db->GetFieldValue(MySet, "UNK");
            return v.IsNull() ? std::string() : v.ToString();
        }();
        // This and tableField are parallel lists split by the byte FF: with UNK 12 in a set named
        // X, UNKLNK pairs with 12 and TABLELNK with X, so both must keep the same order.
        const std::string insertValue = unk + '\xFF' + SetName;
        const std::string tableField = std::string("UNKLNK") + '\xFF' + "TABLELNK";
        const bool handOn = link.Special || !link.Search;
        const std::string caption = link.BackLink ? std::string() : StripAmpersand(link.Caption);
        // A record window and a linked list take the same source and values.
        auto fill = [&](auto& target) {
            target.Origine = sql;
            target.SetName = table;
            // BuildOrderMenu offers the set's indexes only for tipo 1, so a list opened here hides
            // that menu.
            target.tipo = 2;
            target.Indice.clear();
            if (handOn) {
                target.InsertValue = insertValue;
                target.TableField = tableField;
            }
            target.MyCaption = caption;
        };
        if (auto* grid = dynamic_cast<editor::RecGrid*>(window.get()))
            fill(*grid);
        else if (auto* list = dynamic_cast<VList*>(window.get()))
            fill(*list);
        if (child) child->SetFatherForm(this);
        ChildWindowRef = window;
        m_noResize = true;
        FormRef ref = window;
        // A non-zero answer is taken as a window not shown, so the reference and the resize lock
        // are undone; otherwise both stay in force.
        if (ShowChild(ref, 1) != 0) {
            ChildWindowRef.reset();
            m_noResize = false;
            if (IsLoaded()) List1.SetFocus();
        }
    } catch (...) {
        ErrSaveCurrent("M_Lnk");
        ShowError(true);
        m_noResize = false;
    }
}

} // namespace kora::lists
