/*
 * Turns the stored texts of a mask into a flat list of rows and the rows back into texts. Build
 * walks the level groups depth first, cuts each text at the area separator and then at the field
 * separator, and numbers the area occurrences per group. Compose goes the other way in passes: it
 * gathers the rows into occurrences, settles which are stored, numbers them and joins the pieces.
 * Both need levels that match the mask, since rows and groups name fields by mask index. The
 * insert methods change m_rows alone, so the mask learns of a new row at the next Compose.
 */
#include "catalogue/editor/GridRows.h"

#include "data/definition/Areas.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <functional>
#include <map>

namespace kora::editor {

std::vector<std::string> SplitAt(const std::string& text, const std::string& sep) {
    std::vector<std::string> parts;
    // An empty separator would be found at every position without moving start on, and the loop
    // would not end.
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

// A field that fails this test gets no row, so Compose has nothing to rebuild it from and must
// leave its value alone.
bool Shown(const MaskField& f) {
    return !f.NoInMask && !f.NoVisible();
}

bool Blank(const std::string& s) {
    return vb::Trim(s).empty();
}

// Null and Empty both read as an empty text, so neither reaches CStr.
std::string ValueText(const MaskField& f) {
    return f.FieldValue.IsNull() || f.FieldValue.IsEmpty() ? std::string() : vb::CStr(f.FieldValue);
}

// Piece n (from 1) of text; a piece the text does not reach is empty.
std::string Piece(const std::string& text, const std::string& sep, std::int16_t n) {
    std::vector<std::string> parts = SplitAt(text, sep);
    return n >= 1 && static_cast<std::size_t>(n) <= parts.size()
               ? parts[static_cast<std::size_t>(n) - 1]
               : std::string();
}

// The area occurrences a main field's text holds: an empty piece after the
// first ends them, as the record layer reads them.
std::vector<std::string> MainOccurrences(const std::string& text, const std::string& sep) {
    std::vector<std::string> out;
    for (const std::string& part : SplitAt(text, sep)) {
        // The first piece is taken even when blank, so the result has at least one occurrence.
        // With a comma as separator, "A,,B" gives only A, and ",B" gives only the empty first one.
        if (!out.empty() && Blank(part)) break;
        out.push_back(part);
    }
    return out;
}

std::string Join(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? sep : std::string()) + items[i];
    return out;
}

// Empty occurrences at the end are not stored; one always stays.
std::vector<std::string> TrimTrailing(std::vector<std::string> items) {
    while (items.size() > 1 && Blank(items.back()))
        items.pop_back();
    // An empty list becomes one empty text, so the count handed to FieldOccs is at least 1.
    if (items.empty()) items.emplace_back();
    return items;
}

} // namespace

void GridRows::Build(MaskCollection& mask) {
    // Assign runs without resetFields here, so the stored values are still there to be read.
    Build(mask, MaskLevels::Assign(mask));
}

void GridRows::Build(MaskCollection& mask, const MaskLevels& levels) {
    m_rows.clear();
    auto field = [&](int j) -> MaskField& { return *mask.Item(vb::Variant(j)); };
    auto add = [&](int j, std::int16_t area, const std::vector<std::string>& items) {
        MaskField& f = field(j);
        // The occurrence count is set for a hidden field too; only the rows are left out.
        f.FieldOccs(area, static_cast<std::int16_t>(std::max<std::size_t>(items.size(), 1)));
        if (!Shown(f)) return;
        // Taken before the rows are added, so it is the index of the first of them.
        f.GridRow(area, static_cast<std::int16_t>(m_rows.size()));
        std::int16_t occ = 1;
        // Only a value that is already there gets locked: an empty occurrence of a NoModify field
        // can still be filled in.
        for (const std::string& t : items)
            m_rows.push_back({static_cast<std::int16_t>(j), area, occ++, t,
                              !t.empty() && f.NoModify != 0, false});
    };
    const auto& groups = levels.Groups();
    // Counted over the whole record and not per father: when the first father has two occurrences
    // below it and the second father one, that last one is number 3.
    std::vector<std::int16_t> occCount(groups.size(), 0);
    // A main field hangs from the occurrence above it, the other fields of
    // its group from their own occurrence (as the record layer counts).
    auto fathersOcc = [&](int g, std::int16_t a, std::int16_t father) {
        const LevelGroup& group = groups[static_cast<std::size_t>(g)];
        // Items also lists the main fields of child groups; GroupOf leaves those to the count of
        // their own group.
        for (int k : group.Items)
            if (levels.GroupOf(k) == g) field(k).FathersOcc(a, k == group.Main ? father : a);
    };
    // Adds the rows of occurrence a of group g, and calls itself where a child group's main field
    // stands, which keeps the rows in mask order. The main text is passed in because the caller
    // has already cut it into occurrences.
    std::function<void(int, std::int16_t, const std::string&)> walk =
        [&](int g, std::int16_t a, const std::string& mainText) {
            const LevelGroup& group = groups[static_cast<std::size_t>(g)];
            for (int j : group.Items) {
                MaskField& f = field(j);
                if (j == group.Main) {
                    // One value per area occurrence: for a main field,
                    // replicable means that its group repeats.
                    add(j, a, {mainText});
                    continue;
                }
                // A child's main text has one piece per occurrence of this group and one item per
                // child occurrence. Writing "|" for the area separator and ";" for the field
                // separator, "x;y|z" gives x and y as child occurrences 1 and 2 under father 1,
                // and z as number 3 under father 2.
                if (const int child = levels.GroupOpenedBy(j); child >= 0) {
                    // The occurrences of the level below that belong to a.
                    for (const std::string& item :
                         MainOccurrences(Piece(ValueText(f), AreaSep(), a), FieldSep())) {
                        const auto c = static_cast<std::size_t>(child);
                        const std::int16_t sub = ++occCount[c];
                        fathersOcc(child, sub, a);
                        walk(child, sub, item);
                    }
                    continue;
                }
                // Any other field has one piece per area occurrence of its own group; the field
                // separator cuts it further only when the field is replicable.
                std::string text = Piece(ValueText(f), AreaSep(), a);
                add(j, a,
                    f.Replicable ? SplitAt(text, FieldSep()) : std::vector<std::string>{text});
            }
        };
    for (int j : levels.Top()) {
        MaskField& f = field(j);
        const int g = levels.GroupOpenedBy(j);
        if (g < 0) {
            // Outside the levels the whole text is the field's, separators
            // of areas included.
            f.AreaOccs = 1;
            std::string text = ValueText(f);
            add(j, 1, f.Replicable ? SplitAt(text, FieldSep()) : std::vector<std::string>{text});
            continue;
        }
        for (const std::string& piece : MainOccurrences(ValueText(f), AreaSep())) {
            const std::int16_t a = ++occCount[static_cast<std::size_t>(g)];
            fathersOcc(g, a, a);
            walk(g, a, piece);
        }
    }
    // The counts are final only after the whole walk, so AreaOccs is set last.
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (int k : groups[g].Items)
            if (levels.GroupOf(k) == static_cast<int>(g))
                field(k).AreaOccs = std::max<std::int16_t>(occCount[g], 1);
}

void GridRows::Compose(MaskCollection& mask) const {
    Compose(mask, MaskLevels::Assign(mask));
}

// The passes depend on their order: rows into occurrences, text passed upwards, what is stored,
// stored numbers, and last the joined texts. They also rely on a father group standing before its
// children in Groups().
void GridRows::Compose(MaskCollection& mask, const MaskLevels& levels) const {
    auto field = [&](int j) -> MaskField& { return *mask.Item(vb::Variant(j)); };
    const auto& groups = levels.Groups();
    const std::size_t count = groups.size();

    // One area occurrence of one group, its texts keyed by mask index. The father is a position
    // and not a pointer, so it stays right when the vector grows; stored remains 0 for an
    // occurrence that is left out.
    struct Occ {
        int father = -1; // position among the father group's occurrences
        std::map<int, std::vector<std::string>> items;
        bool text = false;    // something typed here or below
        bool keep = true;     // stored
        bool blanked = false; // stored empty, with nothing below it
        std::int16_t stored = 0;
    };
    std::vector<std::vector<Occ>> occs(count);
    std::map<int, std::vector<std::string>> flat;

    // The row that opens an area occurrence: the group's first shown field.
    std::vector<int> leader(count, 0);
    // A group with no shown field keeps leader 0, which matches no row because mask indexes start
    // at 1.
    for (std::size_t g = 0; g < count; ++g)
        for (int k : groups[g].Items)
            if (levels.GroupOf(k) == static_cast<int>(g) && Shown(field(k))) {
                leader[g] = k;
                break;
            }

    std::vector<int> current(count, -1);
    for (const GridRow& r : m_rows) {
        const int g = levels.GroupOf(r.Field);
        if (g < 0) {
            flat[r.Field].push_back(r.Text);
            continue;
        }
        const auto gi = static_cast<std::size_t>(g);
        // The order of the rows decides here, not their AreaOcc, which may repeat after an
        // insertion. A leader row with FieldOcc 1 opens a new occurrence, while the leader's rows
        // with FieldOcc 2 and up join the one already open.
        if ((r.Field == leader[gi] && r.FieldOcc == 1) || current[gi] < 0) {
            Occ o;
            const int fg = groups[gi].Father;
            // The father is the occurrence last opened in the group above, so the rows must still
            // stand depth first.
            o.father = fg >= 0 ? current[static_cast<std::size_t>(fg)] : -1;
            occs[gi].push_back(std::move(o));
            current[gi] = static_cast<int>(occs[gi].size()) - 1;
        }
        occs[gi][static_cast<std::size_t>(current[gi])].items[r.Field].push_back(r.Text);
    }

    // Text anywhere in an occurrence or below it, children first.
    for (std::size_t g = count; g-- > 0;)
        for (Occ& o : occs[g]) {
            for (const auto& [k, items] : o.items)
                for (const std::string& t : items)
                    if (!Blank(t)) o.text = true;
            const int fg = groups[g].Father;
            // Children are done before their father, so a text two levels down reaches the level-1
            // occurrence as well.
            if (o.text && fg >= 0 && o.father >= 0)
                occs[static_cast<std::size_t>(fg)][static_cast<std::size_t>(o.father)].text = true;
        }

    // Which occurrences are stored, fathers first.
    for (std::size_t g = 0; g < count; ++g) {
        const LevelGroup& group = groups[g];
        const bool mainShown = Shown(field(group.Main));
        const int fg = group.Father;
        for (std::size_t k = 0; k < occs[g].size(); ++k) {
            Occ& o = occs[g][k];
            if (fg >= 0 && o.father >= 0) {
                const Occ& up =
                    occs[static_cast<std::size_t>(fg)][static_cast<std::size_t>(o.father)];
                // A father that is left out, or kept only as an empty place, takes everything
                // below it along. The loop further down still gives a blanked father its one empty
                // occurrence.
                if (!up.keep || up.blanked) {
                    o.keep = false;
                    continue;
                }
            }
            // With the main field hidden there are no rows to tell whether it was emptied, so the
            // occurrence stays.
            if (!mainShown) continue;
            bool mainEmpty = true;
            for (const std::string& t : o.items[group.Main])
                if (!Blank(t)) mainEmpty = false;
            if (!mainEmpty) continue;
            // An emptied main field takes its whole occurrence away; only
            // the record's first level-1 occurrence stays, when it holds
            // something else.
            o.keep = group.Level == 1 && k == 0 && o.text;
        }
        if (fg < 0) continue;
        // Every stored occurrence above keeps one here, empty if need be,
        // so that the pieces of the main field stay in step.
        const auto& above = occs[static_cast<std::size_t>(fg)];
        // Example: fathers 1 and 2 are stored and only 2 has an item x below it. The empty
        // occurrence added under 1 makes the main text "|x"; without it the text would be "x" and
        // x would move to father 1.
        for (std::size_t fo = 0; fo < above.size(); ++fo) {
            if (!above[fo].keep) continue;
            bool has = false;
            Occ* first = nullptr;
            for (Occ& o : occs[g])
                if (o.father == static_cast<int>(fo)) {
                    has = has || o.keep;
                    if (!first) first = &o;
                }
            if (has) continue;
            if (!first) {
                Occ o;
                o.father = static_cast<int>(fo);
                occs[g].push_back(std::move(o));
                // Taken after push_back, which may move the elements.
                first = &occs[g].back();
            }
            // An occurrence left out above is used again as a mere place holder: blanked makes the
            // last pass write empty texts instead of what its rows hold.
            first->keep = first->blanked = true;
        }
    }
    // Stored in the order of the occurrences above (an appended empty one
    // takes its father's place); positions in occs stay as they are, since
    // the level below refers to them.
    std::vector<std::vector<std::size_t>> order(count);
    // A father group must have its stored numbers before its children are sorted by them. The sort
    // is stable, so occurrences of the same father keep their row order.
    for (std::size_t g = 0; g < count; ++g) {
        for (std::size_t k = 0; k < occs[g].size(); ++k)
            order[g].push_back(k);
        const int fg = groups[g].Father;
        auto place = [&](std::size_t k) -> int {
            const int f = occs[g][k].father;
            return fg < 0 || f < 0
                       ? 0
                       : occs[static_cast<std::size_t>(fg)][static_cast<std::size_t>(f)].stored;
        };
        std::stable_sort(order[g].begin(), order[g].end(),
                         [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
        std::int16_t n = 0;
        // Numbers run without gaps over what is kept: when the second of three is left out, the
        // third is stored as 2.
        for (std::size_t k : order[g])
            if (occs[g][k].keep) occs[g][k].stored = ++n;
    }

    for (const auto& [j, items] : flat) {
        MaskField& f = field(j);
        // The mask may have changed since the rows were built; a field no longer shown keeps the
        // value it has there.
        if (!Shown(f)) continue;
        std::vector<std::string> kept = TrimTrailing(items);
        f.AreaOccs = 1;
        f.FieldOccs(1, static_cast<std::int16_t>(kept.size()));
        f.FieldValue = vb::Variant(Join(kept, FieldSep()));
    }
    for (std::size_t g = 0; g < count; ++g) {
        const LevelGroup& group = groups[g];
        const int fg = group.Father;
        std::int16_t stored = 0;
        for (const Occ& o : occs[g])
            if (o.keep) ++stored;
        for (int j : group.Items) {
            if (levels.GroupOf(j) != static_cast<int>(g)) continue;
            MaskField& f = field(j);
            if (!Shown(f)) continue;
            std::vector<std::string> pieces;
            f.AreaOccs = std::max<std::int16_t>(stored, 1);
            for (std::size_t k : order[g]) {
                const Occ& o = occs[g][k];
                if (!o.keep) continue;
                auto it = o.items.find(j);
                // An occurrence without rows for this field still gives one empty piece, so that
                // piece n means the same occurrence in every field of the group.
                std::vector<std::string> items = o.blanked || it == o.items.end()
                                                     ? std::vector<std::string>{""}
                                                     : TrimTrailing(it->second);
                f.FieldOccs(o.stored, static_cast<std::int16_t>(items.size()));
                // As in Build, a main field below level 1 points to the stored number of its
                // father, and the other fields to their own occurrence.
                f.FathersOcc(
                    o.stored,
                    fg < 0 || j != group.Main
                        ? o.stored
                        : occs[static_cast<std::size_t>(fg)][static_cast<std::size_t>(o.father)]
                              .stored);
                // A main field of level 2 or deeper is put together after this loop, because its
                // pieces follow the occurrences of the level above.
                if (j != group.Main || group.Level == 1) pieces.push_back(Join(items, FieldSep()));
            }
            if (j == group.Main && group.Level >= 2) {
                // Per occurrence of the level above, its occurrences here.
                for (std::size_t u : order[static_cast<std::size_t>(fg)]) {
                    const Occ& up = occs[static_cast<std::size_t>(fg)][u];
                    if (!up.keep) continue;
                    std::vector<std::string> items;
                    for (std::size_t k : order[g]) {
                        const Occ& o = occs[g][k];
                        if (!o.keep || o.father < 0 ||
                            &occs[static_cast<std::size_t>(fg)]
                                 [static_cast<std::size_t>(o.father)] != &up)
                            continue;
                        auto it = o.items.find(j);
                        // Below level 1 a main field has a single value per occurrence, so only
                        // its first text is taken.
                        items.push_back(o.blanked || it == o.items.end() || it->second.empty()
                                            ? std::string()
                                            : it->second.front());
                    }
                    pieces.push_back(Join(items, FieldSep()));
                }
            }
            // Blank pieces at the end are dropped from the text although AreaOccs still counts
            // them; Piece reads a missing piece as empty.
            while (pieces.size() > 1 && Blank(pieces.back()))
                pieces.pop_back();
            f.FieldValue = vb::Variant(Join(pieces, AreaSep()));
        }
    }
}

int GridRows::GetRow(std::int16_t index, std::int16_t areaOcc) const {
    for (int r = 0; r < Count(); ++r)
        if (Row(r).Field == index && Row(r).AreaOcc == areaOcc) return r;
    return -1;
}

// Touches neither the mask nor the GridRow and FieldOccs of its fields, which stay as Build set
// them. Row indexes after the new row shift by one.
int GridRows::InsertOccurrence(int row) {
    if (!InRange(row)) return -1;
    const GridRow at = Row(row);
    int last = row;
    // Looks forward only, so row may be any occurrence of the field. With occurrences 1, 2 and 3
    // in rows 5, 6 and 7, a call for row 5 adds occurrence 4 and returns 8.
    while (last + 1 < Count() && Row(last + 1).Field == at.Field &&
           Row(last + 1).AreaOcc == at.AreaOcc)
        ++last;
    GridRow added{at.Field, at.AreaOcc, static_cast<std::int16_t>(Row(last).FieldOcc + 1),
                  "",       false,      true};
    m_rows.insert(m_rows.begin() + last + 1, added);
    return last + 1;
}

int GridRows::InsertAreaOccurrence(int row, MaskCollection& mask, const MaskLevels& levels,
                                   const std::string& text) {
    if (!InRange(row)) return -1;
    const GridRow at = Row(row);
    const int g = levels.GroupOpenedBy(at.Field);
    // The row shows no main field, so there is no group to repeat and a plain occurrence is added
    // instead.
    if (g < 0) {
        const int added = InsertOccurrence(row);
        Row(added).Text = text;
        return added;
    }
    auto inside = [&](int field) {
        // Climbs from the field's group through the fathers, so fields of deeper levels count as
        // inside; a level-0 field gives -1 at once.
        for (int k = levels.GroupOf(field); k >= 0; k = levels.Group(k).Father)
            if (k == g) return true;
        return false;
    };
    // After the current occurrence and everything below it.
    int p = row + 1;
    // Ends at the next occurrence of the same main field or at the first field outside the group.
    // The search starts at row + 1, since the current main row would itself meet the stop
    // condition.
    while (p < Count() && inside(Row(p).Field) &&
           !(Row(p).Field == at.Field && Row(p).FieldOcc == 1))
        ++p;
    std::vector<GridRow> added;
    int mainRow = -1;
    for (int k : levels.Group(g).Items) {
        if (levels.GroupOf(k) != g) continue;
        MaskField& f = *mask.Item(vb::Variant(k));
        if (!Shown(f)) continue;
        // The rows gathered so far stand before the main one, so this is its index once they are
        // all inserted.
        if (k == at.Field) mainRow = p + static_cast<int>(added.size());
        // Later occurrences are not renumbered; the place of the new rows is what Compose goes by.
        added.push_back({static_cast<std::int16_t>(k), static_cast<std::int16_t>(at.AreaOcc + 1), 1,
                         k == at.Field ? text : f.Default(), false, true});
    }
    m_rows.insert(m_rows.begin() + p, added.begin(), added.end());
    return mainRow;
}

} // namespace kora::editor
