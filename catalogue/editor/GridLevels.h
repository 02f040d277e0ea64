#pragma once
// The level structure of a record mask: which fields form a level group,
// which group hangs from which, and where each group stands among the
// fields. The record grid walks it to lay rows out and to put the rows back
// into stored texts.

#include "data/definition/MaskField.h"

#include <functional>
#include <vector>

namespace kora::editor {

struct LevelGroup {
    int Main = 0;           // mask index of the group's main field
    int Level = 0;          // 1, 2, ...
    int Father = -1;        // position of the group above in Groups(), -1 at level 1
    std::vector<int> Items; // mask indexes in mask order; a child group is its main field
};

class MaskLevels {
public:
    // Reads the level declarations of the mask (fields not in the mask are
    // skipped): the first field of each level becomes its main field, and
    // Father, IsInAreaRep and AreaOccs are set. resetFields gives the main
    // fields and the level-0 fields one empty occurrence again. perField
    // runs on every field before its level is read. Raises 32000 when a
    // field opens a level that is not the next one.
    static MaskLevels Assign(MaskCollection& mask, bool resetFields = false,
                             const std::function<void(MaskField&)>& perField = {});

    const std::vector<LevelGroup>& Groups() const { return m_groups; }
    const LevelGroup& Group(int g) const { return m_groups.at(static_cast<std::size_t>(g)); }
    // Position in Groups() of the field's group; -1 for a field of level 0.
    int GroupOf(int field) const;
    // The group a main field opens; -1 for any other field.
    int GroupOpenedBy(int field) const;
    // Level-0 fields and level-1 main fields, in mask order.
    const std::vector<int>& Top() const { return m_top; }
    bool HasLevels() const { return !m_groups.empty(); }

private:
    std::vector<LevelGroup> m_groups;
    std::vector<int> m_groupOf; // by mask index
    std::vector<int> m_top;
};

} // namespace kora::editor
