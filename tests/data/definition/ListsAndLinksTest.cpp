/*
 * Checks two parsers of definition text: one fills a list of display columns, the other a
 * collection of linked tables. Both read entries of a name with slash options, ended by "#", and
 * give each result a position and a key. The list parser works against a set attached to a
 * DbDefinition and relies on that set's mask being filled beforehand. The link parser needs no
 * database and is called directly.
 */
#include "DefinitionTestSupport.h"
#include "data/definition/LinkedTbl.h"

#include <functional>

namespace kora {
namespace {

using test::Columns;
using test::RaisedBy;

// The same numbers as DAO's dbText and dbLong.
constexpr std::int16_t Text = 10, Long = 4;

class LFieldInitTest : public test::DefinitionTest {
protected:
    std::shared_ptr<DbDefinition> db = std::make_shared<DbDefinition>();
    ListCollection list;
    ColumnSource cols = Columns("LIBRI", {{"A", Text, 30}, {"B", Long, 4}, {"LIBRI.C", Text, 12}});
    std::string handle;

    // The base setup must run first, as it resets the options and the error state. The mask is
    // then filled with widths of 0, which resolve to A 30, B 11 and C 12, because the list takes
    // its own missing widths from there.
    void SetUp() override {
        test::DefinitionTest::SetUp();
        handle = db->AttachSet(std::make_shared<test::FakeSet>(cols));
        MaskCollection& mask = *db->MFIELDS(handle);
        db->MFieldInit("A#0#B#0#C#0#", handle, mask);
    }
    ListField& L(const char* name) { return *list.Item(vb::Variant(name)); }
};

TEST_F(LFieldInitTest, ColumnsWithLabelsWidthsAndAliases) {
    // X is no column and is dropped with its options. [B] loses its brackets, Z shows column B
    // under another key, and C finds the qualified LIBRI.C.
    const std::string normalised = db->LFieldInit(
        "X/L=x#5#A/L=Titolo/T=Aut/TI=Nome/TF=Desc#20#[B]#0#Z/ALIAS=b/TOTAL#7#C#9#", handle, list);
    EXPECT_EQ(normalised, "A/L=Titolo/T=Aut/TI=Nome/TF=Desc#20#B#0#Z/ALIAS=b/TOTAL#7#C#9#");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(L("A").FieldLabel, "Titolo");
    EXPECT_EQ(L("A").Table, "Aut");
    EXPECT_EQ(L("A").TableIndex, "Nome");
    EXPECT_EQ(L("A").TableField, "Desc");
    EXPECT_EQ(L("A").FieldLen, 20);
    EXPECT_EQ(L("A").Index, 1);
    // The normalised text keeps the 0, but the field itself gets the mask's width for a Long, 11.
    EXPECT_EQ(L("B").FieldLen, 11);
    EXPECT_EQ(L("B").FldType, Long);
    // The alias gives the column to read while the entry's name stays the key, so B can appear
    // twice in one list.
    EXPECT_EQ(L("Z").Fieldname(), "b");
    EXPECT_EQ(L("Z").Name, "Z");
    EXPECT_EQ(L("Z").ListTotal, -1);
    EXPECT_EQ(L("Z").FldType, Long);
    EXPECT_EQ(L("C").Name, "C");
    EXPECT_EQ(L("C").FldSize, 12);
    EXPECT_EQ(L("C").FieldLen, 9);
    EXPECT_EQ(L("C").Index, 4);
    // One column with TOTAL is enough to set the value 4 in the set's flags.
    EXPECT_EQ(db->Flags(handle) & 4, 4);
}

TEST_F(LFieldInitTest, NoTotalLeavesTheFlag) {
    db->LFieldInit("A#5#", handle, list);
    EXPECT_EQ(db->Flags(handle) & 4, 0);
}

TEST_F(LFieldInitTest, Errors) {
    // An entry without its closing "#" is an invalid call (5), and a name repeated in another case
    // is a duplicate key (457).
    EXPECT_EQ(RaisedBy([&] { db->LFieldInit("A#5", handle, list); }).Number(), 5);
    EXPECT_EQ(RaisedBy([&] { db->LFieldInit("A#5#a#6#", handle, list); }).Number(), 457);
    // A width of 0 needs the column in the set's mask.
    EXPECT_EQ(RaisedBy([&] { db->LFieldInit("A#0#", "", list, &cols); }).Number(), 5);
    // With neither a set nor columns there is nothing to resolve, so the answer is empty and no
    // error is raised.
    EXPECT_EQ(db->LFieldInit("A#0#", "", list), "");
}

struct LinkCase {
    const char* name;
    const char* key;
    std::int16_t index;
};

TEST(LTablesInit, OrdinaryLinksFirstThenAutomaticOnes) {
    LinkCollection links;
    // Each entry splits at its first comma, so the comma inside the POSSE query stays in the SQL.
    // AUTORI comes first in the text but is automatic, so it is numbered after the two ordinary
    // links, as 3.
    LTablesInit(
        "AUTORI/AUTO,SELECT * FROM AUTORI#POSSE/ISPOSSE/L=Copie,SELECT * FROM POSSE WHERE A=1, B=2#"
        "[SERIE]/LINKED/K=F5,X#FIGLI/SQLUPDATE/ISCHILD/BACKLINK,Y#",
        links);
    ASSERT_EQ(links.Count(), 4);
    // Ordinary links are keyed by caption, the automatic ones by AUTO and a running number.
    const LinkCase cases[] = {
        {"Copie", "Copie", 1}, {"FIGLI", "FIGLI", 2}, {"AUTO1", "AUTO1", 3}, {"AUTO2", "AUTO2", 4}};
    for (const auto& c : cases) {
        const LinkedTbl& link = *links.Item(vb::Variant(c.name));
        EXPECT_EQ(link.Key, c.key);
        EXPECT_EQ(link.Index, c.index);
    }
    const LinkedTbl& posse = *links.Item(vb::Variant("Copie"));
    EXPECT_EQ(posse.TableName, "POSSE");
    EXPECT_EQ(posse.SQL, "SELECT * FROM POSSE WHERE A=1, B=2");
    EXPECT_EQ(posse.IsPosse, -1);
    const LinkedTbl& serie = *links.Item(vb::Variant("AUTO2"));
    EXPECT_EQ(serie.TableName, "SERIE");
    EXPECT_EQ(serie.Caption, "SERIE");
    // LINKED alone also turns on Auto and Search.
    EXPECT_TRUE(serie.Search && serie.Auto && serie.Linked && !serie.Links);
    // F5 gives 116, that is 111 plus the number of the function key.
    EXPECT_EQ(serie.KeyCode, 116);
    const LinkedTbl& figli = *links.Item(vb::Variant("FIGLI"));
    EXPECT_TRUE(figli.Search && figli.SqlUpdate && !figli.Auto && figli.IsChild && figli.BackLink);
    EXPECT_EQ(figli.Name(), "FIGLI");
}

struct OptionCase {
    const char* entry;
    std::function<bool(const LinkedTbl&)> check;
};

TEST(LTablesInit, OptionsAndHotKeys) {
    // SHIFT, CTRL and ALT give 1, 2 and 4. Hot keys must be in upper case, unlike option names:
    // "ctrl+f5" yields nothing while "testfield" is understood. A malformed key such as F1A leaves
    // the code at 0.
    const OptionCase cases[] = {
        {"T/K=CTRL+F5", [](const LinkedTbl& l) { return l.Shift == 2 && l.KeyCode == 116; }},
        {"T/K=F12", [](const LinkedTbl& l) { return l.Shift == 0 && l.KeyCode == 123; }},
        {"T/K=SHIFT+F1", [](const LinkedTbl& l) { return l.Shift == 1 && l.KeyCode == 112; }},
        {"T/K=ALT+X", [](const LinkedTbl& l) { return l.Shift == 4 && l.KeyCode == 0; }},
        {"T/K=ctrl+f5", [](const LinkedTbl& l) { return l.Shift == 0 && l.KeyCode == 0; }},
        {"T/K=F1A", [](const LinkedTbl& l) { return l.KeyCode == 0; }},
        {"T/SEARCH", [](const LinkedTbl& l) { return l.Search && !l.Auto; }},
        {"T/LINKS", [](const LinkedTbl& l) { return l.Search && l.Auto && l.Links && !l.Linked; }},
        {"T/SPECIAL", [](const LinkedTbl& l) { return l.Special == -1; }},
        {"T/testfield=Tipo/TESTVALUE=m/TESTNOVALUE=s",
         [](const LinkedTbl& l) {
             return l.TestField == "Tipo" && l.TestValue == "m" && l.TestNOValue == "s";
         }},
        {"T/L=Vedi anche",
         [](const LinkedTbl& l) { return l.Caption == "Vedi anche" && l.Key == "Vedi anche"; }},
        {"T/UNKNOWN",
         [](const LinkedTbl& l) { return l.Caption == "T" && !l.Search && l.SQL.empty(); }},
    };
    for (const auto& c : cases) {
        LinkCollection links;
        LTablesInit(c.entry, links);
        ASSERT_EQ(links.Count(), 1) << c.entry;
        EXPECT_TRUE(c.check(*links.Item(vb::Variant(1)))) << c.entry;
    }
}

TEST(LTablesInit, NoLinksAndDuplicateCaptions) {
    // These are plain tests without the fixture, so the error state is cleared here.
    ErrClear(true);
    LinkCollection links;
    // A leftover link shows that the call empties the collection, even when the text holds no
    // links.
    links.Add(std::make_shared<LinkedTbl>(), vb::Variant("OLD"));
    LTablesInit("NULL", links);
    EXPECT_EQ(links.Count(), 0);
    LTablesInit("", links);
    EXPECT_EQ(links.Count(), 0);
    const vb::Error e = RaisedBy([&] { LTablesInit("POSSE,A#POSSE,B#", links); });
    EXPECT_EQ(e.Number(), 457);
    // The first link stays in the collection when the second one fails.
    EXPECT_EQ(links.Count(), 1);
    // A different caption is enough to list the same table twice.
    LTablesInit("POSSE,A#POSSE/L=Altre,B#", links);
    EXPECT_EQ(links.Count(), 2);
}

} // namespace
} // namespace kora
