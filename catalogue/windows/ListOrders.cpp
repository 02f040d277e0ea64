// The list window's orders: the order menu of the set's indexes, the sort
// by a column header and the mark of the current order.
#include "catalogue/windows/TList.h"

#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/Areas.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Strings.h"
#include "printing/RecordLayerPrinting.h"

namespace kora::lists {

// Keeps the list's order, the check mark of the order menu and Indice in agreement. BuildOrderMenu
// fills the menu from the set's indexes, and the operator then picks an order there, through
// O_Order_Click, or on a column header, through HeaderSort. With a database, both put the set on
// the current row, order it, notify the windows on the same set and reload the page. SetOrderMark
// works the other way, from the order in force to the menu, and calls O_Order_Click with
// m_noEvents set so that only the mark and Indice change.
void TList::BuildOrderMenu() {
    if (!m_db || MySet.empty() || tipo != 1) {
        M_Order.SetVisible(false);
        return;
    }
    try {
        for (std::int16_t i = 0;; ++i) {
            const std::string name = m_db->Indexes(MySet, i);
            if (name.empty()) break;
            // Only the first index can become the default, since Indice is filled from then on.
            // With m_setGiven the set keeps the order it has.
            if (Indice.empty() && !m_setGiven) {
                Indice = name;
                m_db->Order(MySet, name);
                m_db->MoveFirst(MySet);
            }
            if (!O_Order.Exists(i)) O_Order.Load(i);
            forms::Menu& entry = O_Order(i);
            entry.SetCaption(Capitalize(vb::LCase(m_db->IndexNames(MySet, i))));
            // The tag keeps the index name for ordering and comparing; the caption is only the
            // text shown.
            entry.SetTag(name);
            entry.SetVisible(true);
            entry.SetEnabled(true);
            entry.SetChecked(false);
        }
    } catch (...) {
        ErrClear(true);
    }
    M_Order.SetVisible(!vb::Trim(Indice).empty());
    if (M_Order.Visible()) SetOrderMark();
}

void TList::SetOrderNotice() {
    auto sameSet = [this](forms::Form* form) -> ChildWindow* {
        if (!form) return nullptr;
        if (auto* l = dynamic_cast<TList*>(form); l && SameTextTrimmed(l->MySet, MySet)) return l;
        if (auto* g = dynamic_cast<editor::RecGrid*>(form); g && SameTextTrimmed(g->MySet, MySet))
            return g;
        return nullptr;
    };
    try {
        // A list with a father notifies the father alone; one without notifies the windows it
        // opened. sameSet filters out empty references and windows on another set.
        if (m_father) {
            if (ChildWindow* w = sameSet(m_father)) w->LinkLabel("SETORDER");
            return;
        }
        if (ChildWindow* w = sameSet(LinkedForm.get())) w->LinkLabel("SETORDER");
        if (ChildWindow* w = sameSet(ChildWindowRef.get())) w->LinkLabel("SETORDER");
    } catch (...) {
        ErrClear(true);
    }
}

void TList::HeaderSort(int column) {
    if (!m_db || !m_source) {
        m_engine->SortByColumn(column);
        ShowPage();
        return;
    }
    try {
        std::string field = vb::UCase(m_source->ListFieldName(column));
        if (field.empty()) return;
        if (tipo == 1) {
            const dao::TableDefPtr tdf = m_db->TableDef(MySet);
            std::string index = tdf ? IndexByFields(tdf, field) : std::string();
            // A field without an index of its own can still be ordered through the index of its
            // CopyField, if the copy is an automatic one.
            if (index.empty() && tdf) {
                if (auto mask = m_db->MFIELDS(MySet)) {
                    for (const MaskFieldRef& f : *mask)
                        if (SameTextTrimmed(f->Fieldname, field) && !f->CopyField.empty() &&
                            IsAutoCopyField(*mask, f->Fieldname) != 0)
                            index = IndexByFields(tdf, f->CopyField);
                }
            }
            if (!index.empty()) {
                if (m_db->tipo(MySet) == 1 && SameTextTrimmed(index, Indice)) {
                    ShowMessage(index + " \xE8 l'indice attivo per questa tabella. L'ordinamento "
                                        "non pu\xF2 essere invertito.");
                    return;
                }
                // From here on field may hold an index name instead of a column name; Order gets
                // either one in brackets.
                field = index;
            } else if (ShowMessage(field + " non \xE8 in indice per questa tabella. Vuoi ordinare "
                                           "lo stesso?",
                                   mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes) {
                return;
            }
        }
        BeginWait();
        MoveToCurrentRow();
        m_db->Order(MySet, "[" + field + "]");
        SetOrderMark();
        SetOrderNotice();
        m_engine->LoadRecs(PageAction::Reordered);
        ShowPage();
        EndWait();
    } catch (...) {
        m_noEvents = false;
        EndWait();
        ErrSaveCurrent("LabelHeader");
        ShowError(true);
    }
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

void TList::SetOrderMark() {
    if (!m_source) return;
    try {
        std::string order = BareFieldName(m_source->Order());
        const dao::TableDefPtr tdf = m_db ? m_db->TableDef(MySet) : nullptr;
        bool matched = false;
        if (M_Order.Visible()) {
            for (int i = 0; O_Order.Exists(i); ++i) {
                if (tdf) {
                    // The order may be given by field names while the tags hold index names, so it
                    // is translated when an index fits.
                    const std::string index = IndexByFields(tdf, order);
                    if (!index.empty()) order = index;
                }
                if (SameTextTrimmed(O_Order(i).Tag(), order)) {
                    const bool was = m_noEvents;
                    // With m_noEvents set, O_Order_Click moves the check and Indice and returns
                    // before ordering; otherwise marking the order would order the set again. The
                    // earlier value is put back, since events may already have been off.
                    m_noEvents = true;
                    O_Order_Click(i);
                    m_noEvents = was;
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            for (int i = 0; O_Order.Exists(i); ++i)
                O_Order(i).SetChecked(false);
        if (!m_db || m_db->tipo(MySet) == 1) Indice = order;
    } catch (...) {
        ErrClear(true);
    }
}

void TList::O_Order_Click(int index) {
    if (!O_Order.Exists(index)) return;
    // Stays -1 when no entry was checked, so that the first choice counts as a change.
    int previous = -1;
    for (int i = 0; O_Order.Exists(i); ++i)
        if (O_Order(i).Checked()) {
            O_Order(i).SetChecked(false);
            previous = i;
            break;
        }
    O_Order(index).SetChecked(true);
    Indice = O_Order(index).Tag();
    // The lines above also serve SetOrderMark; from here on the work is for the operator's own
    // choice, and picking the entry already marked orders nothing.
    if (m_noEvents || !m_db || !m_engine) return;
    if (index != previous) {
        try {
            BeginWait();
            MoveToCurrentRow();
            m_db->Order(MySet, O_Order(index).Tag());
            Indice = O_Order(index).Tag();
            SetOrderNotice();
            // The page's bookmarks belong to the old order.
            m_engine->LoadRecs(PageAction::Reordered);
            ShowPage();
        } catch (...) {
            // Saved here and shown by the ShowError below, once EndWait has ended the wait.
            ErrSaveCurrent("O_Order");
        }
        EndWait();
    }
    ShowError(true);
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

} // namespace kora::lists
