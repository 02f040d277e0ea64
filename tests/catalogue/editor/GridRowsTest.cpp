/*
 * Checks how a mask's stored values become grid rows and are put together again, on plain fields,
 * on a repeating group and on hidden ones. Each test makes a small mask in memory, calls Build,
 * looks up rows or adds some, then calls Compose and reads the values back from the mask. Fields
 * and occurrences count from 1 and rows from 0.
 */
#include "catalogue/editor/GridRows.h"

#include <gtest/gtest.h>

namespace kora::editor {
namespace {

struct FieldSpec {
    const char* name;
    std::int16_t level;
    bool replicable;
    bool main;
    const char* value;
};

MaskCollection MakeMask(const std::vector<FieldSpec>& specs) {
    MaskCollection mask;
    std::int16_t i = 0;
    for (const FieldSpec& s : specs) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = s.name;
        f->FieldLabel = s.name;
        f->Level = s.level;
        f->Replicable = s.replicable ? -1 : 0;
        f->MainField = s.main ? -1 : 0;
        f->FieldValue = vb::Variant(std::string(s.value));
        f->Index = ++i;
        mask.Add(f, vb::Variant(std::string(s.name)));
    }
    return mask;
}

// Fetches by position, counted from 1, not by the name key.
std::string Value(MaskCollection& mask, int i) {
    return mask.Item(vb::Variant(i))->FieldValue.ToString();
}

TEST(GridRows, ReplicableFieldGivesOneRowPerOccurrenceAndComposesBack) {
    MaskCollection mask =
        MakeMask({{"TITOLO", 0, false, false, "Il nome"}, {"AUTORE", 0, true, false, "a ; b ; c"}});
    GridRows rows;
    rows.Build(mask);
    ASSERT_EQ(rows.Count(), 4);
    EXPECT_EQ(rows.Row(0).Text, "Il nome");
    EXPECT_EQ(rows.Row(3).Text, "c");
    EXPECT_EQ(rows.Row(3).FieldOcc, 3);
    // Field 2 begins at row 1, just after the title, and row 2 belongs to field 2.
    EXPECT_EQ(rows.GetRow(2), 1);
    EXPECT_EQ(rows.GetIndex(2), 2);
    rows.Compose(mask);
    EXPECT_EQ(Value(mask, 2), "a ; b ; c");

    // A new occurrence goes after the field's last one and is stored.
    int added = rows.InsertOccurrence(1);
    // The insertion starts from the field's first row, yet the new one lands behind row 3, the
    // last occurrence.
    EXPECT_EQ(added, 4);
    rows.Row(added).Text = "d";
    rows.Compose(mask);
    EXPECT_EQ(Value(mask, 2), "a ; b ; c ; d");
}

TEST(GridRows, AreaGroupRepeatsItsFieldsPerAreaOccurrence) {
    MaskCollection mask = MakeMask({{"TITLE", 0, false, false, "Opera"},
                                    {"VOLNO", 1, true, true, "1 ; 2 | 3"},
                                    {"VOLTIT", 1, false, false, "V1 | V2"}});
    GridRows rows;
    rows.Build(mask);
    // Opera; area 1: "1 ; 2", V1; area 2: 3, V2. A main field holds one
    // value per area occurrence, separators of items included.
    ASSERT_EQ(rows.Count(), 5);
    EXPECT_EQ(rows.Row(1).Text, "1 ; 2");
    EXPECT_EQ(rows.Row(2).Text, "V1");
    EXPECT_EQ(rows.Row(3).Text, "3");
    EXPECT_EQ(rows.GetArea(3), 2);
    // Field 3 in area 2 is V2, the last of the five rows.
    EXPECT_EQ(rows.GetRow(3, 2), 4);
    EXPECT_EQ(mask.Item(vb::Variant(2))->AreaOccs, 2);
    rows.Compose(mask);
    EXPECT_EQ(Value(mask, 2), "1 ; 2 | 3");
    EXPECT_EQ(Value(mask, 3), "V1 | V2");
}

TEST(GridRows, HiddenFieldsHaveNoRowsAndEmptyTrailingOccurrencesAreDropped) {
    MaskCollection mask = MakeMask({{"A", 0, true, false, "x"}, {"B", 0, false, false, "hidden"}});
    mask.Item(vb::Variant(2))->NoVisible(-1);
    GridRows rows;
    rows.Build(mask);
    ASSERT_EQ(rows.Count(), 1);
    // The added row is left blank, so Compose must give "x" again and not "x ; ".
    rows.InsertOccurrence(0);
    rows.Compose(mask);
    EXPECT_EQ(Value(mask, 1), "x");
    // Compose must leave the value of a field without rows alone, or saving would erase what the
    // user can't see. GetRow answers -1 for such a field.
    EXPECT_EQ(Value(mask, 2), "hidden");
    EXPECT_EQ(rows.GetRow(2), -1);
}

} // namespace
} // namespace kora::editor
