// The DAO access helpers and the field value routines.

#include "DbTestSupport.h"

#include "common/DatabaseLog.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/TableChanges.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

// Gives each test a new database file with an empty table T, whose auto-numbered UNK is the
// primary key and whose CODICE has an index that is not unique. Rows are added by the tests
// themselves, since several depend on the exact numbers UNK receives.
class DbHelpersTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        m_db = dao::engine().CreateDatabase(m_dir.file("H.MDB"));
        dao::TableDefPtr t = m_db->CreateTableDef("T");
        dao::FieldPtr unk = t->CreateField("UNK", dao::dbLong);
        // The auto-increment attribute is set before the field is appended, while the definition
        // is still being built.
        unk->SetAttributes(dao::dbAutoIncrField);
        t->Fields().Append(unk);
        t->Fields().Append(t->CreateField("CODICE", dao::dbText, 10));
        t->Fields().Append(t->CreateField("N", dao::dbLong));
        t->Fields().Append(t->CreateField("FLAG", dao::dbBoolean));
        dao::IndexPtr primary = t->CreateIndex("PRIMARY");
        primary->Fields().Append(primary->CreateField("UNK"));
        primary->SetPrimary(true);
        primary->SetUnique(true);
        t->Indexes().Append(primary);
        dao::IndexPtr codice = t->CreateIndex("CODICE");
        codice->Fields().Append(codice->CreateField("CODICE"));
        t->Indexes().Append(codice);
        m_db->TableDefs().Append(t);
    }
    void TearDown() override {
        // The database is closed before the base class tears down and before the directory holding
        // its file goes away.
        CloseDb(m_db);
        DefinitionTest::TearDown();
    }
    // UNK is not assigned: the engine numbers the rows, so the first three calls on a new table
    // give 1, 2 and 3.
    void Add(const std::string& codice, int n, bool flag) {
        dao::RecordsetPtr rs = m_db->OpenRecordset("T", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("CODICE", vb::Variant(codice));
        rs->SetValue("N", vb::Variant(n));
        rs->SetValue("FLAG", vb::Variant(flag));
        rs->Update();
        rs->Close();
    }
    // Declared before m_db so that it is destroyed after it; the database file lies inside this
    // directory.
    ScratchDir m_dir;
    dao::DatabasePtr m_db;
};

TEST_F(DbHelpersTest, EmptinessAndCountOfEachKindOfSet) {
    // The kinds count differently: a DAO dynaset or snapshot reports the records visited so far, a
    // table the stored total. RsCount must give the same answer for all three.
    for (int kind : {dao::dbOpenTable, dao::dbOpenDynaset, dao::dbOpenSnapshot}) {
        dao::RecordsetPtr rs = Open_Recordset(m_db, "T", static_cast<std::int16_t>(kind));
        EXPECT_TRUE(RsIsEmpty(rs)) << kind;
        EXPECT_EQ(RsCount(rs), 0) << kind;
        CloseRs(rs);
    }
    Add("A", 1, true);
    Add("B", 2, false);
    for (int kind : {dao::dbOpenTable, dao::dbOpenDynaset, dao::dbOpenSnapshot}) {
        dao::RecordsetPtr rs = Open_Recordset(m_db, "T", static_cast<std::int16_t>(kind));
        EXPECT_FALSE(RsIsEmpty(rs)) << kind;
        EXPECT_EQ(RsCount(rs), 2) << kind;
        CloseRs(rs);
    }
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

struct LiteralCase {
    const char* text;
    int type;
    const char* literal;
};

TEST(DbFieldValuesTest, SqlLiteralsInTheJetDialect) {
    // Dates are read day first and written month first, so 05/03/2004 becomes #3-5-2004#. Failed
    // conversions differ by type: a text that is not a date gives NULL, while one that is not a
    // number gives an empty literal. A decimal comma counts as not a number.
    const LiteralCase cases[] = {
        {"D'Annunzio", dao::dbText, "'D''Annunzio'"},
        // Two or three apostrophes in a row are kept, each doubled.
        {"D''Annunzio", dao::dbText, "'D''''Annunzio'"},
        {"a'''b", dao::dbText, "'a''''''b'"},
        {"''", dao::dbText, "''''''"},
        {"", dao::dbText, "NULL"},
        {"05/03/2004", dao::dbDate, "#3-5-2004#"},
        {"", dao::dbDate, "NULL"},
        {"non una data", dao::dbDate, "NULL"},
        {"12", dao::dbLong, "12"},
        {"", dao::dbLong, "NULL"},
        {"-1.5E3", dao::dbDouble, "-1.5E3"},
        {" 7 ", dao::dbInteger, "7"},
        // What is not a number never reaches the statement as SQL.
        {"1 OR 1=1", dao::dbLong, ""},
        {"0); DELETE FROM T", dao::dbDouble, ""},
        {"12,5", dao::dbCurrency, ""},
        {"True", dao::dbBoolean, "True"},
        {"note' OR 'a'='a", dao::dbMemo, "'note'' OR ''a''=''a'"},
    };
    for (const LiteralCase& c : cases)
        EXPECT_EQ(SqlLiteral(c.text, c.type), c.literal) << c.text;
}

TEST(DbFieldValuesTest, ComparisonAndSeekValues) {
    // Key values lose their trailing spaces, and a text of blanks alone becomes Null instead of an
    // empty string.
    EXPECT_TRUE(TextToKeyValue("   ", dao::dbText).IsNull());
    EXPECT_EQ(TextToKeyValue("ROMA  ", dao::dbText).ToString(), "ROMA");
    // 31 February has the shape of a date but does not exist, so it gives Null. Numbers are more
    // lenient here than in SqlLiteral: the leading digits count, 12abc giving 12 and abc giving 0.
    EXPECT_TRUE(TextToValue("31/02/2004", dao::dbDate).IsNull());
    EXPECT_EQ(TextToValue("12abc", dao::dbLong).ToDouble(), 12);
    EXPECT_EQ(TextToValue("abc", dao::dbLong).ToDouble(), 0);
}

TEST(DbFieldValuesTest, LockErrorsAreTheEnginesElevenCodes) {
    for (int n : {3046, 3186, 3187, 3188, 3189, 3211, 3212, 3218, 3260, 3261, 3262})
        EXPECT_TRUE(IsLockError(n)) << n;
    // Error 3022, a duplicate key, also makes a write fail, but it must not be taken for a lock.
    for (int n : {3022, 32006, 0, 326})
        EXPECT_FALSE(IsLockError(n)) << n;
}

} // namespace

TEST_F(DbHelpersTest, FieldValuesNeverMeetNull) {
    dao::RecordsetPtr rs = m_db->OpenRecordset("T", dao::dbOpenTable);
    // A row saved with no values assigned leaves CODICE and N Null. The helpers must turn those
    // into an empty string and 0.
    rs->AddNew();
    rs->Update();
    rs->MoveFirst();
    EXPECT_EQ(RsFieldValue(rs, "N").ToDouble(), 0);
    EXPECT_EQ(RsFieldValue(rs, "CODICE").ToString(), "");
    // A field that does not exist reads as Empty without an error, yet IsEmptyFieldValue answers
    // false for it: it reports on fields the set really has.
    EXPECT_TRUE(RsFieldValue(rs, "MANCA").IsEmpty());
    EXPECT_TRUE(IsEmptyFieldValue(rs, "N"));
    EXPECT_FALSE(IsEmptyFieldValue(rs, "MANCA"));
    EXPECT_EQ(FieldPadded(rs->Fields("CODICE")).ToString(), std::string(10, ' '));

    rs->Edit();
    // Eleven characters go into a field of ten. The value is cut to 1234567890 instead of making
    // the update fail.
    SetFieldValue(rs->Fields("CODICE"), vb::Variant("12345678901"));
    SetFieldValue(rs->Fields("N"), vb::Variant("42"));
    // A text that cannot become a Boolean throws, but the edit stays open, so CODICE and N are
    // still saved by the Update that follows.
    EXPECT_THROW(SetFieldValue(rs->Fields("FLAG"), vb::Variant("forse")), vb::Error);
    SetFieldValue(rs->Fields("UNK"), vb::Variant("")); // auto-increment: left alone
    rs->Update();
    ErrClear(true);
    rs->MoveFirst();
    EXPECT_EQ(RsFieldValue(rs, "CODICE").ToString(), "1234567890");
    // An explicit length replaces the field size and also cuts, so 1234567890 with length 2 gives
    // 12.
    EXPECT_EQ(FieldPadded(rs->Fields("CODICE"), 2).ToString(), "12");
    EXPECT_EQ(RsFieldValue(rs, "N").ToDouble(), 42);
    rs->Edit();
    SetFieldValue(rs->Fields("CODICE"), vb::Variant::Null());
    rs->Update();
    rs->MoveFirst();
    // Read directly from the recordset, because RsFieldValue would show an empty string and hide
    // whether Null was really stored.
    EXPECT_TRUE(rs->Value("CODICE").IsNull());
    rs->Close();
}

TEST_F(DbHelpersTest, IndexByFieldsComparesAsFarAsBothGo) {
    dao::TableDefPtr t = m_db->TableDefs("T");
    dao::IndexPtr both = t->CreateIndex("CODN");
    both->Fields().Append(both->CreateField("CODICE"));
    both->Fields().Append(both->CreateField("N"));
    both->SetUnique(true);
    t->Indexes().Append(both);
    // Fields are compared from the first one as far as the shorter list goes, so the index on
    // CODICE alone matches CODICE,N. With true it no longer qualifies and CODN, unique and
    // covering both fields, is found. N by itself finds nothing, as it comes second in CODN.
    EXPECT_EQ(IndexByFields(t, "CODICE,N"), "CODICE");
    EXPECT_EQ(IndexByFields(t, "CODICE,N", true), "CODN");
    EXPECT_EQ(IndexByFields(t, "N"), "");
}

TEST_F(DbHelpersTest, RebuildKeepsRowsNumbersIndexesAndDefinitions) {
    Add("A", 1, true);
    Add("B", 2, false);
    Add("C", 3, true);
    {
        dao::RecordsetPtr rs = m_db->OpenRecordset("T", dao::dbOpenTable);
        rs->MoveFirst();
        rs->Delete(); // UNK 1 goes: the others must keep 2 and 3
        rs->Close();
    }
    dao::TableDefPtr stored = m_db->TableDefs("T");
    SetDbProperty(stored, "MaskFields", "CODICE/L=Codice#10#");
    stored->Fields("N")->SetRequired(true);

    // This definition is never appended to the database; it describes the wanted columns. It
    // carries no indexes and no MaskFields, so those found after the rebuild must come from the
    // stored table.
    dao::TableDefPtr wanted = dao::TableDef::Create("T");
    for (const dao::FieldPtr& f : stored->Fields()) {
        dao::FieldPtr copy = wanted->CreateField(f->Name(), f->Type(), f->Size());
        // Copying comes before the changes below, so that the new size, type and attributes are
        // not overwritten by the old ones.
        CopyFieldDef(copy, f);
        if (f->Name() == "CODICE") copy->SetSize(20);
        if (f->Name() == "FLAG") {
            copy->SetType(dao::dbText);
            copy->SetSize(1);
            // The attributes copied from the Boolean column do not suit a text column, so they are
            // replaced along with type and size.
            copy->SetAttributes(dao::dbVariableField);
        }
        wanted->Fields().Append(copy);
    }
    Mod_Fields(m_db, wanted);

    // The table is looked up again by name, since the earlier definition was obtained before the
    // rebuild.
    dao::TableDefPtr t = m_db->TableDefs("T");
    EXPECT_EQ(t->Fields("CODICE")->Size(), 20);
    EXPECT_TRUE(t->Fields("N")->Required());
    EXPECT_TRUE(t->Fields("UNK")->Attributes() & dao::dbAutoIncrField);
    EXPECT_TRUE(t->Indexes().Find("CODICE"));
    EXPECT_TRUE(t->Indexes("PRIMARY")->Primary());
    EXPECT_EQ(GetDbProperty(t, "MaskFields"), "CODICE/L=Codice#10#");
    dao::RecordsetPtr rs = m_db->OpenRecordset("T", dao::dbOpenTable);
    // The primary index puts the rows in UNK order, which the comparison of the whole list relies
    // on.
    rs->SetIndex("PRIMARY");
    std::vector<std::string> rows;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        rows.push_back(rs->Value("UNK").ToString() + rs->Value("CODICE").ToString() +
                       rs->Value("FLAG").ToString());
    rs->Close();
    // 2BN reads as UNK 2, CODICE B and FLAG false turned into N; 3CS has true turned into S. The
    // numbers 2 and 3 show that the copy did not renumber the rows.
    EXPECT_EQ(rows, (std::vector<std::string>{"2BN", "3CS"}));
    // New rows still number on from the highest.
    rs = m_db->OpenRecordset("T", dao::dbOpenTable);
    rs->AddNew();
    rs->SetValue("CODICE", vb::Variant("D"));
    rs->SetValue("N", vb::Variant(4));
    rs->Update();
    // Under the primary index the last record is the one with the highest UNK, here the new row: 3
    // was the highest, so it gets 4.
    rs->SetIndex("PRIMARY");
    rs->MoveLast();
    EXPECT_EQ(rs->Value("UNK").ToLong(), 4);
    rs->Close();
}

TEST_F(DbHelpersTest, RebuildThatCannotCopyTheRowsLeavesTheTableAsItWas) {
    Add("ABC", 1, true);
    dao::TableDefPtr stored = m_db->TableDefs("T");
    dao::TableDefPtr wanted = dao::TableDef::Create("T");
    for (const dao::FieldPtr& f : stored->Fields()) {
        // CODICE becomes a number: "ABC" does not convert.
        dao::FieldPtr copy =
            wanted->CreateField(f->Name(), f->Name() == "CODICE" ? dao::dbLong : f->Type(),
                                f->Name() == "CODICE" ? 0 : f->Size());
        wanted->Fields().Append(copy);
    }
    // The failure has to reach the caller as an exception and also leave its explanation in
    // ErrState. That description is in capitals, so the expected words are converted the same way
    // before the search.
    EXPECT_THROW(Mod_Fields(m_db, wanted), vb::Error);
    EXPECT_NE(ErrState().Description.find(vb::UCase(vb::Ansi("non è stata modificata"))),
              std::string::npos)
        << ErrState().Description;
    ErrClear(true);
    dao::TableDefPtr t = m_db->TableDefs("T");
    // Both the column type and the row are checked, since a half-finished rebuild could bring back
    // one without the other.
    EXPECT_EQ(t->Fields("CODICE")->Type(), dao::dbText);
    dao::RecordsetPtr rs = m_db->OpenRecordset("T", dao::dbOpenTable);
    rs->MoveFirst();
    EXPECT_EQ(rs->Value("CODICE").ToString(), "ABC");
    rs->Close();
}

TEST_F(DbHelpersTest, CopyIndexesIntoAMissingTableNamesIt) {
    try {
        CopyIndexes(m_db, m_db, "T", "TITOLI");
        // Reached when CopyIndexes does not throw, which would otherwise let the test pass without
        // checking the error.
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 32000);
        EXPECT_EQ(e.Description(), "TITOLI not exists!");
    }
}

} // namespace kora::test

namespace kora::test {

// The move helpers return true when the current record stays the same and false when it changes.
// On the last record, B, moving next gives true and stays on B; moving first gives false and goes
// to A; moving first again gives true.
TEST_F(DbHelpersTest, MovesNeverLeaveTheSetWithoutACurrentRecord) {
    Add("A", 1, true);
    Add("B", 2, false);
    dao::RecordsetPtr rs = Open_Recordset(m_db, "T", dao::dbOpenDynaset);
    rs->MoveLast();
    EXPECT_TRUE(RsMoveNext(rs));
    EXPECT_EQ(rs->Value("CODICE").ToString(), "B");
    EXPECT_FALSE(RsMoveFirst(rs));
    EXPECT_EQ(rs->Value("CODICE").ToString(), "A");
    EXPECT_TRUE(RsMoveFirst(rs));
    EXPECT_TRUE(RsMovePrevious(rs));
    EXPECT_EQ(rs->Value("CODICE").ToString(), "A");
    EXPECT_FALSE(RsMoveLast(rs));
    EXPECT_EQ(rs->Value("CODICE").ToString(), "B");
    vb::Variant foreign = vb::Variant(std::string("no"));
    // A value that is no bookmark of this set is refused: it is reset to Null through the pointer,
    // the result is true and the position stays on B.
    EXPECT_TRUE(RsSetBookmark(rs, &foreign));
    EXPECT_TRUE(foreign.IsNull());
    EXPECT_EQ(rs->Value("CODICE").ToString(), "B");
    CloseRs(rs);
    // CloseRs also clears the caller's pointer, so closing a second time is harmless and returns
    // 0.
    EXPECT_FALSE(rs);
    EXPECT_EQ(CloseRs(rs), 0);
}

TEST_F(DbHelpersTest, StructureCopyDropsAnOwnerPrefix) {
    SetDbProperty(m_db->TableDefs("T"), "MaskFields", "CODICE#10#");
    // The name is held in a variable because CopyTableStruct writes back the one it used, without
    // the owner prefix.
    std::string target = "DBO.TITOLI";
    CopyTableStruct(m_db, m_db, "T", target, -1);
    EXPECT_EQ(target, "TITOLI");
    dao::TableDefPtr copy = m_db->TableDefs("TITOLI");
    EXPECT_EQ(copy->Fields("CODICE")->Size(), 10);
    EXPECT_TRUE(copy->Indexes().Find("CODICE"));
    EXPECT_EQ(GetDbProperty(copy, "MaskFields"), "CODICE#10#");
    // The row is added after the structure was copied, so the one found in TITOLI can have come
    // through CopyRecords alone.
    Add("A", 1, true);
    EXPECT_FALSE(CopyRecords(m_db, m_db, "T", "TITOLI"));
    dao::RecordsetPtr rs = m_db->OpenRecordset("TITOLI", dao::dbOpenDynaset);
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->Close();
}

} // namespace kora::test
