// The fields of a procedure: the names and labels of the dictionary's
// fields, and the two lists of the "Campi" tab.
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

// Index 0 marks an unused slot in filters and criteria, so it yields an empty name, as do an index
// not in the mask and a missing mask.
std::string ProcedureDialog::FieldName(std::int16_t index, bool holdings) const {
    MaskCollection* mask = holdings ? m_request.Holdings.get() : m_request.Record.get();
    if (!mask || index == 0) return {};
    for (const MaskFieldRef& f : *mask)
        if (f && f->Index == index) return f->Fieldname;
    return {};
}

// The label comes from m_fields. An index not listed there falls back to the record field's name,
// never to a holdings name.
std::string ProcedureDialog::FieldLabel(std::int16_t index) const {
    for (const FieldEntry& e : m_fields)
        if (e.Index == index) return e.Label;
    return FieldName(index, false);
}

// Names match without regard to case and the first match wins. A missing mask gives nullopt, just
// like an unknown name, so SaveFilterItem reports both as a nonexistent field.
std::optional<std::int16_t> ProcedureDialog::FieldIndex(const std::string& name,
                                                        bool holdings) const {
    MaskCollection* mask = holdings ? m_request.Holdings.get() : m_request.Record.get();
    if (mask)
        for (const MaskFieldRef& f : *mask)
            if (f && vb::UCase(f->Fieldname) == vb::UCase(name)) return f->Index;
    return std::nullopt;
}

// List 0 shows the chosen fields and list 1 the rest, both in m_fields order. An index in Fields
// that m_fields lacks shows up in neither list.
void ProcedureDialog::FillFieldLists() {
    const std::vector<std::int16_t>& chosen = Current().Fields;
    for (int i = 0; i < 2; ++i)
        MergeCfrFldLst(i).Clear();
    for (const FieldEntry& e : m_fields) {
        const bool in = std::find(chosen.begin(), chosen.end(), e.Index) != chosen.end();
        forms::ListBox& list = MergeCfrFldLst(in ? 0 : 1);
        list.AddItem(m_request.Kind == ProcKind::Merge ? e.Label : e.Name);
        // The item data carries the field index, which MoveFields reads back; the visible text is
        // not used for that.
        list.SetItemData(list.ListCount() - 1, e.Index);
    }
}

void ProcedureDialog::MoveFields(bool add) {
    if (m_mode != 1) return;
    forms::ListBox& from = MergeCfrFldLst(add ? 1 : 0);
    std::vector<std::int16_t> selected;
    for (int i = 0; i < from.ListCount(); ++i)
        if (from.Selected(i)) selected.push_back(static_cast<std::int16_t>(from.ItemData(i)));
    if (selected.empty()) return;
    SetEnabled(false);
    std::vector<std::int16_t>& fields = Current().Fields;
    // The result is rebuilt by walking m_fields rather than by appending, so Fields keeps that
    // order. With m_fields 3, 5, 8 and Fields {3, 8}, adding 5 gives {3, 5, 8}; removing 3 from
    // that gives {5, 8}.
    std::vector<std::int16_t> result;
    for (const FieldEntry& e : m_fields) {
        const bool was = std::find(fields.begin(), fields.end(), e.Index) != fields.end();
        const bool picked = std::find(selected.begin(), selected.end(), e.Index) != selected.end();
        if (add ? (was || picked) : (was && !picked)) result.push_back(e.Index);
    }
    fields = result;
    FillFieldLists();
    SetEnabled(true);
}

} // namespace kora
