// Table sets, dynasets and snapshots: moving, seeking, finding, bookmarks,
// clones and the edit buffer.

#include <gtest/gtest.h>

#include "DaoTestSupport.h"

#include "platform/dao/Connection.h"

#include <sqlite3.h>

using kora::test::ErrorOf;

namespace {

// Six titles in a fixed insertion order, with a compound index and a descending one, serve all the
// tests below. The order matters as much as the values: positions, bookmarks and counters are
// checked against it, the counters running from 1 to 6. Titles walks a set from its first record
// and so shows its order in one comparison.
class Books : public ::testing::Test {
protected:
    void SetUp() override {
        ws = dao::engine().CreateWorkspace(
            "books" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), "admin", "");
        db = ws->CreateDatabase(dir.file("books.mdb"));
        kora::test::MakeTable(db, "TITOLI",
                              {{"TITOLO", dao::dbText, 40},
                               {"AUTORE", dao::dbText, 20},
                               {"ANNO", dao::dbInteger, 0},
                               {"DATA", dao::dbDate, 0}});
        // Author first, then year, so the two CALVINO rows have a defined order and a seek may
        // give the author alone.
        kora::test::AddIndex(db, "TITOLI", "AUTORE", "AUTORE;ANNO");
        // The minus sign makes the column descending, as the walk from 1980 down to 1827 shows.
        kora::test::AddIndex(db, "TITOLI", "ANNODESC", "-ANNO");
        auto rs = db->OpenRecordset("TITOLI", dao::dbOpenTable);
        struct Row {
            const char* title;
            const char* author;
            int year;
        } rows[] = {{"Il nome della rosa", "ECO", 1980},     {"Se una notte", "CALVINO", 1979},
                    {"Il barone rampante", "CALVINO", 1957}, {"La coscienza", "SVEVO", 1923},
                    {"Senza autore", nullptr, 1900},         {"I promessi sposi", "MANZONI", 1827}};
        for (const auto& row : rows) {
            rs->AddNew();
            rs->SetValue("TITOLO", row.title);
            // One author is Null, to fix where Null falls in the index and how Seek finds it.
            rs->SetValue("AUTORE", row.author ? vb::Variant(row.author) : vb::Variant::Null());
            rs->SetValue("ANNO", row.year);
            rs->Update();
        }
        rs->Close();
    }
    void TearDown() override { ws->Close(); }

    // Moves the set it is given and leaves it at Eof, so the caller must reposition before reading
    // a field.
    std::vector<std::string> Titles(const dao::RecordsetPtr& rs) {
        std::vector<std::string> titles;
        // On an empty set MoveFirst raises an error, so the function returns before moving.
        if (rs->Bof() && rs->Eof()) return titles;
        rs->MoveFirst();
        while (!rs->Eof()) {
            titles.push_back(rs->Value("TITOLO").ToString());
            rs->MoveNext();
        }
        return titles;
    }

    kora::test::ScratchDir dir;
    dao::WorkspacePtr ws;
    dao::DatabasePtr db;
};

TEST_F(Books, TableSetFollowsTheCurrentIndexBothWays) {
    auto rs = db->OpenRecordset("TITOLI", dao::dbOpenTable);
    EXPECT_EQ(Titles(rs).front(), "Il nome della rosa"); // no index: insertion order
    rs->SetIndex("AUTORE");
    // Null comes first, then the authors in order; within CALVINO the 1957 title precedes the 1979
    // one because the year is the second index column.
    std::vector<std::string> expected = {"Senza autore",     "Il barone rampante",
                                         "Se una notte",     "Il nome della rosa",
                                         "I promessi sposi", "La coscienza"};
    EXPECT_EQ(Titles(rs), expected);
    rs->MoveLast();
    std::vector<std::string> backward;
    while (!rs->Bof()) {
        backward.push_back(rs->Value("TITOLO").ToString());
        rs->MovePrevious();
    }
    // Walking back from the last record must give the exact mirror, including the Null entry and
    // the pair with equal authors.
    EXPECT_EQ(backward, std::vector<std::string>(expected.rbegin(), expected.rend()));
    rs->SetIndex("ANNODESC");
    EXPECT_EQ(Titles(rs).front(), "Il nome della rosa");
    EXPECT_EQ(Titles(rs).back(), "I promessi sposi");
}

TEST_F(Books, SeekOperatorsOnAPrefixIgnoringCase) {
    // A key may cover just the first index column, and then the operator applies to the whole
    // group of equal entries. Greater than CALVINO skips both its rows and lands on ECO, while
    // less than ECO lands on the nearest entry before it, CALVINO 1979.
    struct Case {
        const char* op;
        std::vector<vb::Variant> keys;
        bool found;
        const char* title;
    } cases[] = {
        {"=", {"calvino"}, true, "Il barone rampante"},
        {"=", {"CALVINO", 1979}, true, "Se una notte"},
        {"=", {"CALVINO", 1980}, false, nullptr},
        {">=", {"CALVINO", 1960}, true, "Se una notte"},
        {">", {"CALVINO"}, true, "Il nome della rosa"},
        {"<", {"ECO"}, true, "Se una notte"},
        {"<=", {"ECO"}, true, "Il nome della rosa"},
        {"<", {"CALVINO"}, true, "Senza autore"},
        {">", {"SVEVO"}, false, nullptr},
        {"=", {vb::Variant::Null()}, true, "Senza autore"},
        {"=", {"éco"}, false, nullptr}, // accents count
    };
    auto rs = db->OpenRecordset("TITOLI", dao::dbOpenTable);
    rs->SetIndex("AUTORE");
    for (const auto& c : cases) {
        // A failed Seek leaves no current record, so each case starts again from a valid one.
        rs->MoveFirst();
        std::vector<vb::Variant> keys = c.keys;
        // Text keys are converted to 1252, so the accented key is a real é that must differ from
        // the plain letter in ECO.
        for (auto& key : keys) {
            if (key.IsString()) key = vb::Variant(vb::Ansi(key.ToString()));
        }
        rs->Seek(c.op, keys);
        EXPECT_EQ(rs->NoMatch(), !c.found)
            << c.op << " " << (keys[0].IsNull() ? "Null" : keys[0].ToString());
        if (c.found) {
            EXPECT_EQ(rs->Value("TITOLO").ToString(), c.title) << c.op;
        } else {
            EXPECT_EQ(ErrorOf([&] { rs->Value("TITOLO"); }), 3021)
                << "no current record after a failed Seek";
        }
    }
}

TEST_F(Books, SeekNeedsATableSetWithAnIndex) {
    auto table = db->OpenRecordset("TITOLI", dao::dbOpenTable);
    // The set is of the right type here but has no current index, and the error is the same as for
    // a dynaset, which cannot seek at all.
    EXPECT_EQ(ErrorOf([&] { table->Seek("=", {1}); }), 3251);
    EXPECT_EQ(ErrorOf([&] { table->SetIndex("NOPE"); }), 3015);
    auto dynaset = db->OpenRecordset("TITOLI", dao::dbOpenDynaset);
    EXPECT_EQ(ErrorOf([&] { dynaset->Seek("=", {1}); }), 3251);
    EXPECT_EQ(ErrorOf([&] { table->FindFirst("ANNO=1980"); }), 3251);
}

TEST_F(Books, MovesPastTheEndsAndEmptySets) {
    // An empty set is at both ends at once, and even MoveFirst is an error there.
    auto rs = db->OpenRecordset("SELECT * FROM TITOLI WHERE ANNO > 3000", dao::dbOpenDynaset);
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(ErrorOf([&] { rs->MoveFirst(); }), 3021);
    EXPECT_EQ(ErrorOf([&] { rs->Value("TITOLO"); }), 3021);
    for (int type : {dao::dbOpenTable, dao::dbOpenDynaset, dao::dbOpenSnapshot}) {
        auto all = db->OpenRecordset("TITOLI", type);
        EXPECT_EQ(all->RecordCount(), 6) << type;
        all->MoveLast();
        // The first step past the last record is allowed and sets Eof; a second one from there is
        // the error. MovePrevious from Eof returns to the last record.
        all->MoveNext();
        EXPECT_TRUE(all->Eof()) << type;
        EXPECT_EQ(ErrorOf([&] { all->MoveNext(); }), 3021) << type;
        all->MovePrevious();
        EXPECT_EQ(all->Value("TITOLO").ToString(), "I promessi sposi") << type;
        all->MoveFirst();
        all->Move(2);
        EXPECT_EQ(all->Value("TITOLO").ToString(), "Il barone rampante") << type;
        // From the third record, five steps back run over the beginning. The set stops at Bof
        // without an error.
        all->Move(-5);
        EXPECT_TRUE(all->Bof()) << type;
    }
}

TEST_F(Books, FindKeepsThePositionWhenNothingMatches) {
    for (int type : {dao::dbOpenDynaset, dao::dbOpenSnapshot}) {
        auto rs = db->OpenRecordset("SELECT * FROM TITOLI ORDER BY TITOLO", type);
        rs->FindFirst("AUTORE='calvino'");
        ASSERT_FALSE(rs->NoMatch());
        EXPECT_EQ(rs->Value("TITOLO").ToString(), "Il barone rampante");
        rs->FindNext("AUTORE='CALVINO'");
        EXPECT_EQ(rs->Value("TITOLO").ToString(), "Se una notte");
        rs->FindNext("AUTORE='CALVINO'");
        // A Find without a match keeps the record it stood on, whereas a failed Seek loses it.
        EXPECT_TRUE(rs->NoMatch());
        EXPECT_EQ(rs->Value("TITOLO").ToString(), "Se una notte");
        // Searches backwards from the end and meets Senza autore of 1900; FindPrevious then
        // continues from there to La coscienza of 1923.
        rs->FindLast("ANNO < 1960");
        EXPECT_EQ(rs->Value("TITOLO").ToString(), "Senza autore");
        rs->FindPrevious("ANNO < 1960");
        EXPECT_EQ(rs->Value("TITOLO").ToString(), "La coscienza");
        rs->FindFirst("UNK=4");
        EXPECT_EQ(rs->Value("AUTORE").ToString(), "SVEVO");
        rs->FindFirst("TITOLO LIKE 'il*'");
        EXPECT_EQ(rs->Value("TITOLO").ToString(), "Il barone rampante");
    }
}

TEST_F(Books, BookmarksBelongToTheSetAndItsClones) {
    auto rs = db->OpenRecordset("TITOLI", dao::dbOpenDynaset);
    // A new set stands on its first record, so three steps reach the fourth row, La coscienza.
    rs->Move(3);
    vb::Variant mark = rs->Bookmark();
    auto clone = rs->Clone();
    EXPECT_EQ(ErrorOf([&] { clone->Value("TITOLO"); }), 3021); // no current record until moved
    clone->SetBookmark(mark);
    EXPECT_EQ(clone->Value("TITOLO").ToString(), "La coscienza");
    auto bytes = mark.ToBytes();
    rs->MoveFirst();
    // Programs may hold a bookmark in a String, so the same bytes must be accepted when they
    // arrive as text, with their length taken from the range and not from a terminating zero.
    rs->SetBookmark(vb::Variant(std::string(bytes.begin(), bytes.end()))); // kept in a String
    EXPECT_EQ(rs->Value("TITOLO").ToString(), "La coscienza");
    clone->MoveFirst();
    EXPECT_EQ(rs->Value("TITOLO").ToString(), "La coscienza"); // own position
    auto other = db->OpenRecordset("TITOLI", dao::dbOpenDynaset);
    // A set opened separately refuses the bookmark even though it shows the same table. The
    // refusal must also leave its position unchanged, as the read below confirms.
    EXPECT_EQ(ErrorOf([&] { other->SetBookmark(mark); }), 3159);
    EXPECT_EQ(ErrorOf([&] { other->SetBookmark(vb::Variant("junk")); }), 3159);
    EXPECT_EQ(other->Value("TITOLO").ToString(), "Il nome della rosa"); // unchanged

    auto table = db->OpenRecordset("TITOLI", dao::dbOpenTable);
    table->SetIndex("AUTORE");
    table->Seek("=", {"SVEVO"});
    vb::Variant tableMark = table->Bookmark();
    table->MoveFirst();
    table->SetBookmark(tableMark);
    EXPECT_EQ(table->Value("TITOLO").ToString(), "La coscienza");
    // SVEVO is the last author in the index, so the next step is Eof. In insertion order two more
    // rows would follow.
    table->MoveNext(); // navigation goes on from the bookmark in index order
    EXPECT_TRUE(table->Eof());
}

TEST_F(Books, EditBufferAddNewAndLastModified) {
    for (int type : {dao::dbOpenTable, dao::dbOpenDynaset}) {
        auto rs = db->OpenRecordset("TITOLI", type);
        rs->MoveFirst();
        rs->Edit();
        rs->SetValue("ANNO", 1981);
        EXPECT_EQ(rs->EditMode(), dao::dbEditInProgress);
        EXPECT_EQ(rs->Value("ANNO").ToLong(), 1981);
        rs->CancelUpdate();
        EXPECT_EQ(rs->Value("ANNO").ToLong(), 1980);
        rs->Edit();
        rs->SetValue("ANNO", 1981);
        // Moving away without Update discards the edit silently; the stored year is still 1980 on
        // return.
        rs->MoveNext(); // moving drops the buffer
        rs->MoveFirst();
        EXPECT_EQ(rs->Value("ANNO").ToLong(), 1980);

        rs->AddNew();
        EXPECT_EQ(rs->EditMode(), dao::dbEditAdd);
        // Kept to compare with the saved record: the counter is assigned at AddNew, so a program
        // can use it before Update.
        const vb::Variant counter = rs->Value("UNK");
        ASSERT_FALSE(counter.IsNull()) << "the counter is there at AddNew";
        rs->SetValue("TITOLO", "Nuovo");
        rs->Update();
        EXPECT_EQ(rs->Value("TITOLO").ToString(), "Il nome della rosa")
            << "AddNew keeps the current record";
        // Update after AddNew goes back to the former record, so LastModified is the way to reach
        // the new one.
        rs->SetBookmark(rs->LastModified());
        EXPECT_EQ(rs->Value("TITOLO").ToString(), "Nuovo");
        EXPECT_GT(rs->Value("UNK").ToLong(), 6);
        EXPECT_EQ(rs->Value("UNK").ToLong(), counter.ToLong())
            << "Update saves the value AddNew gave";
        // No edit is open here, yet the error concerns the counter column itself and not the
        // absent buffer.
        EXPECT_EQ(ErrorOf([&] { rs->SetValue("UNK", 99); }), 3164);
        // The set stays on the deleted record, where reading is an error. The deletion also brings
        // the table back to six rows for the next pass.
        rs->Delete();
        EXPECT_EQ(ErrorOf([&] { rs->Value("TITOLO"); }), 3167);
        EXPECT_EQ(ErrorOf([&] { rs->Update(); }), 3020);
    }
    auto dynaset = db->OpenRecordset("TITOLI", dao::dbOpenDynaset);
    dynaset->AddNew();
    dynaset->SetValue("TITOLO", "In coda");
    dynaset->Update();
    dynaset->MoveLast();
    EXPECT_EQ(dynaset->Value("TITOLO").ToString(), "In coda")
        << "rows added join the end of the set";
    auto snapshot = db->OpenRecordset("TITOLI", dao::dbOpenSnapshot);
    EXPECT_FALSE(snapshot->Updatable());
    EXPECT_EQ(ErrorOf([&] { snapshot->Edit(); }), 3027);
}

// An edit writes the columns whose values it changed and no other, so a
// record stored again as it was rewrites none of its indexes.
TEST_F(Books, AnUpdateWritesOnlyTheColumnsItChanged) {
    if (db->Conn().Server()) GTEST_SKIP() << "a server's table writes through its own rows";
    sqlite3* raw = db->Conn().Handle();
    // An UPDATE OF trigger in SQLite fires when the statement names the column, even if the value
    // stays the same. WRITTEN therefore logs which columns the layer put into its UPDATE, not
    // which values ended up different.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE WRITTEN(COL TEXT);"
                           "CREATE TRIGGER W1 AFTER UPDATE OF TITOLO ON TITOLI BEGIN "
                           "INSERT INTO WRITTEN VALUES('TITOLO'); END;"
                           "CREATE TRIGGER W2 AFTER UPDATE OF AUTORE ON TITOLI BEGIN "
                           "INSERT INTO WRITTEN VALUES('AUTORE'); END;"
                           "CREATE TRIGGER W3 AFTER UPDATE OF ANNO ON TITOLI BEGIN "
                           "INSERT INTO WRITTEN VALUES('ANNO'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Returns the logged columns in the order written, each followed by a semicolon, and empties
    // the log so the next call covers just what came after.
    auto written = [&] {
        std::string columns;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT COL FROM WRITTEN ORDER BY rowid", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + ";";
        sqlite3_finalize(st);
        sqlite3_exec(raw, "DELETE FROM WRITTEN", nullptr, nullptr, nullptr);
        return columns;
    };
    // The cases run in order on the same record and each starts from what the previous one left:
    // the year 1981 set by the second is what the third puts back. The text case shows that values
    // are compared exactly, not with the case-blind rule of searches.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, vb::Variant>> values;
        const char* written;
        const char* title; // the title read back
        int year;          // the year read back
    } cases[] = {
        {"every value as it was",
         {{"TITOLO", "Il nome della rosa"}, {"AUTORE", "ECO"}, {"ANNO", 1980}},
         "",
         "Il nome della rosa",
         1980},
        {"one value changed among the same",
         {{"TITOLO", "Il nome della rosa"}, {"AUTORE", "ECO"}, {"ANNO", 1981}},
         "ANNO;",
         "Il nome della rosa",
         1981},
        {"changed and put back", {{"ANNO", 1999}, {"ANNO", 1981}}, "", "Il nome della rosa", 1981},
        {"only the case of a text changed",
         {{"TITOLO", "IL NOME DELLA ROSA"}},
         "TITOLO;",
         "IL NOME DELLA ROSA",
         1981},
        {"a value emptied",
         {{"AUTORE", vb::Variant::Null()}},
         "AUTORE;",
         "IL NOME DELLA ROSA",
         1981},
    };
    for (int type : {dao::dbOpenTable, dao::dbOpenDynaset}) {
        // Puts the record back as it was before the pass with the other set type, which leaves it
        // changed. This update fires the triggers too, so the log is emptied right after.
        db->Execute("UPDATE TITOLI SET TITOLO='Il nome della rosa', AUTORE='ECO', ANNO=1980 "
                    "WHERE UNK=1");
        written();
        auto rs = db->OpenRecordset("TITOLI", type);
        // Makes the table set move by the primary key; the assertion below confirms that the first
        // record is the one just reset.
        if (type == dao::dbOpenTable) rs->SetIndex("PRIMARY");
        rs->MoveFirst();
        ASSERT_EQ(rs->Value("UNK").ToLong(), 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (type == dao::dbOpenTable ? ", table" : ", dynaset"));
            rs->Edit();
            for (const auto& [column, value] : c.values)
                rs->SetValue(column, value);
            rs->Update();
            EXPECT_EQ(written(), c.written);
            // Read without moving or requerying, so the set must show the saved values at once.
            EXPECT_EQ(rs->Value("TITOLO").ToString(), c.title);
            EXPECT_EQ(rs->Value("ANNO").ToLong(), c.year);
        }
        rs->Close();
    }
}

TEST_F(Books, SortAndFilterApplyToTheNextRecordset) {
    auto rs = db->OpenRecordset("TITOLI", dao::dbOpenDynaset);
    rs->SetFilter("ANNO > 1950");
    rs->SetSort("ANNO DESC");
    // The open set still holds all six rows; the filter and the sort take effect in the set opened
    // from it.
    EXPECT_EQ(rs->RecordCount(), 6);
    auto sorted = rs->OpenRecordset();
    std::vector<std::string> expected = {"Il nome della rosa", "Se una notte",
                                         "Il barone rampante"};
    EXPECT_EQ(Titles(sorted), expected);
    EXPECT_TRUE(sorted->Updatable());
}

TEST_F(Books, RequeryShowsRowsAddedByOthersAndDescriptionsFollowTheSource) {
    auto rs = db->OpenRecordset("SELECT * FROM TITOLI WHERE ANNO < 1950", dao::dbOpenDynaset);
    EXPECT_EQ(rs->RecordCount(), 3);
    db->Execute("INSERT INTO TITOLI (TITOLO, ANNO) VALUES ('Vecchio', 1800)");
    // The set keeps the rows it found when opened, so the title inserted by a separate statement
    // stays out until Requery.
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 4);
    // After Requery the set stands on its first record again.
    EXPECT_EQ(rs->Value("TITOLO").ToString(), "La coscienza");
    auto title = rs->Fields("TITOLO");
    EXPECT_EQ(title->Type(), dao::dbText);
    EXPECT_EQ(title->Size(), 40);
    EXPECT_EQ(title->SourceTable(), "TITOLI");
    EXPECT_TRUE(title->DataUpdatable());
    EXPECT_FALSE(rs->Fields("UNK")->DataUpdatable());
    // The Value property of a field follows the current record of its set.
    EXPECT_EQ(title->Properties()("Value")->Value().ToString(), "La coscienza");
    auto query = db->CreateQueryDef("QANNI", "SELECT TITOLO, ANNO * 2 AS DOPPIO FROM TITOLI");
    ASSERT_EQ(query->Fields().Count(), 2);
    EXPECT_EQ(query->Fields(0)->Name(), "TITOLO");
    EXPECT_EQ(query->Fields(0)->Size(), 40);
    EXPECT_EQ(query->Fields(1)->Name(), "DOPPIO");
    EXPECT_EQ(query->Type(), dao::dbQSelect);
    auto computed = query->OpenRecordset(dao::dbOpenDynaset);
    // The expression column has no table column to write to, and the set as a whole is read-only
    // although TITOLO comes straight from a table.
    EXPECT_FALSE(computed->Updatable());
    // The first record is the 1980 title, and 1980 times 2 is 3960.
    EXPECT_EQ(computed->Value("DOPPIO").ToLong(), 3960);
    auto table = db->TableDefs("TITOLI")->OpenRecordset();
    EXPECT_EQ(table->Type(), dao::dbOpenTable);
    EXPECT_EQ(db->Properties("Version")->Value().ToString(), "3.0");
}

TEST_F(Books, ClosingTheDatabaseClosesItsRecordsets) {
    auto a = db->OpenRecordset("TITOLI", dao::dbOpenTable);
    auto b = db->OpenRecordset("TITOLI", dao::dbOpenDynaset);
    // The database keeps track of the sets opened from it, which is what lets Close reach them.
    EXPECT_EQ(db->Recordsets().size(), 2u);
    db->Close();
    EXPECT_FALSE(a->IsOpen());
    EXPECT_FALSE(b->IsOpen());
    // The pointer itself stays valid after the database closes; using the set raises an error
    // instead of touching the closed connection.
    EXPECT_EQ(ErrorOf([&] { b->MoveFirst(); }), 3420);
}

} // namespace
