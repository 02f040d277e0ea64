#include "catalogue/editor/GridLevels.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"

namespace kora::editor {

MaskLevels MaskLevels::Assign(MaskCollection& mask, bool resetFields,
                              const std::function<void(MaskField&)>& perField) {
    MaskLevels out;
    const int count = mask.Count();
    out.m_groupOf.assign(static_cast<std::size_t>(count) + 1, -1);
    std::vector<int> fields;
    for (int j = 1; j <= count; ++j)
        if (!mask.Item(vb::Variant(j))->NoInMask) fields.push_back(j);

    int n = 0;
    bool inAreaRep = false;
    std::vector<int> open; // group of each open level, from level 1
    for (std::size_t at = 0; at < fields.size(); ++at) {
        const int j = fields[at];
        MaskField& f = *mask.Item(vb::Variant(j));
        if (perField) perField(f);
        if (f.MainField || f.Level > n) {
            inAreaRep = inAreaRep || f.Replicable;
            ++n;
            if (f.Level != n) vb::Raise(32000, "GridInit", "Dichiarazione livelli incongruente.");
            LevelGroup g;
            g.Main = j;
            g.Level = n;
            g.Father = n >= 2 ? open[static_cast<std::size_t>(n - 2)] : -1;
            g.Items.push_back(j);
            const int made = static_cast<int>(out.m_groups.size());
            if (g.Father >= 0)
                out.m_groups[static_cast<std::size_t>(g.Father)].Items.push_back(j);
            else
                out.m_top.push_back(j);
            out.m_groups.push_back(g);
            open.resize(static_cast<std::size_t>(n));
            open[static_cast<std::size_t>(n - 1)] = made;
            out.m_groupOf[static_cast<std::size_t>(j)] = made;
            if (resetFields) f.Reset();
            f.MainField = -1;
            f.Father = static_cast<std::int16_t>(
                n < 2 ? j : out.m_groups[static_cast<std::size_t>(g.Father)].Main);
        } else {
            n = f.Level;
            if (n > 0 && static_cast<std::size_t>(n) <= open.size()) {
                const int g = open[static_cast<std::size_t>(n - 1)];
                out.m_groups[static_cast<std::size_t>(g)].Items.push_back(j);
                out.m_groupOf[static_cast<std::size_t>(j)] = g;
                f.Father =
                    static_cast<std::int16_t>(out.m_groups[static_cast<std::size_t>(g)].Main);
            } else {
                n = 0;
                out.m_top.push_back(j);
                f.Father = 0;
                if (resetFields) f.Reset();
            }
        }
        f.AreaOccs = 1;
        f.IsInAreaRep = inAreaRep ? -1 : 0;
        if (n > 0) {
            // The run of this level ends before a main field of the same or
            // a lower level, or before a field of a lower level.
            const MaskField* next =
                at + 1 < fields.size() ? mask.Item(vb::Variant(fields[at + 1])).get() : nullptr;
            if (!next || (next->MainField && next->Level == n) || next->Level < n) {
                n = !next || next->MainField ? 0 : next->Level;
                if (n == 0) {
                    open.clear();
                    inAreaRep = false;
                } else {
                    open.resize(static_cast<std::size_t>(n));
                }
            }
        }
    }
    return out;
}

int MaskLevels::GroupOf(int field) const {
    if (field < 0 || static_cast<std::size_t>(field) >= m_groupOf.size()) return -1;
    return m_groupOf[static_cast<std::size_t>(field)];
}

int MaskLevels::GroupOpenedBy(int field) const {
    const int g = GroupOf(field);
    return g >= 0 && m_groups[static_cast<std::size_t>(g)].Main == field ? g : -1;
}

} // namespace kora::editor
