// The identity criteria of a merge procedure ("Validazione"): their list and
// the floating panel that edits one of them.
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

// Cuts the fraction towards zero, so "3.7" gives 3 and "-3.7" gives -3. The range test comes
// before the cast, which would be undefined for a value too large: "3000000000" gives 0. Empty
// text gives 0 too.
std::int32_t WholeNumber(const std::string& text) {
    const double v = vb::Val(text);
    if (v > 2147483647.0 || v < -2147483648.0) return 0;
    return static_cast<std::int32_t>(v < 0 ? -static_cast<std::int64_t>(-v)
                                           : static_cast<std::int64_t>(v));
}

std::string SiNo(std::int16_t flag) {
    // Both texts are three bytes long, which keeps the columns of ValidLine aligned; the accented
    // letter is a single byte, not UTF-8.
    return flag ? "S\xEC " : "No ";
}

} // namespace

// Gives -1 for a key of words and 0 for another key. A position of -1, when no key is selected,
// also gives 0.
int ProcedureDialog::KeyWordFlag(int position) const {
    if (position < 0 || position >= static_cast<int>(m_request.SearchKeys.size())) return 0;
    return m_request.SearchKeys[static_cast<std::size_t>(position)].Words ? -1 : 0;
}

// Builds the list text of one criterion: field labels, key number, the three flags and, for a key
// of words only, the three percentages. The ranges are not shown, so they can be seen only in the
// panel.
std::string ProcedureDialog::ValidLine(const ProcValid& v) const {
    std::string names;
    for (std::int16_t index : v.FieldIdx)
        if (index != 0) names += (names.empty() ? "" : ",") + FieldLabel(index);
    std::string line = FitLeft(names, 17) + PadNumber(vb::Variant(v.IndexNo), 3, "0") + "  " +
                       SiNo(v.Stem) + "  " + SiNo(v.Words) + "  " + SiNo(v.FirstWord);
    if (v.Words)
        for (std::size_t k = 0; k < 3; ++k)
            line += FitRight(vb::Variant(v.Percent[k]), 3) + " ";
    return line;
}

void ProcedureDialog::FillValidList() {
    // Only a merge has identity criteria; for the other kinds the list is left alone.
    if (m_request.Kind != ProcKind::Merge) return;
    ValidLst.Clear();
    for (const ProcValid& v : Current().Valids)
        ValidLst.AddItem(ValidLine(v));
    if (ValidLst.ListCount() > 0) ValidLst.SetListIndex(0);
}

// Prepares the panel from m_validEdit, a working copy: blank in mode 1, otherwise taken from the
// selected criterion. With no valid selection it returns without entering an edit.
void ProcedureDialog::EditValidItem(int mode) {
    m_noEvents = true;
    if (mode == 1) {
        // The first word choice is read before the reset and put back, so a new criterion starts
        // with the one still shown in the panel.
        const std::int16_t firstWord = ValidFirstWordChk.Value() ? 1 : 0;
        m_validEdit = ProcValid{};
        m_validEdit.FirstWord = firstWord;
        ValidStemChk.SetValue(0);
        ValidWordChk.SetValue(0);
        for (int k = 0; k < 3; ++k) {
            ValidRangeTxt(k).SetText("");
            ValidPercTxt(k).SetText("");
        }
        ValidIdxLst.SetListIndex(ValidIdxLst.ListCount() > 0 ? 0 : -1);
    } else {
        const int selected = ValidLst.ListIndex();
        const std::vector<ProcValid>& valids = Current().Valids;
        if (selected < 0 || selected >= static_cast<int>(valids.size())) {
            m_noEvents = false;
            return;
        }
        m_validEdit = valids[static_cast<std::size_t>(selected)];
        // The criterion stores a key number while the list works by position, so the number is
        // searched for among the keys. If it is not there, the first key is selected instead.
        int position = -1;
        for (std::size_t i = 0; i < m_request.SearchKeys.size(); ++i)
            if (m_request.SearchKeys[i].IndexNo == m_validEdit.IndexNo)
                position = static_cast<int>(i);
        if (position < 0 && ValidIdxLst.ListCount() > 0) position = 0;
        ValidIdxLst.SetListIndex(position);
        ValidStemChk.SetValue(m_validEdit.Stem ? 1 : 0);
        ValidWordChk.SetValue(m_validEdit.Words ? 1 : 0);
        ValidFirstWordChk.SetValue(m_validEdit.FirstWord ? 1 : 0);
        for (std::size_t k = 0; k < 3; ++k) {
            const int at = static_cast<int>(k);
            ValidRangeTxt(at).SetText(m_validEdit.Words ? std::to_string(m_validEdit.Range[k])
                                                        : "");
            ValidPercTxt(at).SetText(m_validEdit.Words ? std::to_string(m_validEdit.Percent[k])
                                                       : "");
        }
    }
    m_noEvents = false;
    // The selection was set with events off, so the effects of choosing a key are applied by hand.
    // This must follow the filling of m_validEdit, since the field lists are built from it.
    ValidKeyChosen();
    m_validMode = mode;
    EnableObjects(0, 2);
}

// Whether a criterion compares words depends on the key alone, so the check box is set from the
// key and kept disabled. Range and percentage boxes are open only for a key of words, and the
// first word check only for other keys.
void ProcedureDialog::ValidKeyChosen() {
    const int position = ValidIdxLst.ListIndex();
    const int w = KeyWordFlag(position);
    m_noEvents = true;
    ValidWordChk.SetValue(w != 0 ? 1 : 0);
    m_noEvents = false;
    ValidWordChk.SetEnabled(false);
    ValidFirstWordChk.SetEnabled(w != -1);
    for (int k = 0; k < 3; ++k) {
        ValidRangeTxt(k).SetEnabled(w != 0);
        ValidPercTxt(k).SetEnabled(w != 0);
    }
    FillValidFieldLists();
}

// Shows only the fields that belong to the selected key through either of their two key entries. A
// field chosen under another key appears in neither list, and since SaveValidItem reads list 0, it
// is not saved with the new key.
void ProcedureDialog::FillValidFieldLists() {
    const int position = ValidIdxLst.ListIndex();
    const int key = position >= 0 && position < static_cast<int>(m_request.SearchKeys.size())
                        ? m_request.SearchKeys[static_cast<std::size_t>(position)].IndexNo
                        : -1;
    for (int i = 0; i < 2; ++i)
        ValidFldLst(i).Clear();
    for (const FieldEntry& e : m_fields) {
        if (e.Keys[0] != key && e.Keys[1] != key) continue;
        const bool in = std::find(m_validEdit.FieldIdx.begin(), m_validEdit.FieldIdx.end(),
                                  e.Index) != m_validEdit.FieldIdx.end();
        forms::ListBox& list = ValidFldLst(in ? 0 : 1);
        list.AddItem(e.Label);
        list.SetItemData(list.ListCount() - 1, e.Index);
    }
}

void ProcedureDialog::MoveValidFields(bool add) {
    forms::ListBox& from = ValidFldLst(add ? 1 : 0);
    std::vector<std::int16_t> selected;
    for (int i = 0; i < from.ListCount(); ++i)
        if (from.Selected(i)) selected.push_back(static_cast<std::int16_t>(from.ItemData(i)));
    if (selected.empty()) return;
    std::vector<std::int16_t> chosen;
    // The present choice is read from list 0, not from m_validEdit, so fields hidden by a change
    // of key drop out here.
    for (int i = 0; i < ValidFldLst(0).ListCount(); ++i)
        chosen.push_back(static_cast<std::int16_t>(ValidFldLst(0).ItemData(i)));
    std::vector<std::int16_t> result;
    for (const FieldEntry& e : m_fields) {
        const bool was = std::find(chosen.begin(), chosen.end(), e.Index) != chosen.end();
        const bool picked = std::find(selected.begin(), selected.end(), e.Index) != selected.end();
        if (add ? (was || picked) : (was && !picked)) result.push_back(e.Index);
    }
    m_validEdit.FieldIdx = {};
    // A criterion holds six fields at most. If a move would make eight, the first six in m_fields
    // order are kept and the other two return to list 1 on the refill.
    for (std::size_t j = 0; j < result.size() && j < 6; ++j)
        m_validEdit.FieldIdx[j] = result[j];
    if (m_validMode == 2) {
        const int selectedLine = ValidLst.ListIndex();
        std::vector<ProcValid>& valids = Current().Valids;
        if (selectedLine >= 0 && selectedLine < static_cast<int>(valids.size()))
            valids[static_cast<std::size_t>(selectedLine)].FieldIdx = m_validEdit.FieldIdx;
    }
    FillValidFieldLists();
}

// Reads the panel into a copy of m_validEdit and stores it. As in SaveFilterItem, true means
// refused and false means stored.
bool ProcedureDialog::SaveValidItem() {
    ProcValid v = m_validEdit;
    v.FieldIdx = {};
    for (int i = 0; i < ValidFldLst(0).ListCount() && i < 6; ++i)
        v.FieldIdx[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(ValidFldLst(0).ItemData(i));
    // The slots are filled from the front, so a zero in the first one means that no field was
    // chosen.
    if (v.FieldIdx[0] == 0) {
        ShowMessage("Dev'essere specificato almeno un campo!", mb::Exclamation);
        return true;
    }
    const int position = ValidIdxLst.ListIndex();
    v.IndexNo = position >= 0 && position < static_cast<int>(m_request.SearchKeys.size())
                    ? static_cast<std::int16_t>(
                          m_request.SearchKeys[static_cast<std::size_t>(position)].IndexNo)
                    : 0;
    v.Stem = ValidStemChk.Value() ? 1 : 0;
    v.Words = ValidWordChk.Value() ? 1 : 0;
    v.FirstWord = ValidFirstWordChk.Value() ? 1 : 0;
    // Cleared first, so a criterion without words stores zeros rather than figures left over from
    // the working copy.
    v.Range = {};
    v.Percent = {};
    if (v.Words) {
        for (std::size_t k = 0; k < 3; ++k) {
            const int at = static_cast<int>(k);
            const std::string range = vb::Trim(ValidRangeTxt(at).Text());
            const std::string percent = vb::Trim(ValidPercTxt(at).Text());
            // An empty box passes this test and is stored as 0; only text that is not a number is
            // refused.
            if (!range.empty() && !IsNumberText(range)) {
                ShowMessage("Range di parole non valido.", mb::Exclamation);
                IgnoreErrors([&] { ValidRangeTxt(at).SetFocus(); });
                return true;
            }
            if (!percent.empty() && !IsNumberText(percent)) {
                ShowMessage("Percentuale non valida.", mb::Exclamation);
                IgnoreErrors([&] { ValidPercTxt(at).SetFocus(); });
                return true;
            }
            v.Range[k] = static_cast<std::int16_t>(WholeNumber(range));
            v.Percent[k] = static_cast<std::int16_t>(WholeNumber(percent));
        }
        // The ranges and percentages are checked together only after all six boxes have been read,
        // because the check takes the whole criterion.
        if (std::optional<RangeProblem> problem = CheckValidRanges(v)) {
            ShowMessage(problem->Message, mb::Exclamation);
            const int box = problem->Box;
            // Boxes 0 to 2 are the ranges and the numbers from 3 on the percentages: box 4 puts
            // the focus on percentage 1. A failure to set the focus is ignored, as the message has
            // already been shown.
            IgnoreErrors(
                [&] { (box < 3 ? ValidRangeTxt(box) : ValidPercTxt(box - 3)).SetFocus(); });
            return true;
        }
    }
    std::vector<ProcValid>& valids = Current().Valids;
    int line = static_cast<int>(valids.size());
    if (m_validMode == 2) {
        line = ValidLst.ListIndex();
        if (line < 0 || line >= static_cast<int>(valids.size())) return true;
        // An edited criterion keeps its place: it is overwritten in the vector, and its line is
        // removed and added again at the same position with the new text.
        valids[static_cast<std::size_t>(line)] = v;
        ValidLst.RemoveItem(line);
    } else {
        valids.push_back(v);
    }
    ValidLst.AddItem(ValidLine(v), line);
    ValidLst.SetListIndex(line);
    UndoValidItem();
    return false;
}

// Leaves the edit and returns the focus to the list. It does not touch m_validEdit, which
// EditValidItem fills again before the next edit.
void ProcedureDialog::UndoValidItem() {
    m_validMode = 0;
    EnableObjects(-1, 2);
    IgnoreErrors([this] { ValidLst.SetFocus(); });
}

// Works like DelFilterItem: the vector and the list lose the same position. Removing the only
// criterion leaves an empty list, where no selection is set.
void ProcedureDialog::DelValidItem() {
    const int selected = ValidLst.ListIndex();
    std::vector<ProcValid>& valids = Current().Valids;
    if (selected < 0 || selected >= static_cast<int>(valids.size())) return;
    valids.erase(valids.begin() + selected);
    ValidLst.RemoveItem(selected);
    if (ValidLst.ListCount() > 0)
        ValidLst.SetListIndex(std::min(selected, ValidLst.ListCount() - 1));
}

} // namespace kora
