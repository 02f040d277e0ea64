// Two workspaces (two connections) on one file: what each sees of the
// other's committed changes, independent transactions, busy writes, and
// exclusive opens in this process and in a second one.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "DaoTestSupport.h"
#include "platform/dao/Connection.h"
#include "platform/dao/LockFile.h"
#include "platform/dao/sql/JetSql.h"

#include <sqlite3.h>

#include <filesystem>

using kora::test::ErrorOf;

namespace {

// Each test starts with rows A1, B2 and C3, all with M_FLAG 4, and the tests rely on their UNK
// counters being 1, 2 and 3. The rows are written through db1 before db2 opens the file, so both
// users begin with the same view.
class TwoUsers : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("shared.mdb");
        one = dao::engine().CreateWorkspace("one" + Tag(), "admin", "");
        two = dao::engine().CreateWorkspace("two" + Tag(), "admin", "");
        db1 = one->CreateDatabase(path);
        kora::test::MakeTable(db1, "Q_MOVIM",
                              {{"M_CODICE", dao::dbText, 10}, {"M_FLAG", dao::dbText, 1}});
        kora::test::AddIndex(db1, "Q_MOVIM", "CODICE", "M_CODICE");
        auto rs = db1->OpenRecordset("Q_MOVIM");
        for (const char* code : {"A1", "B2", "C3"}) {
            rs->AddNew();
            rs->SetValue("M_CODICE", code);
            rs->SetValue("M_FLAG", "4");
            rs->Update();
        }
        db2 = two->OpenDatabase(path);
    }
    void TearDown() override {
        one->Close();
        two->Close();
    }
    // The fixture's address makes the workspace names distinct from those of any other fixture
    // alive at the time.
    std::string Tag() const { return std::to_string(reinterpret_cast<std::uintptr_t>(this)); }

    // Declared first and so destroyed last, after the databases and workspaces that use files in
    // it.
    kora::test::ScratchDir dir;
    std::string path;
    dao::WorkspacePtr one, two;
    dao::DatabasePtr db1, db2;
};

TEST_F(TwoUsers, CountersGivenAtAddNewNeverCollide) {
    auto mine = db1->OpenRecordset("Q_MOVIM", dao::dbOpenDynaset);
    auto theirs = db2->OpenRecordset("Q_MOVIM", dao::dbOpenTable);
    // Both users have an unsaved new row at once, so a counter taken from the highest saved UNK
    // would give 4 to both.
    mine->AddNew();
    theirs->AddNew();
    const long first = mine->Value("UNK").ToLong();
    const long second = theirs->Value("UNK").ToLong();
    EXPECT_EQ(first, 4) << "the value Jet gives at AddNew, before Update";
    EXPECT_EQ(second, 5);
    // A plain INSERT by a third party meanwhile takes neither value.
    db2->Execute("INSERT INTO Q_MOVIM (M_CODICE) VALUES ('X9')");
    theirs->SetValue("M_CODICE", "T2");
    theirs->Update(); // the later AddNew saves first
    mine->SetValue("M_CODICE", "M1");
    mine->Update();
    auto check = db1->OpenRecordset("SELECT UNK, M_CODICE FROM Q_MOVIM WHERE UNK > 3 ORDER BY UNK",
                                    dao::dbOpenSnapshot);
    std::string rows;
    for (; !check->Eof(); check->MoveNext())
        rows += std::to_string(check->Value("UNK").ToLong()) + "=" +
                check->Value("M_CODICE").ToString() + " ";
    // The plain INSERT got 6 because 4 and 5 were already handed out, though neither row was saved
    // at that moment. Saving in reverse order does not swap the values.
    EXPECT_EQ(rows, "4=M1 5=T2 6=X9 ");
    // A cancelled AddNew leaves a gap; the next one moves on.
    mine->AddNew();
    EXPECT_EQ(mine->Value("UNK").ToLong(), 7);
    mine->CancelUpdate();
    theirs->AddNew();
    // The cancelled 7 is not given out again, not even to the other user.
    EXPECT_EQ(theirs->Value("UNK").ToLong(), 8);
    theirs->SetValue("M_CODICE", "T3");
    theirs->Update();
    // After Update the set is not relied on to stand on the new row; the LastModified bookmark
    // takes it there.
    theirs->SetBookmark(theirs->LastModified());
    EXPECT_EQ(theirs->Value("UNK").ToLong(), 8);
}

TEST_F(TwoUsers, DynasetSeesChangesAndDeletionsSnapshotDoesNot) {
    // All three sets are opened before the other user's changes, so each difference below comes
    // from the kind of set.
    auto dynaset = db1->OpenRecordset("Q_MOVIM", dao::dbOpenDynaset);
    auto snapshot = db1->OpenRecordset("Q_MOVIM", dao::dbOpenSnapshot);
    auto table = db1->OpenRecordset("Q_MOVIM", dao::dbOpenTable);
    EXPECT_EQ(dynaset->Value("M_FLAG").ToString(), "4");
    db2->Execute("UPDATE Q_MOVIM SET M_FLAG='0' WHERE M_CODICE='A1'");
    db2->Execute("DELETE FROM Q_MOVIM WHERE M_CODICE='B2'");
    db2->Execute("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG) VALUES ('D4', '1')");

    // Values are read live at the next move.
    dynaset->MoveFirst();
    snapshot->MoveFirst();
    table->MoveFirst();
    EXPECT_EQ(dynaset->Value("M_FLAG").ToString(), "0");
    EXPECT_EQ(snapshot->Value("M_FLAG").ToString(), "4");
    EXPECT_EQ(table->Value("M_FLAG").ToString(), "0");
    dynaset->MoveNext();
    // The dynaset still has a place for the deleted B2, so the move onto it succeeds and only
    // reading or editing the row fails.
    EXPECT_EQ(ErrorOf([&] { dynaset->Value("M_CODICE"); }), 3167);
    EXPECT_EQ(ErrorOf([&] { dynaset->Edit(); }), 3167);
    snapshot->MoveNext();
    EXPECT_EQ(snapshot->Value("M_CODICE").ToString(), "B2");
    EXPECT_EQ(dynaset->RecordCount(), 3) << "the set of rows is fixed at open";
    // The two counts agree by different routes: the dynaset still counts A1, B2 and C3, while the
    // table set counts A1, C3 and D4. The move to the last row tells them apart.
    EXPECT_EQ(table->RecordCount(), 3) << "a table set sees rows as they are";
    table->MoveLast();
    EXPECT_EQ(table->Value("M_CODICE").ToString(), "D4");
}

TEST_F(TwoUsers, BookmarkOfARowAnotherUserDeletedFailsAndLeavesTheSetWhereItWas) {
    for (int type : {dao::dbOpenDynaset, dao::dbOpenTable}) {
        auto set = db1->OpenRecordset("Q_MOVIM", type);
        set->MoveFirst();
        const std::string first = set->Value("M_CODICE").ToString();
        set->MoveNext();
        const vb::Variant second = set->Bookmark();
        // The code is read from the set, not written as a constant, because the row put back at
        // the end of a pass is a new one and may no longer come second in the next pass.
        const std::string secondCode = set->Value("M_CODICE").ToString();
        set->MoveFirst();
        db2->Execute("DELETE FROM Q_MOVIM WHERE M_CODICE='" + secondCode + "'");
        EXPECT_EQ(ErrorOf([&] { set->SetBookmark(second); }), 3167) << type;
        // The failed jump must not move the set: it was put on the first row just before, and has
        // to be there still.
        EXPECT_EQ(set->Value("M_CODICE").ToString(), first) << type;
        db2->Execute("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG) VALUES ('" + secondCode + "', '4')");
    }
    // A snapshot keeps its own copy of the row.
    auto snapshot = db1->OpenRecordset("Q_MOVIM", dao::dbOpenSnapshot);
    const vb::Variant mark = snapshot->Bookmark();
    const std::string code = snapshot->Value("M_CODICE").ToString();
    db2->Execute("DELETE FROM Q_MOVIM WHERE M_CODICE='" + code + "'");
    // Moves away first, so that the bookmark really has to bring the set back to the deleted row.
    snapshot->MoveLast();
    snapshot->SetBookmark(mark);
    EXPECT_EQ(snapshot->Value("M_CODICE").ToString(), code);
}

TEST_F(TwoUsers, ATableSetsCountFollowsEveryChangeOfTheTable) {
    // Opens a new set for every count, so a number kept from an earlier open would show up here as
    // soon as it went stale.
    auto count = [&] { return db1->OpenRecordset("Q_MOVIM", dao::dbOpenTable)->RecordCount(); };
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(count(), 3) << "counted again with nothing changed";
    db2->Execute("INSERT INTO Q_MOVIM (M_CODICE) VALUES ('D4')");
    EXPECT_EQ(count(), 4) << "another user's row";
    db1->Execute("DELETE FROM Q_MOVIM WHERE M_CODICE='A1'");
    EXPECT_EQ(count(), 3) << "our own delete";
    one->BeginTrans();
    db1->Execute("INSERT INTO Q_MOVIM (M_CODICE) VALUES ('E5')");
    EXPECT_EQ(count(), 4) << "inside our transaction";
    one->BeginTrans();
    db1->Execute("INSERT INTO Q_MOVIM (M_CODICE) VALUES ('F6')");
    EXPECT_EQ(count(), 5);
    // Undoes F6 only, from 5 to 4; E5 belongs to the outer level and goes with the next Rollback,
    // from 4 to 3.
    one->Rollback();
    EXPECT_EQ(count(), 4) << "an inner level rolled back";
    one->Rollback();
    EXPECT_EQ(count(), 3) << "the whole transaction rolled back";
    db2->TableDefs().Delete("Q_MOVIM");
    kora::test::MakeTable(db2, "Q_MOVIM", {{"M_CODICE", dao::dbText, 10}});
    db1->TableDefs().Refresh();
    // The old table held three rows, so 0 shows that nothing counted for it is carried over to the
    // new one by name.
    EXPECT_EQ(count(), 0) << "a table made again under the same name";
}

TEST_F(TwoUsers, OptimisticEditMeetsAnotherUsersChange) {
    auto mine = db1->OpenRecordset("Q_MOVIM", dao::dbOpenDynaset);
    // Edit takes no lock here: the other user's UPDATE below goes through while the buffer is
    // open, and the conflict surfaces only at Update.
    mine->Edit();
    mine->SetValue("M_FLAG", "5");
    db2->Execute("UPDATE Q_MOVIM SET M_FLAG='0' WHERE M_CODICE='A1'");
    EXPECT_EQ(ErrorOf([&] { mine->Update(); }), 3197);
    // Dropping the buffer makes the other user's 0 visible. The second Edit then starts from that
    // value, so its Update meets no conflict.
    mine->CancelUpdate();
    EXPECT_EQ(mine->Value("M_FLAG").ToString(), "0");
    mine->Edit();
    mine->SetValue("M_FLAG", "5");
    mine->Update();
    auto theirs =
        db2->OpenRecordset("SELECT M_FLAG FROM Q_MOVIM WHERE M_CODICE='A1'", dao::dbOpenSnapshot);
    EXPECT_EQ(theirs->Value("M_FLAG").ToString(), "5");
}

TEST_F(TwoUsers, TransactionsAreIndependentAndBusyWritesWaitThenFail) {
    one->BeginTrans();
    db1->Execute("UPDATE Q_MOVIM SET M_FLAG='9'");
    auto seen = db2->OpenRecordset("SELECT * FROM Q_MOVIM WHERE M_FLAG='9'", dao::dbOpenSnapshot);
    EXPECT_EQ(seen->RecordCount(), 0) << "uncommitted work stays private";
    int busy = ErrorOf([&] { db2->Execute("UPDATE Q_MOVIM SET M_FLAG='1'"); });
    // The test asks only for some busy error, since the exact number is not fixed here.
    EXPECT_TRUE(dao::IsBusyError(busy)) << busy;
    auto rs = db2->OpenRecordset("Q_MOVIM", dao::dbOpenDynaset);
    rs->Edit();
    rs->SetValue("M_FLAG", "2");
    EXPECT_TRUE(dao::IsBusyError(ErrorOf([&] { rs->Update(); })));
    EXPECT_EQ(rs->EditMode(), dao::dbEditInProgress) << "a failed Update keeps the buffer";
    one->CommitTrans();
    // The commit has just changed this row from 4 to 9, so the old buffer is out of date; it is
    // dropped and the edit begun again on the committed row.
    rs->CancelUpdate();
    rs->Edit();
    rs->SetValue("M_FLAG", "2");
    rs->Update();
    db2->Execute("UPDATE Q_MOVIM SET M_FLAG='1' WHERE M_CODICE='C3'");
    auto check = db1->OpenRecordset("SELECT M_FLAG FROM Q_MOVIM ORDER BY UNK", dao::dbOpenSnapshot);
    std::string flags;
    while (!check->Eof()) {
        flags += check->Value("M_FLAG").ToString();
        check->MoveNext();
    }
    // The committed transaction set all three rows to 9; then the dynaset made its first row, A1,
    // 2 and the last UPDATE made C3 1.
    EXPECT_EQ(flags, "291");
}

TEST_F(TwoUsers, AWriteInATransactionThatHasReadSucceedsOnceTheOtherCommits) {
    // Two levels, so the test can also show that committing the inner one does not yet release the
    // writes.
    two->BeginTrans();
    two->BeginTrans();
    EXPECT_EQ(db2->OpenRecordset("SELECT * FROM Q_MOVIM WHERE M_FLAG='4'", dao::dbOpenSnapshot)
                  ->RecordCount(),
              3);
    db1->Execute("UPDATE Q_MOVIM SET M_FLAG='1' WHERE M_CODICE='A1'"); // committed by the other
                                                                       // user meanwhile
    EXPECT_EQ(db2->OpenRecordset("SELECT * FROM Q_MOVIM WHERE M_FLAG='4'", dao::dbOpenSnapshot)
                  ->RecordCount(),
              2)
        << "reads see what others committed, as in Jet";
    // In SQLite's write-ahead-log mode a reader whose snapshot is out of date cannot become a
    // writer. A snapshot held since the first read above would therefore make this UPDATE fail
    // after the other user's commit.
    db2->Execute("UPDATE Q_MOVIM SET M_FLAG='2' WHERE M_CODICE='B2'");
    auto rs = db2->OpenRecordset("SELECT * FROM Q_MOVIM WHERE M_CODICE='C3'", dao::dbOpenDynaset);
    rs->Edit();
    rs->SetValue("M_FLAG", "3");
    rs->Update();
    two->CommitTrans();
    EXPECT_TRUE(dao::IsBusyError(ErrorOf([&] { db1->Execute("UPDATE Q_MOVIM SET M_FLAG='9'"); })))
        << "the outer level still holds the writes";
    two->CommitTrans();
    auto check = db1->OpenRecordset("SELECT M_FLAG FROM Q_MOVIM ORDER BY UNK", dao::dbOpenSnapshot);
    std::string flags;
    while (!check->Eof()) {
        flags += check->Value("M_FLAG").ToString();
        check->MoveNext();
    }
    // One digit from each writer: A1 from the other user, B2 from the UPDATE and C3 from the
    // dynaset, both of the latter inside the transaction.
    EXPECT_EQ(flags, "123");
}

TEST_F(TwoUsers, NestedTransactionsFollowJet) {
    // Reads through db1, the connection that holds the transaction, so it shows the work before it
    // is committed.
    auto Flags = [&] {
        auto rs =
            db1->OpenRecordset("SELECT M_FLAG FROM Q_MOVIM ORDER BY UNK", dao::dbOpenSnapshot);
        std::string flags;
        while (!rs->Eof()) {
            flags += rs->Value("M_FLAG").ToString();
            rs->MoveNext();
        }
        return flags;
    };
    // With no level open, both CommitTrans and Rollback are errors, not silent no-ops.
    EXPECT_EQ(ErrorOf([&] { one->CommitTrans(); }), 3034);
    EXPECT_EQ(ErrorOf([&] { one->Rollback(); }), 3034);
    one->BeginTrans();
    db1->Execute("UPDATE Q_MOVIM SET M_FLAG='1' WHERE M_CODICE='A1'");
    one->BeginTrans();
    db1->Execute("UPDATE Q_MOVIM SET M_FLAG='2' WHERE M_CODICE='B2'");
    one->Rollback(); // only the inner level
    // A1 keeps the outer level's 1, while B2 is back to 4.
    EXPECT_EQ(Flags(), "144");
    one->BeginTrans();
    db1->Execute("UPDATE Q_MOVIM SET M_FLAG='3' WHERE M_CODICE='C3'");
    one->CommitTrans(); // into the outer level
    // The inner commit only hands its work to the outer level, so the other user must not find the
    // 3 yet. Zero means that the lambda raised nothing.
    EXPECT_EQ(ErrorOf([&] {
                  auto rs = db2->OpenRecordset("SELECT * FROM Q_MOVIM WHERE M_FLAG='3'",
                                               dao::dbOpenSnapshot);
                  if (rs->RecordCount() != 0) throw std::runtime_error("seen too early");
              }),
              0);
    one->Rollback();
    // The outer Rollback also takes back C3, although its own level had been committed.
    EXPECT_EQ(Flags(), "444");
    EXPECT_EQ(ErrorOf([&] { one->Rollback(); }), 3034);
    for (int i = 0; i < dao::Workspace::kMaxDepth; ++i)
        one->BeginTrans();
    // Exactly kMaxDepth levels can be open at once; the next BeginTrans is refused.
    EXPECT_EQ(ErrorOf([&] { one->BeginTrans(); }), 3003) << "too many nested transactions";
    for (int i = 0; i < dao::Workspace::kMaxDepth; ++i)
        one->Rollback();
}

TEST_F(TwoUsers, ATransactionCoversEveryDatabaseOfTheWorkspaceAndItsDefinitions) {
    // Opened in the same workspace as db1, so a single BeginTrans on it covers both files.
    auto other = one->CreateDatabase(dir.file("other.mdb"));
    kora::test::MakeTable(other, "LOG", {{"TEXT", dao::dbText, 20}});
    one->BeginTrans();
    db1->Execute("DELETE FROM Q_MOVIM");
    other->Execute("INSERT INTO LOG (TEXT) VALUES ('x')");
    // A table and a query are defined inside the transaction too, so the Rollback has to remove
    // them from the file and from the collections db1 keeps of them.
    kora::test::MakeTable(db1, "TEMPORANEA", {{"A", dao::dbText, 5}});
    db1->CreateQueryDef("QTEMP", "SELECT * FROM Q_MOVIM");
    one->Rollback();
    EXPECT_EQ(db1->OpenRecordset("Q_MOVIM")->RecordCount(), 3);
    EXPECT_EQ(other->OpenRecordset("LOG")->RecordCount(), 0);
    EXPECT_FALSE(db1->TableDefs().Contains("TEMPORANEA"));
    EXPECT_FALSE(db1->QueryDefs().Contains("QTEMP"));
    EXPECT_EQ(ErrorOf([&] { db1->OpenRecordset("TEMPORANEA"); }), 3078);
    one->BeginTrans();
    other->Execute("INSERT INTO LOG (TEXT) VALUES ('y')");
    db1->Execute("DELETE FROM Q_MOVIM WHERE M_CODICE='A1'");
    one->CommitTrans();
    EXPECT_EQ(other->OpenRecordset("LOG")->RecordCount(), 1);
    // Read through the other workspace, which proves that the commit reached the file and not just
    // this connection.
    EXPECT_EQ(db2->OpenRecordset("Q_MOVIM")->RecordCount(), 2);
}

TEST_F(TwoUsers, ClosingAWorkspaceRollsBack) {
    auto third = dao::engine().CreateWorkspace("third" + Tag(), "admin", "");
    auto db3 = third->OpenDatabase(path);
    third->BeginTrans();
    db3->Execute("DELETE FROM Q_MOVIM");
    // Closes with the transaction still open and no CommitTrans: the delete must be undone and its
    // lock released.
    third->Close();
    EXPECT_EQ(db1->OpenRecordset("Q_MOVIM")->RecordCount(), 3);
    db1->Execute("DELETE FROM Q_MOVIM WHERE M_CODICE='A1'"); // the file is free again
    EXPECT_EQ(db1->RecordsAffected(), 1);
}

TEST_F(TwoUsers, ReadOnlyOpenRefusesWrites) {
    auto reader = dao::engine().CreateWorkspace("reader" + Tag(), "admin", "");
    // The second argument asks for an exclusive open and the third for a read-only one.
    auto db = reader->OpenDatabase(path, false, true);
    EXPECT_FALSE(db->Updatable());
    EXPECT_EQ(ErrorOf([&] { db->Execute("DELETE FROM Q_MOVIM"); }), 3027);
    auto rs = db->OpenRecordset("Q_MOVIM", dao::dbOpenDynaset);
    EXPECT_EQ(ErrorOf([&] { rs->AddNew(); }), 3027);
    EXPECT_EQ(ErrorOf([&] { db->TableDefs().Delete("Q_MOVIM"); }), 3027);
    // Here the database can be written and only the set is read-only; the refusal has the same
    // number.
    auto ro = db1->OpenRecordset("Q_MOVIM", dao::dbOpenDynaset, dao::dbReadOnly);
    EXPECT_EQ(ErrorOf([&] { ro->Edit(); }), 3027);
    reader->Close();
    EXPECT_EQ(db1->OpenRecordset("Q_MOVIM")->RecordCount(), 3);
}

// PRAGMA synchronous of a database's connection: 1 NORMAL, 2 FULL.
int Synchronous(const dao::DatabasePtr& db) {
    sqlite3_stmt* st = nullptr;
    // Asks SQLite directly through the connection's own handle, since the setting belongs to a
    // connection and not to the file. If preparing fails, the statement stays null; stepping it
    // then returns no row, so the result is -1, and finalizing null does nothing.
    sqlite3_prepare_v2(db->Conn().Handle(), "PRAGMA synchronous", -1, &st, nullptr);
    const int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return value;
}

TEST_F(TwoUsers, OnlyAJobsConnectionCommitsWithoutSyncAndItsSyncPutsTheWorkInTheFile) {
    if (db2->Conn().Server()) GTEST_SKIP() << "a server's catalogue commits on the server";
    ASSERT_EQ(Synchronous(db1), 2);
    ASSERT_EQ(Synchronous(db2), 2);
    // Only db2 is switched. Under NORMAL with a write-ahead log, a commit no longer waits for the
    // disk, so Sync is what makes the work durable.
    db2->Conn().CommitWithoutSync();
    EXPECT_EQ(Synchronous(db2), 1);
    EXPECT_EQ(Synchronous(db1), 2) << "the other connection on the file keeps waiting";
    db2->Execute("INSERT INTO Q_MOVIM (M_CODICE) VALUES ('J1')");
    db2->Conn().Sync();
    // Checkpointed: the main file alone, without its log, holds the commit.
    const std::string copy = dir.file("alone.mdb");
    // Only the main file is copied. A commit still lying in the log would be missing from the
    // copy, and the count below would be 3 instead of 4.
    std::filesystem::copy_file(path, copy);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // This handle was opened directly and not by the engine, so RegisterJet is called on it by
    // hand before the query is prepared.
    dao::sql::RegisterJet(raw);
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM Q_MOVIM", -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 4);
    sqlite3_finalize(st);
    sqlite3_close(raw);
    // Passing false brings back the full setting, 2, on the same connection.
    db2->Conn().CommitWithoutSync(false);
    EXPECT_EQ(Synchronous(db2), 2);
}

// Opens the file in a child process; the exit code says how it went
// (0 opened, 1 refused with a file-in-use error, 2 anything else).
int OpenInChild(const std::string& path, bool exclusive) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = 2;
        try {
            // The child makes a workspace of its own and leaves alone the engine and connections
            // it inherited from the parent through fork.
            auto ws = std::make_shared<dao::Workspace>("child", "admin");
            auto db = ws->OpenDatabase(path, exclusive);
            db->Close();
            code = 0;
        } catch (const vb::Error& error) {
            // Both refusals count as 1, because which of the two numbers appears depends on the
            // mode asked for.
            code = error.Number() == 3045 || error.Number() == 3356 ? 1 : 2;
        }
        // Leaves without running the exit handlers and static destructors copied from the parent,
        // so the child cannot flush or clean up what belongs to the test run.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 3 lies outside the child's own codes and means that it did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST(ExclusiveOpen, KeepsOutEveryOtherOpenInThisProcessAndOthers) {
    kora::test::ScratchDir dir;
    std::string path = dir.file("solo.mdb");
    auto ws = dao::engine().CreateWorkspace("solo", "admin", "");
    // Closed at once, so that the first open in each case below meets no other.
    ws->CreateDatabase(path)->Close();

    // The error follows from the second open: a shared one meeting an exclusive holder gets 3356,
    // an exclusive one gets 3045 whoever holds the file. Only two shared opens go together.
    struct Case {
        bool firstExclusive;
        bool secondExclusive;
        int error; // in this process
    } cases[] = {{true, false, 3356}, {true, true, 3045}, {false, true, 3045}, {false, false, 0}};
    for (const auto& c : cases) {
        auto first = ws->OpenDatabase(path, c.firstExclusive);
        auto other = std::make_shared<dao::Workspace>("other", "admin");
        EXPECT_EQ(ErrorOf([&] { other->OpenDatabase(path, c.secondExclusive); }), c.error)
            << c.firstExclusive << c.secondExclusive;
        // Runs while first is still open, so the same pair of modes is tried across processes; the
        // child reports either number as 1.
        EXPECT_EQ(OpenInChild(path, c.secondExclusive), c.error ? 1 : 0)
            << c.firstExclusive << c.secondExclusive;
        other->Close();
        first->Close();
    }
    // Once closed, an exclusive open succeeds, and the lock file is gone.
    EXPECT_EQ(OpenInChild(path, true), 0);
    auto again = ws->OpenDatabase(path, true);
    again->Close();
    EXPECT_FALSE(std::filesystem::exists(dir.file("solo.LDB")));
    ws->Close();
}

TEST(ExclusiveOpen, AnotherProcessHoldingTheFileKeepsOutAnExclusiveOpen) {
    kora::test::ScratchDir dir;
    std::string path = dir.file("held.mdb");
    auto ws = dao::engine().CreateWorkspace("held", "admin", "");
    ws->CreateDatabase(path)->Close();
    // One pipe for each direction: the child tells through ready that it has the file open, and
    // keeps it open until a byte arrives through release.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t pid = fork();
    if (pid == 0) {
        auto child = std::make_shared<dao::Workspace>("child", "admin");
        auto db = child->OpenDatabase(path, false);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        db->Close();
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has opened the file; without this the exclusive open below could come
    // first and succeed.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabase(path, true); }), 3045);
    auto shared = ws->OpenDatabase(path, false);
    shared->Close();
    (void)!write(release[1], &c, 1);
    int status = 0;
    // The child closes the database before it exits, so after this wait the exclusive open has
    // nothing left to meet.
    waitpid(pid, &status, 0);
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabase(path, true)->Close(); }), 0);
    ws->Close();
}

// A job that has the file to itself opens it again for each of its forms.
TEST(ExclusiveOpen, AHoldLetsInOnlyTheOpensOfItsOwnProcess) {
    kora::test::ScratchDir dir;
    std::string path = dir.file("tenuto.mdb");
    auto ws = dao::engine().CreateWorkspace("tenuto", "admin", "");
    ws->CreateDatabase(path)->Close();
    {
        auto before = ws->OpenDatabase(path, false);
        // A hold is refused even when the open in its way belongs to the same process and
        // workspace.
        EXPECT_EQ(ErrorOf([&] { dao::ExclusiveHold refused(path); }), 3045)
            << "the file is open elsewhere";
        before->Close();
    }
    dao::DatabasePtr kept;
    {
        dao::ExclusiveHold hold(path);
        kept = ws->OpenDatabase(path, false);
        auto form = std::make_shared<dao::Workspace>("form", "admin");
        // Without the hold this would fail with 3045, because kept already has the file open in
        // shared mode.
        form->OpenDatabase(path, true)->Close();
        // The forked child carries a copy of the hold in its memory and must still be refused: the
        // hold belongs to the process that took it.
        EXPECT_EQ(OpenInChild(path, false), 1);
        EXPECT_EQ(OpenInChild(path, true), 1);
        form->Close();
    }
    // The hold is over; the open it let in stays, as any shared open.
    EXPECT_EQ(OpenInChild(path, false), 0);
    EXPECT_EQ(OpenInChild(path, true), 1);
    auto other = std::make_shared<dao::Workspace>("other", "admin");
    // From here the usual rules apply within the process too: kept, a shared open, again stands in
    // the way of an exclusive one.
    EXPECT_EQ(ErrorOf([&] { other->OpenDatabase(path, true); }), 3045);
    kept->Close();
    EXPECT_EQ(OpenInChild(path, true), 0);
    // The lock file must go once the last open is closed, also after a hold.
    EXPECT_FALSE(std::filesystem::exists(dir.file("tenuto.LDB")));
    other->Close();
    ws->Close();
}

} // namespace
