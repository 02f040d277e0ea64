/*
 * Checks how mask, list, linked-table and level settings are found, stored and parsed for an open
 * set. SetUp builds a scratch database, hands it to a DbDefinition and attaches a set on LIBRI;
 * the returned handle then selects that set in the calls under test. A setting can sit on the set
 * itself, as a property of the table, or, for named lists, on the database. The tests write at one
 * level and read through the handle to see which level wins, then look at the stored property to
 * see what was or was not saved.
 */
#include "DefinitionTestSupport.h"
#include "data/definition/StoredProperties.h"

namespace kora {
namespace {

using test::RaisedBy;

// A catalogue with a table, its search-key table and a set open on it.
class DbObjPropertiesTest : public test::DefinitionTest {
protected:
    void SetUp() override {
        test::DefinitionTest::SetUp();
        libri = scratch.MakeTable("LIBRI", {{"UNK", dao::dbLong, 4},
                                            {"TITOLO", dao::dbText, 80},
                                            {"ANNO", dao::dbInteger, 2},
                                            {"INV", dao::dbText, 12}});
        scratch.MakeTable("K_LIBRI", {{"VALUE", dao::dbText, 50}, {"UNKLNK", dao::dbLong, 4}});
        // The single row stored here, BI and X1, supplies the values that defaults and formats
        // look up in the last test.
        auto params = scratch.MakeTable("PARAMETRI",
                                        {{"PREFISSO", dao::dbText, 5}, {"CODICE", dao::dbText, 5}});
        auto rs = scratch.db->OpenRecordset("PARAMETRI", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("PREFISSO", vb::Variant("BI"));
        rs->SetValue("CODICE", vb::Variant("X1"));
        rs->Update();
        rs->Close();
        db->WorkDb(scratch.db);
        handle = Open("LIBRI");
    }

    // Builds a fresh RecsDefinition on each call, so a second set on the same table starts without
    // the first one's temporary texts and sees what is stored.
    std::string Open(const std::string& table, const std::string& kname = {},
                     const std::string& optName = {}) {
        auto set = std::make_shared<RecsDefinition>();
        set->Name = table;
        set->SetName = table;
        set->KName = kname;
        set->OptName = optName;
        set->Rs = scratch.db->OpenRecordset(table, dao::dbOpenTable);
        return db->AttachSet(set);
    }
    RecsDefinition& Set(const std::string& h) { return *db->FindSet(h); }

    test::ScratchDatabase scratch;
    std::shared_ptr<DbDefinition> db = std::make_shared<DbDefinition>();
    dao::TableDefPtr libri;
    std::string handle;
    // The text expected when nothing is stored: a name and a width per column, in table order.
    // Text columns give their own size; a Long gives 11, enough for -2147483648, and an Integer 6,
    // enough for -32768.
    const std::string defaults = "UNK#11#TITOLO#80#ANNO#6#INV#12#";
};

// The steps add sources from weakest to strongest: column defaults, then the table's property,
// then the set's own text. Each addition must hide the one before. An empty handle gives an empty
// text, not an error.
TEST_F(DbObjPropertiesTest, MaskTextComesFromTheSetTheTableOrTheDefaults) {
    EXPECT_EQ(db->MaskFields(handle), defaults);
    SetDbProperty(libri, "MaskFields", "TITOLO#40#");
    EXPECT_EQ(db->MaskFields(handle), "TITOLO#40#");
    Set(handle).MFieldsProperty = "ANNO#4#";
    EXPECT_EQ(db->MaskFields(handle), "ANNO#4#");
    EXPECT_EQ(db->MaskFields(""), "");
}

TEST_F(DbObjPropertiesTest, MaskLetStoresTheNormalisedText) {
    // The mask names TITOLO alone. The other three columns are appended in table order with their
    // default widths, hidden and not editable, so MFIELDS ends up with four items.
    db->MaskFields(handle, "TITOLO/L=Titolo#40#");
    const std::string stored = GetDbProperty(scratch.db->TableDefs("LIBRI"), "MaskFields");
    EXPECT_EQ(stored, "TITOLO/L=Titolo#40#UNK/NOVISIBLE/NOEDITABLE#11#ANNO/NOVISIBLE/NOEDITABLE#6#"
                      "INV/NOVISIBLE/NOEDITABLE#12#");
    EXPECT_EQ(Set(handle).MFIELDS->Count(), 4);
    EXPECT_EQ(Set(handle).MFIELDS->Item(vb::Variant("TITOLO"))->FieldLabel, "Titolo");
}

TEST_F(DbObjPropertiesTest, BrokenMaskStoresNothing) {
    SetDbProperty(libri, "MaskFields", "TITOLO#40#");
    // Naming TITOLO twice raises the duplicate-key error 457. The earlier text must survive, so
    // the new one has to be parsed before it is stored.
    EXPECT_EQ(RaisedBy([&] { db->MaskFields(handle, "TITOLO#40#TITOLO#2#"); }).Number(), 457);
    EXPECT_EQ(GetDbProperty(libri, "MaskFields"), "TITOLO#40#");
}

TEST_F(DbObjPropertiesTest, TemporaryAndPermanentMasks) {
    SetDbProperty(libri, "MaskFields", "TITOLO#40#");
    // Without the third argument the mask, completed with the missing columns, stays on this set
    // and the table keeps its text.
    db->MFieldsSet(handle, "ANNO/L=Anno#4#");
    EXPECT_EQ(GetDbProperty(libri, "MaskFields"), "TITOLO#40#");
    EXPECT_EQ(db->MaskFields(handle),
              "ANNO/L=Anno#4#UNK/NOVISIBLE/NOEDITABLE#11#TITOLO/NOVISIBLE/NOEDITABLE#80#"
              "INV/NOVISIBLE/NOEDITABLE#12#");
    // A set opened again reads the stored mask.
    EXPECT_EQ(db->MaskFields(Open("LIBRI")), "TITOLO#40#");

    // With true the mask goes to the table and the set's temporary text is cleared; left in place,
    // it would hide the newly stored one.
    db->MFieldsSet(handle, "INV#12#", true);
    EXPECT_EQ(Set(handle).MFieldsProperty, "");
    EXPECT_EQ(db->MaskFields(handle).substr(0, 7), "INV#12#");
    // An empty temporary mask does not override anything, so reading still falls through to the
    // stored INV mask.
    db->MFieldsSet(handle, "");
    EXPECT_EQ(db->MaskFields(handle).substr(0, 7), "INV#12#");
}

TEST_F(DbObjPropertiesTest, SearchKeyListsAndTheListChain) {
    EXPECT_EQ(db->KFields(handle), "");
    EXPECT_EQ(db->ListFields(handle), defaults);
    SetDbProperty(libri, "ListFields", "TITOLO#30#");
    EXPECT_EQ(db->ListFields(handle), "TITOLO#30#");

    // KName may hold several names separated by a slash. The list written below lands on the
    // first, K_LIBRI; until then the set falls back to the list of LIBRI.
    const std::string overKeys = Open("LIBRI", "K_LIBRI/K_ALTRO");
    EXPECT_EQ(db->KFields(overKeys), "");
    EXPECT_EQ(db->ListFields(overKeys), "TITOLO#30#");
    db->KFields(overKeys, "VALUE#20#");
    EXPECT_EQ(GetDbProperty(scratch.db->TableDefs("K_LIBRI"), "ListFields"), "VALUE#20#");
    EXPECT_EQ(db->ListFields(overKeys), "VALUE#20#");

    // A set opened on the search-key table itself lists all its columns.
    const std::string keys = Open("K_LIBRI", "K_LIBRI");
    EXPECT_EQ(db->KFields(keys), "VALUE#50#UNKLNK#11#");

    Set(handle).LFieldsProperty = "ANNO#4#";
    EXPECT_EQ(db->ListFields(handle), "ANNO#4#");
}

TEST_F(DbObjPropertiesTest, NamedListLayouts) {
    const std::string named = Open("LIBRI", "", "BREVE");
    // The mask is parsed before the list is assigned. ANNO, listed with width 0, then gets length
    // 6, the width it has in the mask.
    db->MFieldInit(db->MaskFields(named), named, *Set(named).MFIELDS);
    std::string text = "TITOLO#20#ANNO#0#";
    db->ListFields(named, text);
    EXPECT_EQ(text, "TITOLO#20#ANNO#0#");
    // A set with an option name keeps its list on the database under that name and registers the
    // name in ListProperties. The ListFields property of LIBRI stays empty, as the last check
    // shows.
    EXPECT_EQ(GetDbProperty(scratch.db, "ListProperties"), "BREVE");
    EXPECT_EQ(db->ListProperty("BREVE"), "TITOLO#20#ANNO#0#");
    EXPECT_EQ(db->ListFields(named), "TITOLO#20#ANNO#0#");
    EXPECT_EQ(Set(named).LFIELDS->Item(vb::Variant("ANNO"))->FieldLen, 6);
    db->ListFieldsAssign(named, "TITOLO#10#");
    EXPECT_EQ(GetDbProperty(scratch.db, "ListProperties"), "BREVE");
    SetDbProperty(scratch.db, "ListProperties", "ALTRA");
    // A name that is missing from ListProperties is added after a tab. The previous assignment
    // found BREVE already there and did not repeat it.
    db->ListFieldsAssign(named, "TITOLO#10#");
    EXPECT_EQ(GetDbProperty(scratch.db, "ListProperties"), "ALTRA\tBREVE");
    EXPECT_EQ(GetDbProperty(libri, "ListFields"), "");
}

TEST_F(DbObjPropertiesTest, TemporaryListStaysWithTheSet) {
    db->MFieldInit(db->MaskFields(handle), handle, *Set(handle).MFIELDS);
    SetDbProperty(libri, "ListFields", "TITOLO#30#");
    // X is not a column of LIBRI, so it is dropped and one item remains. The kept text still says
    // ANNO#0#, with the width as given.
    db->LFieldsSet(handle, "X#3#ANNO#0#");
    EXPECT_EQ(Set(handle).LFieldsProperty, "ANNO#0#");
    EXPECT_EQ(Set(handle).LFIELDS->Count(), 1);
    EXPECT_EQ(GetDbProperty(libri, "ListFields"), "TITOLO#30#");
    EXPECT_EQ(db->ListFields(Open("LIBRI")), "TITOLO#30#");
    db->LFieldsSet(handle, "INV#5#", true);
    EXPECT_EQ(Set(handle).LFieldsProperty, "");
    EXPECT_EQ(GetDbProperty(libri, "ListFields"), "INV#5#");
}

TEST_F(DbObjPropertiesTest, ColumnKeysOfMaskAndList) {
    db->MFieldInit("TITOLO#40#", handle, *Set(handle).MFIELDS);
    std::string list = "TITOLO#40#";
    db->ListFields(handle, list);
    // Brackets and a table prefix are removed before the lookup. An unknown column gives an empty
    // name, and so does ANNO in the list, although the table has it.
    EXPECT_EQ(db->GetMFieldName(handle, "[TITOLO]"), "TITOLO");
    EXPECT_EQ(db->GetMFieldName(handle, "LIBRI.TITOLO"), "TITOLO");
    EXPECT_EQ(db->GetMFieldName(handle, "NESSUNO"), "");
    EXPECT_EQ(db->GetLFieldName(handle, "LIBRI.TITOLO"), "TITOLO");
    EXPECT_EQ(db->GetLFieldName(handle, "ANNO"), "");
    EXPECT_EQ(db->GetMFieldName("", "TITOLO"), "");
}

TEST_F(DbObjPropertiesTest, LinkedTablesOfTheSetsTable) {
    EXPECT_EQ(db->LinkedTables(handle), "");
    db->LinkedTables(handle, "POSSE/ISPOSSE,SELECT * FROM POSSE#");
    EXPECT_EQ(GetDbProperty(libri, "LinkedTables"), "POSSE/ISPOSSE,SELECT * FROM POSSE#");
    EXPECT_EQ(db->LinkedTables(handle), "POSSE/ISPOSSE,SELECT * FROM POSSE#");
    EXPECT_EQ(Set(handle).LTABLES->Count(), 1);
    EXPECT_EQ(db->LinkedTables(""), "");
}

TEST_F(DbObjPropertiesTest, MaxLevel) {
    // With no MaxLevel stored the call raises a type mismatch, error 13, instead of returning 0.
    // An empty handle does return 0.
    EXPECT_EQ(RaisedBy([&] { db->MaxLevel(handle); }).Number(), 13);
    SetDbProperty(libri, "MaxLevel", "3");
    EXPECT_EQ(db->MaxLevel(handle), 3);
    EXPECT_EQ(db->MaxLevel(""), 0);
}

TEST_F(DbObjPropertiesTest, DefaultsAndFormatsLookUpTables) {
    MaskCollection& mask = *Set(handle).MFIELDS;
    db->MFieldInit("INV/D=$$PARAMETRI.PREFISSO/USETABLE#6#TITOLO/D=$$NESSUNA.TABELLA#40#"
                   "ANNO/FORMAT=[PARAMETRI.CODICE]99,[]9#4#",
                   handle, mask);
    // PREFISSO is read from PARAMETRI, giving BI. The format then holds BI and four nines, which
    // together fill the width of 6.
    EXPECT_EQ(mask.Item(vb::Variant("INV"))->Default(), "BI");
    EXPECT_EQ(mask.Item(vb::Variant("INV"))->MaskFormat, "BI#??9999");
    // A default that names a missing table becomes empty and must leave no error behind, unlike a
    // format doing the same below.
    EXPECT_EQ(mask.Item(vb::Variant("TITOLO"))->Default(), "");
    EXPECT_EQ(vb::Err().Number(), 0);
    EXPECT_EQ(ErrState().SavedNumber, 0);
    // The bracketed lookup becomes X1 and the empty brackets vanish: X1, then 99, then the comma,
    // then 9.
    EXPECT_EQ(mask.Item(vb::Variant("ANNO"))->MaskFormat, "#X199,9");
    // A format that names a table the database lacks is a broken definition.
    EXPECT_EQ(
        RaisedBy([&] { db->MFieldInit("ANNO/FORMAT=[NESSUNA.X]9#4#", handle, mask); }).Number(),
        3078);
    EXPECT_EQ(db->OneValue("PARAMETRI", "CODICE", "", "").ToString(), "X1");
    // Naming a key field with an empty key value gives Empty, whereas leaving both blank returned
    // the value of the row.
    EXPECT_TRUE(db->OneValue("PARAMETRI", "CODICE", "CODICE", "").IsEmpty());
}

} // namespace
} // namespace kora
