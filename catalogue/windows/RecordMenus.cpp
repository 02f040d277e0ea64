// The record window's menus: the orders and links built for the set, copy
// and paste of the record, print, the mask and print configurations and the
// properties.
#include "catalogue/windows/RecGrid.h"

#include "catalogue/editor/SaveRules.h"
#include "catalogue/editor/SegnaGuide.h"
#include "catalogue/lists/TestKTable.h"
#include "catalogue/windows/ButtonFiring.h"
#include "catalogue/windows/Zoom.h"
#include "circulation/engine/PatronSave.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/Passwords.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextKeys.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/OptionWindows.h"
#include "common/windows/TextMeasuring.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/Areas.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/SystemFields.h"
#include "data/definition/ValueMasks.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"
#include "platform/forms/Keys.h"
#include "platform/forms/MoreControls.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/System.h"
#include "printing/windows/ParmsFrm.h"

#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kora::editor {

namespace {

// Null and Empty both give an empty text, so the callers here can test for a missing value with
// empty().
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

} // namespace

// Both menus are built anew from the set's definition: the orders for tipo 1 in mode 0, the links
// in any mode. A menu left without items is hidden.
void RecGrid::BuildMenus() {
    O_Order.clear();
    M_Lnk.clear();
    if (tipo == 1 && m_mode == 0) {
        // The set gives no count of its indexes, so the first empty name ends the list. No index
        // is skipped, which keeps i equal to the item's position in O_Order; O_Order_Click uses it
        // as a subscript.
        for (std::int16_t i = 0;; ++i) {
            std::string index = Db->Indexes(MySet, i);
            if (index.empty()) break;
            auto item = std::make_unique<forms::Menu>(*this, "O_Order", &M_Order, i);
            item->SetCaption(Capitalize(Db->IndexNames(MySet, i)));
            // The tag carries the index itself, which a click takes as the new order; the caption
            // is for reading.
            item->SetTag(index);
            item->SetChecked(SameTextTrimmed(index, m_order));
            item->OnClick = [this, i] { O_Order_Click(i); };
            O_Order.push_back(std::move(item));
        }
    }
    M_Order.SetVisible(!O_Order.empty());
    if (std::shared_ptr<LinkCollection> links = Db->LTABLES(MySet)) {
        for (int i = 1; i <= links->Count(); ++i) {
            const LinkedTbl& link = *links->Item(vb::Variant(i));
            // Skipped links leave a gap between the link number and the position in M_Lnk: if link
            // 2 is skipped, the second item stands for link 3. FollowLink is therefore given i,
            // the number in the collection, counted from 1.
            if ((link.Search && link.Auto) || link.SqlUpdate) continue;
            auto item = std::make_unique<forms::Menu>(*this, "M_Lnk", &MnuLink, i);
            item->SetCaption(link.Caption);
            item->SetTag(link.Key);
            item->OnClick = [this, i] { FollowLink(i); };
            M_Lnk.push_back(std::move(item));
        }
    }
    // In mode 1 the items exist but their menu stays hidden.
    MnuLink.SetVisible(!M_Lnk.empty() && m_mode != 1);
}

// Serves two uses. With m_noEvents set it just moves the check mark and the order fields; as a
// real click it also reorders the set and shows its first record.
void RecGrid::O_Order_Click(int index) {
    if (index < 0 || index >= static_cast<int>(O_Order.size())) return;
    forms::Menu& chosen = *O_Order[static_cast<std::size_t>(index)];
    const bool already = chosen.Checked();
    // A different order is refused during an edit, since it would move off the record being
    // edited. The test stands before the check mark moves, so the menu keeps showing the order in
    // force.
    if (!m_noEvents && !already && Editing()) return;
    for (auto& item : O_Order)
        item->SetChecked(item.get() == &chosen);
    // Indice and m_order are kept equal, even when the set itself is not touched.
    Indice = chosen.Tag();
    m_order = Indice;
    if (m_noEvents || already) return;
    try {
        BeginWait();
        // The set must have its new order before MoveFirst, because the order decides which record
        // comes first.
        Db->Order(MySet, m_order);
        SendSetOrder();
        Db->MoveFirst(MySet);
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        DisplayRefresh();
        EndWait();
    } catch (...) {
        ErrSaveCurrent("O_Order");
        EndWait();
        ShowError(true);
    }
    SetText();
}

// The rows are composed into the mask first, so the copy holds what the grid shows. Password and
// NoCopy fields stay out of the memory. Verifica also calls this to hand the record to another
// window.
void RecGrid::MnuCopy_Click() {
    RecordMemory.clear();
    m_rows.Compose(*m_mask);
    for (const MaskFieldRef& f : *m_mask)
        if (!f->NoCopy && !IsPasswordField(*f))
            RecordMemory.push_back({f->Fieldname, Text(f->FieldValue), f->FieldTag, f->QPTag});
    EnabledButtons();
}

// Fields are matched by name; automatic and non-editable ones keep their value. An empty copied
// value blanks its field. The memory is kept, so the same record can be pasted again.
void RecGrid::MnuPaste_Click() {
    if (!Editing() || RecordMemory.empty()) return;
    for (const MemoryEntry& e : RecordMemory)
        for (const MaskFieldRef& f : *m_mask)
            if (f->Fieldname == e.Fieldname && !f->NoEditable && !IsAutoField(*f))
                f->FieldValue = vb::Variant(e.Value);
    // The values go through the mask and LoadRecord brings them to the rows. The rows are marked
    // as changed afterwards, every one of them, whether or not its text differs.
    m_recordChanged = true;
    LoadRecord();
    for (int r = 0; r < m_rows.Count(); ++r)
        m_rows.Row(r).Changed = true;
    SetText();
}

void RecGrid::MnuPrint_Click() {
    Parts.MnuPrint_Click();
}

// The mask of a table with areas is kept as its definition built it.
void RecGrid::M_MaskCfg_Click() {
    if (Editing() || !Db) return;
    try {
        if (Db->Flags(MySet) & 1) {
            ShowMessage("La modifica su tabelle contenenti aree non \xE8 consentita", mb::Critical);
            return;
        }
        // The dialog belongs to another module; when none is installed the operator is told so and
        // the mask stays as it was.
        if (!MaskConfigHook().IsInstalled()) {
            ShowMessage(shell::NotAvailableText("DBCONFIG"), mb::Information);
            return;
        }
        MaskConfigHook()(*this);
        // The dialog may have stored a new mask for the set.
        if (std::shared_ptr<MaskCollection> mask = Db->MFIELDS(MySet); mask && mask != m_mask) {
            // The comparison is between objects, not contents. The verify fields are set up again
            // with a new mask because their entries refer to mask fields by index.
            m_mask = mask;
            Parts.InitVerifyFields();
        }
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 1, nullptr, true));
        // The rows are laid out again, with the visibility rules applied.
        DisplayRefresh();
    } catch (...) {
        ErrSaveCurrent("M_MaskCfg");
        ShowError(true);
        // Nothing is left to show: the window goes.
        CloseForm(*this, true);
    }
}

void RecGrid::M_PrintCfg_Click() {
    if (Editing()) return;
    ParmsFrm settings;
    settings.Show(1);
}

void RecGrid::MnuProperties_Click() {
    // The tests run from left to right: the set is asked for its table after Db and the set name
    // are known to be there.
    try {
        // A set without a table of its own has no structure to show.
        if (!Db || MySet.empty() || !Db->TableDef(MySet)) return;
        if (!TableStructureHook().IsInstalled()) {
            ShowMessage(shell::NotAvailableText("TBLSTRUCT"), mb::Information);
            return;
        }
        TableStructureHook()(*this);
    } catch (...) {
        ErrSaveCurrent("MnuProperties");
        ShowError(true);
    }
}

} // namespace kora::editor
