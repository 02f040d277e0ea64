#pragma once
// The rows of the record grid as data: one row per shown field occurrence,
// built from the mask's stored texts and composed back into them. Kept free
// of windows so the shape of a record can be checked without a display.

#include "catalogue/editor/GridLevels.h"
#include "data/definition/MaskField.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora::editor {

struct GridRow {
    std::int16_t Field = 0;    // mask index, from 1
    std::int16_t AreaOcc = 1;  // area occurrence, from 1, counted over the record per level
    std::int16_t FieldOcc = 1; // occurrence inside the area occurrence, from 1
    std::string Text;          // raw value
    bool Locked = false;       // a stored value of a NoModify field
    bool Changed = false;
};

class GridRows {
public:
    // Rows in mask order, depth first over the levels: each area occurrence
    // of a group shows its fields, and the occurrences of the level below
    // that belong to it follow the fields standing before that level's main
    // field. Sets AreaOccs, GridRow, FieldOccs and FathersOcc of the fields.
    void Build(MaskCollection& mask);
    void Build(MaskCollection& mask, const MaskLevels& levels);
    // Rebuilds every shown field's FieldValue from the rows. An area
    // occurrence whose main field was emptied is left out of every field of
    // its group, with the occurrences below it; the first occurrence of a
    // level-1 group keeps an empty main value while its other fields hold
    // something.
    void Compose(MaskCollection& mask) const;
    void Compose(MaskCollection& mask, const MaskLevels& levels) const;

    int Count() const { return static_cast<int>(m_rows.size()); }
    GridRow& Row(int r) { return m_rows.at(static_cast<std::size_t>(r)); }
    const GridRow& Row(int r) const { return m_rows.at(static_cast<std::size_t>(r)); }
    // The first row of field index in area occurrence areaOcc; -1 when none.
    int GetRow(std::int16_t index, std::int16_t areaOcc = 1) const;
    std::int16_t GetIndex(int row) const { return InRange(row) ? Row(row).Field : 0; }
    std::int16_t GetArea(int row) const { return InRange(row) ? Row(row).AreaOcc : 0; }
    // A new empty occurrence of the row's field after its last occurrence in
    // the same area occurrence; returns the new row.
    int InsertOccurrence(int row);
    // A new area occurrence of the group whose main field the row shows,
    // after the whole current occurrence with the levels below it: one row
    // per shown field of the group, the main field holding text and the
    // others their defaults. Returns the main field's new row.
    int InsertAreaOccurrence(int row, MaskCollection& mask, const MaskLevels& levels,
                             const std::string& text);

private:
    bool InRange(int row) const { return row >= 0 && row < Count(); }
    std::vector<GridRow> m_rows;
};

// Splits text at every sep (an empty text gives one empty piece).
std::vector<std::string> SplitAt(const std::string& text, const std::string& sep);

} // namespace kora::editor
