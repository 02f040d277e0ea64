/*
 * Checks how mask text becomes a collection of fields, and how the same call answers with a
 * normalised text. MFieldInit takes its columns either from a set attached to the database or from
 * a source passed directly with an empty handle. It drops entries that match no column, adds the
 * unnamed columns as hidden ones, and then links fields that refer to each other. MFieldOption,
 * which reads a single option, is also tested alone. The last tests fix the error numbers and what
 * remains in the mask after a failure.
 */
#include "DefinitionTestSupport.h"
#include "data/definition/MaskOptions.h"

#include <functional>

namespace kora {
namespace {

using test::Columns;
using test::RaisedBy;

// The same numbers as DAO's dbText, dbLong and dbDate.
constexpr std::int16_t Text = 10, Long = 4, Date = 8;

class MFieldInitTest : public test::DefinitionTest {
protected:
    std::shared_ptr<DbDefinition> db = std::make_shared<DbDefinition>();
    MaskCollection mask;
    ColumnSource abc = Columns("LIBRI", {{"A", Text, 50}, {"B", Long, 4}, {"C", Text, 20}});

    MaskField& F(const char* name) { return *mask.Item(vb::Variant(name)); }
};

TEST_F(MFieldInitTest, NamedColumnsFirstThenTheRestHidden) {
    // A keeps its width of 10. B asks for 0 and gets 11, the display width of a Long. C is not
    // named, so it is appended as hidden and read-only with its column size, 20.
    const std::string normalised = db->MFieldInit("A#10#B/L=Etichetta/NOEMPTY#0#", "", mask, &abc);
    EXPECT_EQ(normalised, "A#10#B/L=Etichetta/NOEMPTY#11#C/NOVISIBLE/NOEDITABLE#20#");
    ASSERT_EQ(mask.Count(), 3);
    EXPECT_EQ(F("A").FieldLen, 10);
    // Without an L option the label is the column name, and the help text follows the label.
    EXPECT_EQ(F("A").FieldLabel, "A");
    EXPECT_EQ(F("A").FieldHelp, "A");
    EXPECT_EQ(F("A").Index, 1);
    EXPECT_EQ(F("A").TbName, "LIBRI");
    EXPECT_EQ(F("B").FieldLabel, "Etichetta");
    EXPECT_EQ(F("B").FieldHelp, "Etichetta");
    EXPECT_EQ(F("B").NoEmpty, -1);
    EXPECT_EQ(F("B").FieldLen, 11);
    EXPECT_EQ(F("B").FldType, Long);
    EXPECT_EQ(F("B").OriginalType, Long);
    EXPECT_EQ(F("C").Index, 3);
    // A column that the text does not name is also marked as not belonging to the mask.
    EXPECT_TRUE(F("C").NoInMask);
    EXPECT_TRUE(F("C").NoVisible());
    EXPECT_TRUE(F("C").NoEditable);
    EXPECT_EQ(F("C").FieldLen, 20);
}

TEST_F(MFieldInitTest, EntriesForMissingColumnsAreDroppedWhole) {
    // The option "B=1" inside the dropped X entry must not be taken for column B. Positions count
    // the kept fields: A is 1, C is 2, and B, added at the end, is 3.
    const std::string normalised = db->MFieldInit("X/L=a/B=1#5#A#3#Y#2#C/L=c#0#", "", mask, &abc);
    EXPECT_EQ(normalised, "A#3#C/L=c#20#B/NOVISIBLE/NOEDITABLE#11#");
    EXPECT_EQ(F("C").FieldLabel, "c");
    EXPECT_EQ(F("B").Index, 3);
}

TEST_F(MFieldInitTest, BracketsAndQualifiedNames) {
    auto set = std::make_shared<test::FakeSet>(Columns("Q", {{"Q.A", Text, 5}, {"B", Text, 7}}));
    db->AttachSet(set);
    // The first set attached to a new database gets handle "1".
    const std::string handle = "1";
    // A bare or bracketed name finds a qualified column, and the column's full name, Q.A, then
    // becomes the key and goes into the normalised text.
    const std::string normalised = db->MFieldInit("[A]/L=x#4#[B]#0#", handle, mask);
    EXPECT_EQ(normalised, "Q.A/L=x#4#B#7#");
    EXPECT_TRUE(mask.Contains("Q.A"));
    EXPECT_EQ(F("Q.A").FieldLabel, "x");
    EXPECT_EQ(F("Q.A").Handle, "1");
}

TEST_F(MFieldInitTest, NameIsNeverReadAsAnOption) {
    // These column names equal an option or begin like one, and options are matched by their
    // beginning. Parsing must therefore start after the first slash.
    ColumnSource cols =
        Columns("T", {{"VERIFY", Text, 5}, {"FORMATO", Text, 5}, {"NOEMPTY", Text, 5}});
    db->MFieldInit("VERIFY#5#FORMATO#5#NOEMPTY#5#", "", mask, &cols);
    EXPECT_EQ(F("VERIFY").Verify, 0);
    EXPECT_EQ(F("FORMATO").FieldFormat, 0);
    EXPECT_EQ(F("NOEMPTY").NoEmpty, 0);
}

struct FormatCase {
    const char* entry;
    const char* maskFormat;
    std::int16_t fieldFormat;
};

TEST_F(MFieldInitTest, InputFormats) {
    // FieldFormat takes the entry's width. In most cases MaskFormat is the default text, "#" and
    // the pattern. USETABLE builds the pattern from the width: 8 with ABC gives three "?" and five
    // "9", while the six letters of ABCDEF exceed a width of 4 and give four "9" alone. In the
    // bracket case "[]" becomes AB, [nope] becomes NOPE and the trailing ",[" disappears. The
    // order of D and FORMAT does not matter.
    const FormatCase cases[] = {
        {"A/FORMAT=INVMASK#12#", "INVMASK", 12},
        {"A/format=utemask#9#", "UTEMASK", 9},
        {"A/USETABLE/D=ABC#8#", "ABC#???99999", 8},
        {"A/USETABLE#5#", "#99999", 5},
        {"A/USETABLE/D=ABCDEF#4#", "ABCDEF#9999", 4},
        {"A/FORMAT=AB99999/D=AB#7#", "AB#AB99999", 7},
        {"A/D=AB/FORMAT=[]99,[nope]7,[#4#", "AB#AB99,NOPE7", 4},
        {"A/FORMAT=NAVOMASK#8#", "#NAVOMASK", 8},
        {"A/FORMATTED#6#", "#999999", 6},
    };
    for (const auto& c : cases) {
        // The same mask serves all cases because each call empties it first; otherwise A would be
        // a duplicate key.
        db->MFieldInit(c.entry, "", mask, &abc);
        EXPECT_EQ(F("A").MaskFormat, c.maskFormat) << c.entry;
        EXPECT_EQ(F("A").FieldFormat, c.fieldFormat) << c.entry;
    }
}

struct OptionCase {
    const char* option;
    std::function<bool(const MaskField&)> check;
};

TEST(MFieldOption, EachOptionSetsItsMember) {
    // Option names ignore case, and some flags match by their beginning, as MAINFIELDX and
    // COPYFATHERX show. Values such as L keep their case while others, such as ALIAS, are put in
    // upper case. LEVEL reads a leading number, so " 2.5" gives 2 and "x" gives 0. NOEMPTY with a
    // value sets both the flag and the list, whereas VERIFY with a value fills the list and leaves
    // the flag at 0. An unknown or empty option changes nothing checked here and raises no error.
    const OptionCase cases[] = {
        {"L=Titolo", [](const MaskField& f) { return f.FieldLabel == "Titolo"; }},
        {"d=$$Date", [](const MaskField& f) { return f.DefaultExpression() == "$$Date"; }},
        {"H=Aiuto", [](const MaskField& f) { return f.FieldHelp == "Aiuto"; }},
        {"T=Autori", [](const MaskField& f) { return f.Table == "Autori"; }},
        {"TI=Nome", [](const MaskField& f) { return f.TableIndex == "Nome"; }},
        {"TF=Cod", [](const MaskField& f) { return f.TableField == "Cod"; }},
        {"TD=Desc", [](const MaskField& f) { return f.TableDisplay == "Desc"; }},
        {"TS=A,B", [](const MaskField& f) { return f.TableSeek == "A,B"; }},
        {"TP=P", [](const MaskField& f) { return f.TablePrefix == "P"; }},
        {"VV=a-b", [](const MaskField& f) { return f.ValidValues == "a-b"; }},
        {"RINVIO=x", [](const MaskField& f) { return f.Rinvio == "x"; }},
        {"TAG=5", [](const MaskField& f) { return f.FieldTag == "5"; }},
        {"QTAG=19-21", [](const MaskField& f) { return f.QTag == "19-21"; }},
        {"QPTAG=3", [](const MaskField& f) { return f.QPTag == "3"; }},
        {"QUERYNAVO=q", [](const MaskField& f) { return f.QueryNavo == "q"; }},
        {"330=21", [](const MaskField& f) { return f.Export330Tag == "21"; }},
        {"BEGINAREATAG=10005,TipAut1",
         [](const MaskField& f) {
             return f.BeginAreaTag == "10005" && f.EndAreaField == "TipAut1";
         }},
        {"LEVEL=2", [](const MaskField& f) { return f.Level == 2; }},
        {"LEVEL= 2.5", [](const MaskField& f) { return f.Level == 2; }},
        {"LEVEL=x", [](const MaskField& f) { return f.Level == 0; }},
        {"MAINFIELDX", [](const MaskField& f) { return f.MainField == -1; }},
        {"DIRECT", [](const MaskField& f) { return f.Direct == -1; }},
        {"replicable", [](const MaskField& f) { return f.Replicable == -1; }},
        {"NOEDITABLE", [](const MaskField& f) { return f.NoEditable == -1; }},
        {"NOEMPTY", [](const MaskField& f) { return f.NoEmpty == -1 && f.NoEmptyValues.empty(); }},
        {"NOIMPORT", [](const MaskField& f) { return f.NoImport == -1; }},
        {"NOEMPTY=tipo=a",
         [](const MaskField& f) { return f.NoEmpty == -1 && f.NoEmptyValues == "TIPO=A"; }},
        {"NOMODIFY", [](const MaskField& f) { return f.NoModify == -1; }},
        {"NOCOPY", [](const MaskField& f) { return f.NoCopy == -1; }},
        {"NOVISIBLE",
         [](const MaskField& f) { return f.NoVisible() == -1 && f.LocalNoVisible == 0; }},
        {"USETABLE=inv",
         [](const MaskField& f) { return f.UseTable == -1 && f.AutoincrField == "INV"; }},
        {"USETABLE",
         [](const MaskField& f) { return f.UseTable == -1 && f.AutoincrField.empty(); }},
        {"FORMAT=isbn",
         [](const MaskField& f) { return f.FieldFormat == -1 && f.MaskFormat == "ISBN"; }},
        {"FORMATX", [](const MaskField& f) { return f.FieldFormat == -1 && f.MaskFormat.empty(); }},
        {"COPYFATHER=bid",
         [](const MaskField& f) { return f.CopyFather == -1 && f.FatherField == "BID"; }},
        {"COPYFATHERX",
         [](const MaskField& f) { return f.CopyFather == -1 && f.FatherField.empty(); }},
        {"VISIBLE=a=1", [](const MaskField& f) { return f.VisibleValues == "A=1"; }},
        {"TESTEXIST=t", [](const MaskField& f) { return f.TestExist == "T"; }},
        {"GETDBG", [](const MaskField& f) { return f.GetDbg == -1; }},
        {"NOINMASK", [](const MaskField& f) { return f.NoInMask == -1; }},
        {"COPYFIELD=b", [](const MaskField& f) { return f.CopyField == "B"; }},
        {"SOURCEFIELD=a,b", [](const MaskField& f) { return f.SourceField == "A,B"; }},
        {"SORT=5", [](const MaskField& f) { return f.Sort == 5; }},
        {"STOPART", [](const MaskField& f) { return f.StopArt == -1; }},
        {"VERIFY", [](const MaskField& f) { return f.Verify == -1 && f.VerifyTables.empty(); }},
        {"VERIFY=libri",
         [](const MaskField& f) { return f.Verify == 0 && f.VerifyTables == "LIBRI"; }},
        {"ALIAS=tit", [](const MaskField& f) { return f.Alias == "TIT"; }},
        {"ORIGINALTYPE=8", [](const MaskField& f) { return f.OriginalType == 8; }},
        {"SETDATE=d", [](const MaskField& f) { return f.SetDate == "D"; }},
        {"UNKNOWN=1", [](const MaskField& f) { return f.FieldLabel.empty() && f.Level == 0; }},
        {"", [](const MaskField& f) { return f.FieldLabel.empty(); }},
    };
    for (const auto& c : cases) {
        MaskField field;
        // The option is passed by reference and comes back empty, even when it is unknown, so each
        // case needs its own copy.
        std::string option = c.option;
        MFieldOption(field, option);
        EXPECT_TRUE(c.check(field)) << c.option;
        EXPECT_TRUE(option.empty()) << c.option;
    }
}

TEST(MFieldOption, ListsOfOtherFieldsAndDates) {
    MaskField field;
    // The collected lists start with the name of the field that owns the option, so it must be set
    // before the call.
    field.Fieldname = "A";
    std::string others, dates;
    std::string option = "OF=B;C-x";
    MFieldOption(field, option, &others, &dates);
    option = "SETDATE=D";
    MFieldOption(field, option, &others, &dates);
    // References to other fields are noted as owner, tab and value, and are not resolved at this
    // stage.
    EXPECT_EQ(others, "A\tB;C-x");
    EXPECT_EQ(dates, "A\tD");
}

TEST_F(MFieldInitTest, OtherFieldsAndDatesPointBack) {
    ColumnSource cols =
        Columns("T", {{"A", Text, 5}, {"B", Text, 5}, {"C", Text, 5}, {"D", Date, 8}});
    // A refers to B and C before either has been read, so the references are resolved once the
    // fields exist. In "C-X" the name ends at the dash: C points back to A, and X, which is no
    // column, raises nothing.
    db->MFieldInit("A/OF=B;C-X/SETDATE=D#5#B#5#C#5#D#0#", "", mask, &cols);
    EXPECT_EQ(F("B").ValidField, "A");
    EXPECT_EQ(F("C").ValidField, "A");
    EXPECT_EQ(F("A").ValidField, "");
    EXPECT_EQ(F("A").SetDate, "D");
    EXPECT_EQ(F("D").GetDate, "A");
    EXPECT_EQ(F("D").FieldLen, 19);
}

TEST_F(MFieldInitTest, MainFieldWithoutLevelIsLevelOne) {
    // A has MAINFIELD but no LEVEL and is given level 1. B names its level itself and gets 1 as
    // Father, the position of A.
    db->MFieldInit("A/MAINFIELD#5#B/LEVEL=1#5#", "", mask, &abc);
    EXPECT_EQ(F("A").Level, 1);
    EXPECT_EQ(F("B").Father, 1);
}

TEST_F(MFieldInitTest, TagDefaultsAndTagMaps) {
    StringsCollection tags, ptags;
    // This old entry must be gone afterwards, as the call rebuilds the tag maps instead of adding
    // to them.
    tags.Add(MakeStrings("old"), vb::Variant("old"));
    db->MFieldInit("A/TAG=5/QPTAG=2#5#B/TAG=7/QTAG=19-21/330=30#5#C/TAG=9/NOVISIBLE#5#", "", mask,
                   &abc, &tags, &ptags);
    // QTAG and 330 fall back to the TAG value when they are not given.
    EXPECT_EQ(F("A").QTag, "5");
    EXPECT_EQ(F("A").Export330Tag, "5");
    EXPECT_EQ(F("B").QTag, "19-21");
    EXPECT_EQ(F("B").Export330Tag, "30");
    // Two tags remain, 5 and 7: field C has TAG=9 but is not visible, so it is left out.
    ASSERT_EQ(tags.Count(), 2);
    // The map leads from a field's TAG to its QTAG and its position in the mask. The second map
    // leads from QPTAG to TAG in the same way.
    EXPECT_EQ(tags.Item(vb::Variant("7"))->Stringa, "19-21");
    EXPECT_EQ(tags.Item(vb::Variant("7"))->Index, 2);
    EXPECT_EQ(tags.Item(vb::Variant("5"))->Name, "5");
    ASSERT_EQ(ptags.Count(), 1);
    EXPECT_EQ(ptags.Item(vb::Variant("2"))->Stringa, "5");
    EXPECT_EQ(ptags.Item(vb::Variant("2"))->Index, 1);
}

TEST_F(MFieldInitTest, SetFlagsAreOnlyAdded) {
    auto set = std::make_shared<test::FakeSet>(abc);
    const std::string handle = db->AttachSet(set);
    db->MFieldInit("A/MAINFIELD#5#B/LEVEL=1/REPLICABLE#5#", handle, mask);
    // The main field and the replicable field together set the values 1 and 2.
    EXPECT_EQ(db->Flags(handle), 3);
    db->MFieldInit("A#5#", handle, mask);
    // A second call without those options does not take the flags away, so they last as long as
    // the set.
    EXPECT_EQ(db->Flags(handle), 3);

    auto other = std::make_shared<test::FakeSet>(abc);
    const std::string second = db->AttachSet(other);
    db->MFieldInit("A/REPLICABLE/NOVISIBLE#5#B/LEVEL=1/NOVISIBLE#5#", second, mask);
    // The replicable and level options add no flag when their fields are hidden.
    EXPECT_EQ(db->Flags(second), 0);
}

TEST_F(MFieldInitTest, NoColumnsGiveNothing) {
    // The old field shows that the mask is emptied even when no columns can be found.
    mask.Add(std::make_shared<MaskField>(), vb::Variant("OLD"));
    EXPECT_EQ(db->MFieldInit("A#5#", "", mask), "");
    EXPECT_EQ(mask.Count(), 0);
    EXPECT_EQ(db->FieldsDefaults(""), "");
}

TEST_F(MFieldInitTest, FieldsDefaultsUseTheDisplayWidths) {
    // Text takes its own size, 30. The other types have a fixed display width whatever their
    // storage size, such as 11 for a Long stored in 4 bytes, and memo and binary columns get 255.
    ColumnSource cols = Columns("T", {{"BO", 1, 1},
                                      {"BY", 2, 1},
                                      {"I", 3, 2},
                                      {"L", 4, 4},
                                      {"CU", 5, 8},
                                      {"SI", 6, 4},
                                      {"DO", 7, 8},
                                      {"DA", 8, 8},
                                      {"TE", 10, 30},
                                      {"ME", 12, 0},
                                      {"BI", 9, 10}});
    EXPECT_EQ(db->FieldsDefaults("", &cols),
              "BO#1#BY#1#I#6#L#11#CU#22#SI#13#DO#22#DA#19#TE#30#ME#255#BI#255#");
}

struct ErrorCase {
    const char* text;
    int number;
};

TEST_F(MFieldInitTest, ErrorsReachTheCaller) {
    // A missing "#" and a reference to an unknown field are invalid calls (5). A repeated name or
    // tag is a duplicate key (457). ORIGINALTYPE=X is a type mismatch (13), although a bad LEVEL
    // simply reads as 0. Both 40000 and 70000 exceed the 16-bit limit of 32767 and overflow (6).
    // LEVEL=2 on the sole named field, with no level 1 before it, raises the program's own 32000.
    const ErrorCase cases[] = {
        {"A#10", 5},
        {"A", 5},
        {"A#5#A#5#", 457},
        {"A/TAG=3#5#B/TAG=3#5#", 457},
        {"A/OF=Z#5#", 5},
        {"A/SETDATE=Z#5#", 5},
        {"A/ORIGINALTYPE=X#5#", 13},
        {"A/LEVEL=40000#5#", 6},
        {"A#70000#", 6},
        {"A/LEVEL=2#5#", 32000},
    };
    for (const auto& c : cases) {
        StringsCollection tags;
        // The tag map is passed in so that the repeated TAG=3 has a collection to collide in.
        const vb::Error e = RaisedBy([&] { db->MFieldInit(c.text, "", mask, &abc, &tags); });
        EXPECT_EQ(e.Number(), c.number) << c.text;
        // The source must name the method, whichever step inside it failed.
        EXPECT_NE(e.Source().find("MFieldInit"), std::string::npos) << c.text;
    }
}

TEST_F(MFieldInitTest, DuplicateKeyNamesTheKey) {
    const vb::Error e = RaisedBy([&] { db->MFieldInit("A#5#B#5#a#5#", "", mask, &abc); });
    EXPECT_EQ(e.Number(), 457);
    const std::string text = e.Description();
    // The last three characters are the line break and the key as written, in lower case, although
    // it collided with A.
    EXPECT_EQ(text.substr(text.size() - 3), "\r\na");
    // The fields read before the failure, A and B, stay in the mask.
    EXPECT_EQ(mask.Count(), 2);
}

} // namespace
} // namespace kora
