/*
 * Builds masks in memory from short option strings and checks how repeated values are laid out
 * over them. FieldsInit turns the declared levels into fathers, main fields and grid rows.
 * SplitFieldValue cuts a field's single text into a table of area occurrences by field
 * occurrences, and JoinFieldValues writes it back, both led by the counts held in the field and by
 * the separators in DbOptions. The later tests read values through that layout: by occurrence, by
 * name, as a list, and through rules on empty or automatic fields.
 */
#include "data/definition/Areas.h"
#include "DefinitionTestSupport.h"
#include "data/definition/MaskOptions.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

using test::RaisedBy;

// Builds a mask from "NAME/OPTIONS" entries, in order, without columns.
MaskCollection Mask(const std::vector<const char*>& entries) {
    MaskCollection mask;
    std::int16_t index = 0;
    for (const char* entry : entries) {
        auto field = std::make_shared<MaskField>();
        std::string text = entry;
        field->Fieldname = text.substr(0, text.find('/'));
        field->FieldLen = 10;
        if (text.find('/') != std::string::npos)
            for (std::string option : vb::Split(text.substr(text.find('/') + 1), "/"))
                MFieldOption(*field, option);
        // Done after all options are read, because MAINFIELD may stand before or after LEVEL.
        // M1/MAINFIELD ends on level 1, while S/LEVEL=2/MAINFIELD keeps its 2.
        if (field->Level == 0 && field->MainField) field->Level = 1;
        // Positions count from 1 in the order of the entries; the Father values checked below are
        // these numbers, with 0 for no father.
        field->Index = ++index;
        mask.Add(field, vb::Variant(field->Fieldname));
    }
    return mask;
}

// The reference points into a field the mask owns through a shared pointer, so it must not outlive
// the mask.
MaskField& F(MaskCollection& mask, const char* name) {
    return *mask.Item(vb::Variant(name));
}

class AreasTest : public test::DefinitionTest {};

// What FieldsInit must leave in one field. Flags are -1 for true and 0 for false, so they are
// compared as numbers.
struct FatherCase {
    const char* name;
    std::int16_t father;
    std::int16_t mainField;
    std::int16_t inAreaRep;
};

TEST_F(AreasTest, FathersOfAreasAndLevels) {
    MaskCollection mask =
        Mask({"M1/MAINFIELD/REPLICABLE", "A/LEVEL=1", "B/LEVEL=1", "Z", "M2/MAINFIELD", "C/LEVEL=1",
              "S/LEVEL=2/MAINFIELD", "T/LEVEL=2", "D"});
    FieldsInit(mask);
    // M1 is field 1 and M2 field 5, and each is its own father on level 1. S, on level 2, has M2
    // as father, and T below it has S, field 7. Z and D stay on level 0 with father 0. Only M1 is
    // repeatable, so only it and its A and B are marked as lying in a repeated area.
    const FatherCase cases[] = {
        {"M1", 1, -1, -1}, {"A", 1, 0, -1}, {"B", 1, 0, -1}, {"Z", 0, 0, 0}, {"M2", 5, -1, 0},
        {"C", 5, 0, 0},    {"S", 5, -1, 0}, {"T", 7, 0, 0},  {"D", 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F(mask, c.name).Father, c.father) << c.name;
        EXPECT_EQ(F(mask, c.name).MainField, c.mainField) << c.name;
        EXPECT_EQ(F(mask, c.name).IsInAreaRep, c.inAreaRep) << c.name;
        EXPECT_EQ(F(mask, c.name).AreaOccs, 1) << c.name;
    }
}

TEST_F(AreasTest, AFieldOpeningALevelBecomesItsMainField) {
    MaskCollection mask = Mask({"Z", "A/LEVEL=1", "B/LEVEL=1"});
    FieldsInit(mask);
    // No field is declared as main, so A, the first on level 1, takes the role. B then has father
    // 2, which is A's position.
    EXPECT_EQ(F(mask, "A").MainField, -1);
    EXPECT_EQ(F(mask, "B").Father, 2);
}

TEST_F(AreasTest, LevelsMustRiseOneAtATime) {
    // The first set jumps from level 0 to 2. The second skips no level and is still refused: it
    // puts two main fields on level 2 under the same level 1 field.
    const std::vector<std::vector<const char*>> bad = {
        {"Z", "A/LEVEL=2"},
        {"M/MAINFIELD", "S/MAINFIELD/LEVEL=2", "T/LEVEL=2", "U/MAINFIELD/LEVEL=2"},
        // A level below 0 is refused, not read as a place in the level table.
        {"Z", "A/LEVEL=-1"},
        {"M/MAINFIELD", "A/LEVEL=1", "B/LEVEL=-1"},
    };
    for (const auto& entries : bad) {
        MaskCollection mask = Mask(entries);
        const vb::Error e = RaisedBy([&] { FieldsInit(mask); });
        EXPECT_EQ(e.Number(), 32000);
        EXPECT_NE(e.Description().find("DICHIARAZIONE LIVELLI INCONGRUENTE."), std::string::npos);
    }
}

TEST_F(AreasTest, GridRowsCountVisibleFieldsOnly) {
    MaskCollection mask = Mask({"A", "B/NOVISIBLE", "C/NOINMASK", "D"});
    // The row is set beforehand, so the 0 expected after FieldsInit shows that an old row number
    // is cleared and not just left at its default.
    F(mask, "C").GridRow(1, 42);
    FieldsInit(mask);
    EXPECT_EQ(F(mask, "A").GridRow(1), 0);
    EXPECT_EQ(F(mask, "B").GridRow(1), 0);
    EXPECT_EQ(F(mask, "C").GridRow(1), 0);
    EXPECT_EQ(F(mask, "C").AreaOccs, 0);
    // Rows count from 0, and B and C use none up, so D gets row 1, not 3. A 0 therefore stands
    // both for the first row and for a field without one.
    EXPECT_EQ(F(mask, "D").GridRow(1), 1);
}

// One layout and its text. table[i] holds the texts of area occurrence i + 1, fieldOccs[i] says
// how many there are, and fathersOcc[i] names the father's occurrence it belongs to.
struct JoinCase {
    const char* fieldSep;
    const char* areaSep;
    std::vector<std::vector<std::string>> table;
    std::vector<std::int16_t> fieldOccs;
    std::vector<std::int16_t> fathersOcc;
    const char* joined;
};

TEST_F(AreasTest, RepeatableFieldOfAnAreaJoinsAndSplitsBack) {
    const JoinCase cases[] = {
        {" ; ", " | ", {{"a", "b"}, {"c"}}, {2, 1}, {1, 2}, "a ; b | c"},
        {" ; ", " | ", {{"a", "b"}, {"c", "d", "e"}}, {2, 3}, {1, 2}, "a ; b | c ; d ; e"},
        {"\t", "-", {{"a", "b"}, {"c"}}, {2, 1}, {1, 2}, "a\tb-c"},
    };
    for (const auto& c : cases) {
        // Join and split both take the separators from the shared options, so the pair must be set
        // before either call. The tab and dash case shows that neither is fixed in the code.
        DbOptions().FieldSep = c.fieldSep;
        DbOptions().AreaSep = c.areaSep;
        MaskField field;
        field.Level = 1;
        field.Replicable = -1;
        field.AreaOccs = static_cast<std::int16_t>(c.table.size());
        for (std::size_t i = 0; i < c.table.size(); ++i) {
            // Occurrences are numbered from 1, the table's rows from 0.
            field.FieldOccs(static_cast<std::int16_t>(i + 1), c.fieldOccs[i]);
            field.FathersOcc(static_cast<std::int16_t>(i + 1), c.fathersOcc[i]);
        }
        JoinFieldValues(field, c.table);
        EXPECT_EQ(field.FieldValue.ToString(), c.joined);
        OccurrenceTable back;
        // The split runs on the same field, with its counts still in place, and must give back the
        // very table that was joined.
        SplitFieldValue(field, back);
        EXPECT_EQ(back, c.table) << c.joined;
    }
}

TEST_F(AreasTest, PlainFieldKeepsItsText) {
    MaskField field;
    // The field separator is left in the text, but the area separator still cuts: \" | tre\" is
    // lost because only the first area occurrence is kept.
    field.FieldValue = vb::Variant("uno ; due | tre");
    OccurrenceTable table;
    SplitFieldValue(field, table);
    ASSERT_EQ(table.size(), 1u);
    // Not repeatable: the whole first area occurrence is its one text.
    EXPECT_EQ(table[0], std::vector<std::string>{"uno ; due"});
    field.FieldValue = vb::Variant("solo");
    SplitFieldValue(field, table);
    JoinFieldValues(field, table);
    EXPECT_EQ(field.FieldValue.ToString(), "solo");
}

TEST_F(AreasTest, UncountedOccurrencesTakeTheNonEmptyTexts) {
    MaskField field;
    field.Replicable = -1;
    // FieldOccs was never set, so the split itself decides how many texts there are and drops the
    // blank one between a and b.
    field.FieldValue = vb::Variant("a ;  ; b");
    OccurrenceTable table;
    SplitFieldValue(field, table);
    EXPECT_EQ(table[0], (std::vector<std::string>{"a", "b"}));
    // An empty value still gives one empty text, so a caller may read the first entry without a
    // check.
    field.FieldValue = vb::Variant("");
    SplitFieldValue(field, table);
    EXPECT_EQ(table[0], std::vector<std::string>{""});
}

TEST_F(AreasTest, MainFieldsOfDeeperLevelsShareTheirFathersPart) {
    MaskField field;
    field.MainField = -1;
    field.Level = 2;
    field.AreaOccs = 3;
    // Occurrences 1 and 2 belong to the father's first occurrence and occurrence 3 to its second.
    // So a and b are joined by the field separator, and the area separator comes only before c,
    // where the father changes.
    const std::int16_t fathers[] = {1, 1, 2};
    for (std::int16_t i = 1; i <= 3; ++i) {
        field.FathersOcc(i, fathers[i - 1]);
        field.FieldOccs(i, 1);
    }
    field.FieldValue = vb::Variant("a ; b | c");
    OccurrenceTable table;
    SplitFieldValue(field, table);
    EXPECT_EQ(table, (OccurrenceTable{{"a"}, {"b"}, {"c"}}));
    JoinFieldValues(field, table);
    EXPECT_EQ(field.FieldValue.ToString(), "a ; b | c");

    // A main field on level 1 shares no father's part, so its occurrences are parted by the area
    // separator even with no FathersOcc set.
    MaskField top;
    top.MainField = -1;
    top.Level = 1;
    top.AreaOccs = 2;
    JoinFieldValues(top, OccurrenceTable{{"x"}, {"y"}});
    EXPECT_EQ(top.FieldValue.ToString(), "x | y");
}

TEST_F(AreasTest, OccurrenceValues) {
    MaskField field;
    field.Replicable = -1;
    field.AreaOccs = 2;
    field.FieldValue = vb::Variant("a ; b | c");
    // The first number picks the area occurrence, the second the text in it: 1, 2 is b and 2, 1 is
    // c.
    EXPECT_EQ(GetOccValue(field, 1, 2).ToString(), "b");
    EXPECT_EQ(GetOccValue(field, 2, 1).ToString(), "c");
    // Two ways of finding nothing are kept apart: a missing text in an existing area occurrence
    // gives an empty string, an area occurrence beyond AreaOccs gives an Empty variant.
    EXPECT_EQ(GetOccValue(field, 2, 2).ToString(), "");
    EXPECT_TRUE(GetOccValue(field, 3).IsEmpty());

    MaskField date;
    // With FldType 8 the text is rewritten with two-digit day and month. Setting OriginalType to
    // 10 switches that off, and the text comes back as it was typed.
    date.FldType = 8;
    date.FieldValue = vb::Variant("1/2/2024");
    EXPECT_EQ(GetOccValue(date).ToString(), "01/02/2024");
    date.OriginalType = 10;
    EXPECT_EQ(GetOccValue(date).ToString(), "1/2/2024");
}

TEST_F(AreasTest, MaskValueByNameAliasAndList) {
    MaskCollection mask = Mask({"TITOLO/ALIAS=TIT", "A", "B", "C/D=dflt"});
    F(mask, "TITOLO").FieldValue = vb::Variant("La casa");
    F(mask, "A").FieldLen = 5;
    F(mask, "A").FieldValue = vb::Variant(" ab");
    F(mask, "B").FieldLen = 3;
    F(mask, "B").FieldValue = vb::Variant("xyzw");
    EXPECT_EQ(MaskValue(mask, "tit").ToString(), "La casa");
    // A list of names gives fixed-width text. \" ab\" is filled to its length 5 as \" ab  \", xyzw
    // is cut to 3 as xyz, and the joined text then loses its leading blank.
    EXPECT_EQ(MaskValue(mask, "A,B").ToString(), "ab  xyz");
    // One unknown name in a list empties the whole result, not only its own part.
    EXPECT_TRUE(MaskValue(mask, "A,NOPE").IsEmpty());
    EXPECT_TRUE(MaskValue(mask, "NOPE").IsEmpty());
    EXPECT_TRUE(MaskValue(mask, "").IsEmpty());
    // The D= default is given only when the last argument asks for it; otherwise the field's own
    // empty value comes back.
    EXPECT_EQ(MaskValue(mask, "C", false, 1, 1, true).ToString(), "dflt");
    EXPECT_EQ(MaskValue(mask, "C").ToString(), "");
}

TEST_F(AreasTest, ValuesListStartsWithAnEmptyEntry) {
    MaskField field;
    field.Replicable = -1;
    field.AreaOccs = 2;
    field.FieldValue = vb::Variant("a ; b | c");
    std::vector<std::string> list;
    FieldValuesList(field, list);
    // The area and field levels are flattened in reading order, after one empty entry that is
    // there whatever the value holds.
    EXPECT_EQ(list, (std::vector<std::string>{"", "a", "b", "c"}));
}

struct RuleCase {
    const char* rule;
    bool holds;
};

// In the rules a dash parts alternative values, a comma can stand for the equals sign, and a
// semicolon parts alternative conditions, so VUOTO;NATURA=m holds through its second half. Letter
// case is ignored. An equals test looks at every text of TIPO, so S matches \"m ; s\". TIPO<>S
// holds all the same, while TIPO<>M fails on the first text.
TEST_F(AreasTest, NoEmptyValuesRules) {
    MaskCollection mask = Mask({"TIPO/REPLICABLE", "NATURA", "VUOTO"});
    F(mask, "TIPO").FieldValue = vb::Variant("m ; s");
    F(mask, "NATURA").FieldValue = vb::Variant("M");
    const RuleCase cases[] = {
        {"TIPO=S", true},        {"TIPO=X-S", true}, {"TIPO=X-Y", false},  {"TIPO,S", true},
        {"TIPO<>S", true},       {"TIPO<>M", false}, {"TIPO<>X-M", false}, {"NATURA", true},
        {"VUOTO", false},        {"VUOTO=", false},  {"NATURA<>", true},   {"VUOTO;NATURA=m", true},
        {"VUOTO;TIPO=Q", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestNoEmptyValues(mask, c.rule) != 0, c.holds) << c.rule;
    // An unknown field raises error 5 and does not just make the rule false.
    EXPECT_EQ(RaisedBy([&] { TestNoEmptyValues(mask, "NOPE=1"); }).Number(), 5);
}

TEST_F(AreasTest, AutomaticFields) {
    MaskCollection mask = Mask({"HIDDEN/NOVISIBLE", "RO/NOEDITABLE/SOURCEFIELD=A,B",
                                "FREE/SOURCEFIELD=A", "COPY/COPYFIELD=RO", "PLAIN"});
    // An automatic field needs both a source and no way for the user to edit or see it. HIDDEN has
    // no source, and FREE counts only once it is hidden locally.
    EXPECT_EQ(IsAutoField(F(mask, "HIDDEN")), 0);
    EXPECT_EQ(IsAutoField(F(mask, "RO")), -1);
    EXPECT_EQ(IsAutoField(F(mask, "FREE")), 0);
    F(mask, "FREE").LocalNoVisible = -1;
    EXPECT_EQ(IsAutoField(F(mask, "FREE")), -1);
    // The answer depends on the field named in CopyField: COPY points to RO, which is automatic. A
    // name that is not in the mask raises error 5.
    EXPECT_EQ(IsAutoCopyField(mask, "COPY"), -1);
    EXPECT_EQ(IsAutoCopyField(mask, "PLAIN"), 0);
    F(mask, "PLAIN").CopyField = "NOPE";
    EXPECT_EQ(RaisedBy([&] { IsAutoCopyField(mask, "PLAIN"); }).Number(), 5);
}

} // namespace
} // namespace kora
