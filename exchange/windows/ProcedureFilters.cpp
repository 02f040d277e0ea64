// The procedure dialog's filter editor: the list of the filter rows and the
// floating panel that edits one of them.
#include "exchange/windows/ProcedureDialog.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "common/windows/WindowPlacement.h"
#include "data/definition/TagMaps.h"
#include "exchange/windows/ProcedurePictures.h"
#include "exchange/windows/ToolButtFrm.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace kora {

namespace {

const char* const CompareTexts[] = {"<  Minore di",   "<= Minore o uguale a",
                                    "=  Uguale a",    ">= Maggiore o uguale a",
                                    ">  Maggiore di", "!= Diverso da"};

} // namespace

// Builds the text of one list row: the field names cut or padded to 17, the comparison sign, then
// the value or <CFR>. In an export, slots 4 and 5 hold holdings fields, so their names come from
// the holdings mask; a merge shows labels instead of names.
std::string ProcedureDialog::FilterLine(const ProcFilter& row) const {
    std::string names;
    for (int k = 0; k < 6; ++k) {
        const std::int16_t index = row.FieldIdx[static_cast<std::size_t>(k)];
        if (index == 0) continue;
        const std::string name =
            m_request.Kind == ProcKind::Merge
                ? FieldLabel(index)
                : FieldName(index, m_request.Kind == ProcKind::Export && k >= 4);
        names += (names.empty() ? "" : ",") + name;
    }
    // The clamp keeps a stored value outside 0 to 5 from reading past CompareTexts. The first two
    // characters of the text are the sign: 3 gives ">=" and 2 gives "=" with a blank.
    const int compare = std::clamp<int>(row.Compare, 0, 5);
    return FitLeft(names, 17) + "    " + std::string(CompareTexts[compare]).substr(0, 2) + "   " +
           (row.CfrFlag ? std::string("<CFR>") : row.Value);
}

void ProcedureDialog::FillFilterList() {
    const ProcParms& p = Current();
    // Setting the controls from the procedure must not count as the operator's input:
    // FilterOptClick returns at once while this flag is on, so NoFilter is not written back
    // halfway.
    m_noEvents = true;
    PosseChk.SetValue(p.NoPosse ? 0 : 1);
    ConveTblChk.SetValue(p.ConveTbl ? 1 : 0);
    if (m_request.Kind != ProcKind::Merge) {
        FilterOpt(0).SetValue(p.NoFilter ? 1 : 0);
        FilterOpt(1).SetValue(p.NoFilter ? 0 : 1);
    }
    FilterLst.SetEnabled(false);
    FilterLst.Clear();
    for (const ProcFilter& row : p.Filters)
        FilterLst.AddItem(FilterLine(row));
    FilterLst.SetListIndex(-1);
    FilterLst.SetEnabled(true);
    if (FilterLst.ListCount() > 0) FilterLst.SetListIndex(0);
    m_noEvents = false;
}

// Brings the rows and buttons in line with the two options. With option 0 on, only the display is
// emptied: the procedure keeps its rows, and they come back when option 1 is chosen.
void ProcedureDialog::SetFilterList() {
    if (FilterOpt(0).Value()) {
        for (int i = 0; i < 3; ++i)
            Enable(FilterButt(i), false);
        FilterLst.Clear();
        return;
    }
    for (int i = 0; i < 3; ++i)
        Enable(FilterButt(i), m_mode == 1);
    const int keep = FilterLst.ListIndex();
    FilterLst.Clear();
    for (const ProcFilter& row : Current().Filters)
        FilterLst.AddItem(FilterLine(row));
    // The old selection survives the refill as far as possible: position 4 with three rows left
    // becomes 2, and -1, from a list that had no selection, becomes 0.
    if (FilterLst.ListCount() > 0)
        FilterLst.SetListIndex(std::clamp(keep, 0, FilterLst.ListCount() - 1));
}

// The two options exclude each other by hand: the clicked one drives its partner, and m_noEvents
// stops the partner's change from entering here again. Option 0 on stores NoFilter as -1,
// otherwise 0; readers test only for nonzero.
void ProcedureDialog::FilterOptClick(int index) {
    if (m_mode != 1 || m_noEvents) return;
    m_noEvents = true;
    const bool on = FilterOpt(index).Value() != 0;
    FilterOpt(1 - index).SetValue(on ? 0 : 1);
    Current().NoFilter = FilterOpt(0).Value() ? -1 : 0;
    m_noEvents = false;
    SetFilterList();
}

// Mode 1 starts an empty row and any other mode loads the selected one. Captions and m_slotIndex
// are filled in parallel, slot by slot, because SaveFilterItem needs both. With no valid selection
// it returns before m_filterMode is set, so no edit begins.
void ProcedureDialog::EditFilterItem(int mode) {
    FilterFldList.SetVisible(false);
    FilterPosseList.SetVisible(false);
    FltFldButt.ForEach([this](forms::CommandButton& b) { Enable(b, true); });
    m_noEvents = true;
    if (mode == 1) {
        for (int k = 0; k < 6; ++k)
            FilterFldTxt(k).SetCaption("");
        m_slotIndex = {};
        FilterCfrLst.SetListIndex(CompareEqual);
        FilterChkCfr.SetValue(0);
        FilterValTxt.SetText("");
    } else {
        const int selected = FilterLst.ListIndex();
        const std::vector<ProcFilter>& rows = Current().Filters;
        if (selected < 0 || selected >= static_cast<int>(rows.size())) {
            m_noEvents = false;
            return;
        }
        const ProcFilter& row = rows[static_cast<std::size_t>(selected)];
        for (int k = 0; k < 6; ++k) {
            const std::int16_t index = row.FieldIdx[static_cast<std::size_t>(k)];
            m_slotIndex[static_cast<std::size_t>(k)] = index;
            FilterFldTxt(k).SetCaption(
                m_request.Kind == ProcKind::Merge
                    ? (index ? FieldLabel(index) : std::string())
                    : FieldName(index, m_request.Kind == ProcKind::Export && k >= 4));
        }
        FilterCfrLst.SetListIndex(std::clamp<int>(row.Compare, 0, 5));
        FilterChkCfr.SetValue(row.CfrFlag ? 1 : 0);
        FilterValTxt.SetText(row.Value);
    }
    m_noEvents = false;
    // Events were off while the fields were filled, so the rules between value and check box are
    // applied here explicitly.
    FilterValueRules();
    m_filterMode = mode;
    EnableObjects(0, 1);
}

// The fixed value and the CFR check exclude each other: text in the value box disables the check,
// and a ticked check disables the box. An export has no such choice, since SaveFilterItem stores
// its CfrFlag as 0.
void ProcedureDialog::FilterValueRules() {
    if (m_request.Kind == ProcKind::Export) return;
    FilterChkCfr.SetEnabled(FilterValTxt.Text().empty());
    FilterValTxt.SetEnabled(FilterChkCfr.Value() == 0);
}

void ProcedureDialog::FilterFieldBrowse(int slot) {
    // The browse buttons stay disabled until FilterFieldChosen has run, so m_browseSlot cannot
    // change to another slot while a chooser is open.
    FltFldButt.ForEach([this](forms::CommandButton& b) { Enable(b, false); });
    forms::ListBox& chooser =
        m_request.Kind == ProcKind::Export && slot >= 4 ? FilterPosseList : FilterFldList;
    m_noEvents = true;
    chooser.SetListIndex(-1);
    m_noEvents = false;
    chooser.SetVisible(true);
    chooser.ZOrder(0);
    chooser.SetFocus();
    m_browseSlot = slot;
}

void ProcedureDialog::FilterFieldChosen(bool holdings) {
    forms::ListBox& chooser = holdings ? FilterPosseList : FilterFldList;
    const int line = chooser.ListIndex();
    // Clearing the selection also leaves line at -1, so that case must not be taken for a choice;
    // a slot of -1 means no browse is under way.
    if (line < 0 || m_browseSlot < 0) return;
    FilterFldTxt(m_browseSlot).SetCaption(chooser.List(line));
    // Picking a blank line empties the slot: index 0 goes with the empty caption, and saving skips
    // it.
    m_slotIndex[static_cast<std::size_t>(m_browseSlot)] =
        static_cast<std::int16_t>(chooser.List(line).empty() ? 0 : chooser.ItemData(line));
    FltFldButt.ForEach([this](forms::CommandButton& b) { Enable(b, true); });
    chooser.SetVisible(false);
    m_browseSlot = -1;
}

// Checks the panel and stores it as a new row or over the selected one. It returns true when the
// row was refused and the panel stays open, false once stored. Nothing in the procedure changes
// before all the checks have passed.
bool ProcedureDialog::SaveFilterItem() {
    const bool exportKind = m_request.Kind == ProcKind::Export;
    ProcFilter row;
    std::vector<std::int16_t> record, holdings;
    for (int k = 0; k < 6; ++k) {
        const std::string caption = vb::Trim(FilterFldTxt(k).Caption());
        if (caption.empty()) continue;
        const bool inHoldings = exportKind && k >= 4;
        // The remembered index is final only for a merge, where the caption is a label and cannot
        // be looked up as a field name. For the other kinds the caption decides and the index is
        // found again from it.
        std::int16_t index = m_slotIndex[static_cast<std::size_t>(k)];
        // Import and export name their fields: the name must be the schema's.
        if (m_request.Kind != ProcKind::Merge) {
            std::optional<std::int16_t> found = FieldIndex(caption, inHoldings);
            if (!found) {
                ShowMessage("Campo " + caption + " inesistente.", mb::Exclamation);
                return true;
            }
            index = *found;
        }
        if (index == 0) continue;
        (inHoldings ? holdings : record).push_back(index);
    }
    if (record.empty() && holdings.empty()) {
        ShowMessage("Dev'essere specificato almeno un campo!", mb::Exclamation);
        return true;
    }
    if (exportKind && !record.empty() && !holdings.empty()) {
        ShowMessage("Impossibile specificare campi record insieme a posseduto!", mb::Exclamation);
        return true;
    }
    // Gaps between slots close up: indexes 7 and 12 in slots 0 and 2 are stored at positions 0 and
    // 1. An export stops at four record fields because positions 4 and 5 belong to the holdings,
    // the same split FilterLine relies on.
    for (std::size_t j = 0; j < record.size() && j < (exportKind ? 4u : 6u); ++j)
        row.FieldIdx[j] = record[j];
    for (std::size_t j = 0; j < holdings.size() && j < 2; ++j)
        row.FieldIdx[4 + j] = holdings[j];
    // With no comparison selected the list gives -1, which is stored as 0, the first comparison.
    row.Compare = static_cast<std::int16_t>(std::max(0, FilterCfrLst.ListIndex()));
    row.CfrFlag = exportKind ? 0 : (FilterChkCfr.Value() ? 1 : 0);
    row.Value = FilterValTxt.Text();
    std::vector<ProcFilter>& rows = Current().Filters;
    // List positions and row positions are the same, so both must change together. A new row goes
    // to the end: with three rows it gets position 3 in each.
    int position = static_cast<int>(rows.size());
    if (m_filterMode == 2) {
        position = FilterLst.ListIndex();
        if (position < 0 || position >= static_cast<int>(rows.size())) return true;
        rows[static_cast<std::size_t>(position)] = row;
        FilterLst.RemoveItem(position);
    } else {
        rows.push_back(row);
    }
    FilterLst.AddItem(FilterLine(row), position);
    FilterLst.SetListIndex(position);
    // Undo only closes the panel and resets the mode; the row is already stored, so a save ends
    // through it as well.
    UndoFilterItem();
    return false;
}

void ProcedureDialog::UndoFilterItem() {
    m_filterMode = 0;
    FilterFldList.SetVisible(false);
    FilterPosseList.SetVisible(false);
    EnableObjects(-1, 1);
    IgnoreErrors([this] { FilterLst.SetFocus(); });
}

// Removes the row from the procedure and from the list at the same position. The selection then
// goes to the row that moved up, or to the new last one: deleting position 2 of three selects 1.
void ProcedureDialog::DelFilterItem() {
    const int selected = FilterLst.ListIndex();
    std::vector<ProcFilter>& rows = Current().Filters;
    if (selected < 0 || selected >= static_cast<int>(rows.size())) return;
    rows.erase(rows.begin() + selected);
    FilterLst.RemoveItem(selected);
    if (FilterLst.ListCount() > 0)
        FilterLst.SetListIndex(std::min(selected, FilterLst.ListCount() - 1));
}

} // namespace kora
