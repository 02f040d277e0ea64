#include "catalogue/editor/GridRows.h"

#include "data/definition/Areas.h"
#include "platform/vb/Conversion.h"

#include <algorithm>

namespace kora::editor {

std::vector<std::string> SplitAt(const std::string& text, const std::string& sep) {
    std::vector<std::string> parts;
    if (sep.empty()) return {text};
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
}

namespace {

bool Shown(const MaskField& f) {
    return !f.NoInMask && !f.NoVisible();
}

std::string ValueText(const MaskField& f) {
    return f.FieldValue.IsNull() || f.FieldValue.IsEmpty() ? std::string() : vb::CStr(f.FieldValue);
}

// Occurrences of a field of an area group: per area occurrence its items.
std::vector<std::vector<std::string>> GroupTexts(const MaskField& f) {
    std::vector<std::vector<std::string>> areas;
    for (const std::string& piece : SplitAt(ValueText(f), AreaSep()))
        areas.push_back(f.Replicable ? SplitAt(piece, FieldSep())
                                     : std::vector<std::string>{piece});
    return areas;
}

} // namespace

void GridRows::Build(MaskCollection& mask) {
    m_rows.clear();
    const int count = mask.Count();
    auto add = [&](MaskField& f, std::int16_t index, std::int16_t area,
                   const std::vector<std::string>& items) {
        f.GridRow(area, static_cast<std::int16_t>(m_rows.size()));
        f.FieldOccs(area, static_cast<std::int16_t>(std::max<std::size_t>(items.size(), 1)));
        std::int16_t occ = 1;
        for (const std::string& t : items)
            m_rows.push_back({index, area, occ++, t, !t.empty() && f.NoModify != 0, false});
        if (items.empty()) m_rows.push_back({index, area, 1, "", false, false});
    };
    for (int j = 1; j <= count;) {
        MaskField& f = *mask.Item(vb::Variant(j));
        if (f.Level <= 0) {
            if (Shown(f)) {
                f.AreaOccs = 1;
                std::string text = ValueText(f);
                add(f, static_cast<std::int16_t>(j), 1,
                    f.Replicable ? SplitAt(text, FieldSep()) : std::vector<std::string>{text});
            }
            ++j;
            continue;
        }
        // An area group: the run of fields from here at level 1 or deeper,
        // shown area occurrence by area occurrence.
        int end = j;
        while (end + 1 <= count && mask.Item(vb::Variant(end + 1))->Level > 0 &&
               !(mask.Item(vb::Variant(end + 1))->MainField &&
                 mask.Item(vb::Variant(end + 1))->Level == 1))
            ++end;
        std::vector<std::vector<std::vector<std::string>>> texts;
        std::size_t areas = 1;
        for (int k = j; k <= end; ++k) {
            texts.push_back(GroupTexts(*mask.Item(vb::Variant(k))));
            if (k == j || Shown(*mask.Item(vb::Variant(k))))
                areas = std::max(areas, texts.back().size());
        }
        for (int k = j; k <= end; ++k)
            mask.Item(vb::Variant(k))->AreaOccs = static_cast<std::int16_t>(areas);
        for (std::size_t a = 0; a < areas; ++a)
            for (int k = j; k <= end; ++k) {
                MaskField& g = *mask.Item(vb::Variant(k));
                if (!Shown(g)) continue;
                const auto& t = texts[static_cast<std::size_t>(k - j)];
                add(g, static_cast<std::int16_t>(k), static_cast<std::int16_t>(a + 1),
                    a < t.size() ? t[a] : std::vector<std::string>{""});
            }
        j = end + 1;
    }
}

void GridRows::Compose(MaskCollection& mask) const {
    const int count = mask.Count();
    for (int j = 1; j <= count; ++j) {
        MaskField& f = *mask.Item(vb::Variant(j));
        if (!Shown(f)) continue;
        std::vector<std::vector<std::string>> areas;
        for (const GridRow& r : m_rows) {
            if (r.Field != j) continue;
            if (areas.size() < static_cast<std::size_t>(r.AreaOcc))
                areas.resize(static_cast<std::size_t>(r.AreaOcc));
            areas[static_cast<std::size_t>(r.AreaOcc) - 1].push_back(r.Text);
        }
        if (areas.empty()) continue;
        std::string value;
        for (std::size_t a = 0; a < areas.size(); ++a) {
            // Trailing empty occurrences are not stored.
            auto& items = areas[a];
            while (items.size() > 1 && items.back().empty())
                items.pop_back();
            if (a) value += AreaSep();
            for (std::size_t i = 0; i < items.size(); ++i)
                value += (i ? FieldSep() : "") + items[i];
        }
        if (f.Level > 0) {
            // Trailing empty area occurrences are dropped as well.
            const std::string& sep = AreaSep();
            while (value.size() >= sep.size() &&
                   value.compare(value.size() - sep.size(), sep.size(), sep) == 0)
                value.resize(value.size() - sep.size());
        }
        // The record layer splits the value by these counts.
        f.AreaOccs = static_cast<std::int16_t>(areas.size());
        for (std::size_t a = 0; a < areas.size(); ++a)
            f.FieldOccs(static_cast<std::int16_t>(a + 1),
                        static_cast<std::int16_t>(std::max<std::size_t>(areas[a].size(), 1)));
        f.FieldValue = vb::Variant(value);
    }
}

int GridRows::GetRow(std::int16_t index, std::int16_t areaOcc) const {
    for (int r = 0; r < Count(); ++r)
        if (Row(r).Field == index && Row(r).AreaOcc == areaOcc) return r;
    return -1;
}

int GridRows::InsertOccurrence(int row) {
    if (!InRange(row)) return -1;
    const GridRow at = Row(row);
    int last = row;
    while (last + 1 < Count() && Row(last + 1).Field == at.Field &&
           Row(last + 1).AreaOcc == at.AreaOcc)
        ++last;
    GridRow added{at.Field, at.AreaOcc, static_cast<std::int16_t>(Row(last).FieldOcc + 1),
                  "",       false,      true};
    m_rows.insert(m_rows.begin() + last + 1, added);
    return last + 1;
}

} // namespace kora::editor
