// A form's workspace that opens a file another open of this process keeps
// takes the connection and definitions a closed one left: it must answer as a
// fresh open would, whatever changed meanwhile, never get a job's commit rule
// or a connection an exclusive or read-only open must not share, and leave
// the file free once its last user closes it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "DaoTestSupport.h"
#include "platform/dao/Connection.h"
#include "platform/dao/ConnectionPool.h"
#include "platform/dao/LockFile.h"
#include "platform/dao/sql/JetSql.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>

using kora::test::ErrorOf;

namespace {

std::int64_t Pragma(const dao::DatabasePtr& db, const std::string& name) {
    auto st = db->Conn().Prepare("PRAGMA " + name);
    return st.Step() ? st.Int(0) : -1;
}

std::string FieldsOf(const dao::Collection<dao::Field>& fields) {
    std::string text;
    for (const dao::FieldPtr& field : fields)
        text += field->Name() + ":" + std::to_string(field->Type()) + "/" +
                std::to_string(field->Size()) + (field->Required() ? "!" : "") + " ";
    return text;
}

// What a window learns of the file: first what opening sets by name finds
// (the definitions the open brought, before anything reads them again),
// then every table with its fields' rules and indexes, and the stored queries.
std::string Describe(const dao::DatabasePtr& db) {
    std::string text;
    for (const char* name : {"LIBRI", "UTENTI", "RECENTI"}) {
        text += std::string(name) + " ";
        try {
            auto rs = db->OpenRecordset(name);
            text += FieldsOf(rs->Fields()) + "rows " + std::to_string(rs->RecordCount());
            if (rs->Type() == dao::dbOpenTable) {
                rs->SetIndex("TITOLO");
                text += " by title";
            }
        } catch (const vb::Error& error) {
            text += "error " + std::to_string(error.Number());
        }
        text += "; ";
    }
    for (const dao::TableDefPtr& table : db->TableDefs()) {
        if ((table->Attributes() & dao::dbSystemObject) == dao::dbSystemObject) continue;
        text += table->Name() + "(" + FieldsOf(table->Fields());
        for (const dao::IndexPtr& index : table->Indexes())
            text += "#" + index->Name() + " ";
        text += ") ";
    }
    for (const dao::QueryDefPtr& query : db->QueryDefs())
        text += "query " + query->Name() + " ";
    return text;
}

// Runs in a child process, as another station would; fails the test when
// the child does.
void InAnotherProcess(const std::string& path, bool exclusive,
                      const std::function<void(dao::DatabasePtr&)>& change) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            auto ws = std::make_shared<dao::Workspace>("station", "admin");
            auto db = ws->OpenDatabase(path, exclusive);
            change(db);
            ws->Close();
            code = 0;
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other station failed";
}

class ConnectionReuse : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("catalogo.mdb");
        keeper = dao::engine().CreateWorkspace("keeper" + Tag(), "admin", "");
        kept = keeper->CreateDatabase(path);
        if (kept->OnServer()) GTEST_SKIP() << "a server's catalogue has no file to reuse";
        kora::test::MakeTable(kept, "LIBRI",
                              {{"TITOLO", dao::dbText, 40}, {"ANNO", dao::dbInteger, 0}});
        kora::test::AddIndex(kept, "LIBRI", "TITOLO", "TITOLO");
        kept->Execute("INSERT INTO LIBRI (TITOLO, ANNO) VALUES ('Primo', 1990)");
        file = *dao::ConnectionPool::KeyOf(path);
    }
    void TearDown() override {
        for (auto& ws : forms)
            ws->Close();
        keeper->Close();
    }
    std::string Tag() const { return std::to_string(reinterpret_cast<std::uintptr_t>(this)); }

    // A form's own workspace on the file, as the record layer opens one.
    dao::DatabasePtr OpenForm(bool exclusive = false, bool readOnly = false) {
        forms.push_back(
            std::make_shared<dao::Workspace>("form" + std::to_string(forms.size()), "admin"));
        return forms.back()->OpenDatabase(path, exclusive, readOnly);
    }
    void CloseForms() {
        for (auto& ws : forms)
            ws->Close();
        forms.clear();
    }
    std::size_t Idle() const { return dao::ConnectionPool::Instance().IdleCount(file); }

    kora::test::ScratchDir dir;
    std::string path;
    dao::FileKey file;
    dao::WorkspacePtr keeper;
    dao::DatabasePtr kept;
    std::vector<dao::WorkspacePtr> forms;
};

TEST_F(ConnectionReuse, AReusedConnectionAnswersAsAFreshOpenWhateverChangedMeanwhile) {
    using Change = std::function<void(dao::DatabasePtr&)>;
    struct Case {
        const char* what;
        bool otherProcess;
        Change change;
    };
    const Case cases[] = {
        {"nothing", false, [](dao::DatabasePtr&) {}},
        {"a row added by another connection", false,
         [](dao::DatabasePtr& db) { db->Execute("INSERT INTO LIBRI (TITOLO) VALUES ('Altro')"); }},
        {"a row deleted by another connection", false,
         [](dao::DatabasePtr& db) { db->Execute("DELETE * FROM LIBRI"); }},
        {"a table made by another connection", false,
         [](dao::DatabasePtr& db) {
             kora::test::MakeTable(db, "UTENTI", {{"NOME", dao::dbText, 30}});
         }},
        {"a field made required by another connection (its description only)", false,
         [](dao::DatabasePtr& db) { db->TableDefs("LIBRI")->Fields("TITOLO")->SetRequired(true); }},
        {"a query stored by another connection", false,
         [](dao::DatabasePtr& db) { db->CreateQueryDef("RECENTI", "SELECT * FROM LIBRI"); }},
        {"an index dropped by another connection", false,
         [](dao::DatabasePtr& db) { db->TableDefs("LIBRI")->Indexes().Delete("TITOLO"); }},
        {"a field added by another station", true,
         [](dao::DatabasePtr& db) {
             auto table = db->TableDefs("LIBRI");
             table->Fields().Append(table->CreateField("EDITORE", dao::dbText, 60));
         }},
        {"a field's rule changed by another station", true,
         [](dao::DatabasePtr& db) { db->TableDefs("LIBRI")->Fields("ANNO")->SetRequired(true); }},
        {"a field's size changed by a program outside the layer", false,
         [this](dao::DatabasePtr&) {
             sqlite3* raw = nullptr;
             ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
             dao::sql::RegisterJet(raw);
             EXPECT_EQ(sqlite3_exec(raw,
                                    "UPDATE MSysFields SET Size = 80 WHERE TableName = 'LIBRI' "
                                    "AND Name = 'TITOLO'",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(raw);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The form reads the definitions before the change, then closes.
        const std::string before = Describe(OpenForm());
        CloseForms();
        ASSERT_EQ(Idle(), 1u) << "the closed form's connection waits for the next";
        if (c.otherProcess) {
            InAnotherProcess(path, false, c.change);
        } else {
            dao::DatabasePtr changer = kept;
            c.change(changer);
        }
        dao::DatabasePtr reused = OpenForm();
        EXPECT_EQ(Idle(), 0u) << "the next form took it";
        const std::string seen = Describe(reused);
        // A fresh open beside it: the parked connections are gone first.
        dao::ConnectionPool::Instance().Drop(file);
        auto fresh = std::make_shared<dao::Workspace>("fresh", "admin");
        EXPECT_EQ(seen, Describe(fresh->OpenDatabase(path, false)));
        fresh->Close();
        if (std::string(c.what) != "nothing") {
            EXPECT_NE(seen, before) << "the change shows";
        }
        CloseForms();
        dao::ConnectionPool::Instance().Drop(file);
    }
}

TEST_F(ConnectionReuse, AJobsCommitRuleNeverReachesTheWindowThatTakesItsConnection) {
    if (kept->Conn().Server()) GTEST_SKIP() << "a server's catalogue commits on the server";
    dao::DatabasePtr job = OpenForm();
    job->Conn().CommitWithoutSync();
    ASSERT_EQ(Pragma(job, "synchronous"), 1);
    job->Execute("INSERT INTO LIBRI (TITOLO) VALUES ('Lavoro')");
    CloseForms();
    ASSERT_EQ(Idle(), 1u);
    dao::DatabasePtr window = OpenForm();
    ASSERT_EQ(Idle(), 0u) << "the window has the job's former connection";
    EXPECT_FALSE(window->Conn().CommitsWithoutSync());
    EXPECT_EQ(Pragma(window, "synchronous"), 2) << "a window's save waits for the disk";
    EXPECT_EQ(Pragma(window, "wal_autocheckpoint"), 1000);
    auto rs = window->OpenRecordset("LIBRI", dao::dbOpenTable);
    EXPECT_EQ(rs->RecordCount(), 2) << "and sees the job's work";
}

TEST_F(ConnectionReuse, ExclusiveAndReadOnlyOpensNeverShareAParkedConnection) {
    OpenForm();
    CloseForms();
    ASSERT_EQ(Idle(), 1u);
    {
        // Read-only: a connection of its own, which refuses writes and is not kept.
        dao::DatabasePtr reader = OpenForm(false, true);
        EXPECT_EQ(Idle(), 1u);
        EXPECT_TRUE(reader->Conn().ReadOnly());
        EXPECT_EQ(ErrorOf([&] { reader->Execute("DELETE * FROM LIBRI"); }), 3027);
        CloseForms();
        EXPECT_EQ(Idle(), 1u);
    }
    // Exclusive while the keeper has the file: refused as before.
    EXPECT_EQ(ErrorOf([&] { OpenForm(true); }), 3045);
    forms.clear();
    EXPECT_EQ(Idle(), 1u);
    // Exclusive inside a hold of this process: the parked connections go,
    // and its own is not kept either.
    keeper->Close();
    EXPECT_EQ(Idle(), 0u) << "the last close of the file closed them";
    {
        dao::ExclusiveHold hold(path);
        keeper = dao::engine().CreateWorkspace("keeper" + Tag(), "admin", "");
        kept = keeper->OpenDatabase(path, false);
        OpenForm();
        CloseForms();
        ASSERT_EQ(Idle(), 1u);
        dao::DatabasePtr alone = OpenForm(true);
        EXPECT_EQ(Idle(), 0u);
        alone->Close();
        EXPECT_EQ(Idle(), 0u);
        CloseForms();
    }
}

TEST_F(ConnectionReuse, TheLastCloseLeavesTheFileAsFreeAsBefore) {
    OpenForm()->Execute("INSERT INTO LIBRI (TITOLO) VALUES ('Secondo')");
    CloseForms();
    ASSERT_EQ(Idle(), 1u);
    keeper->Close();
    EXPECT_EQ(Idle(), 0u);
    for (const char* left : {"catalogo.mdb-wal", "catalogo.mdb-shm", "catalogo.LDB"})
        EXPECT_FALSE(std::filesystem::exists(dir.file(left))) << left << " stays behind";
    // The main file alone holds the work: a copy of it is the whole database.
    const std::string copy = dir.file("copia.mdb");
    std::filesystem::copy_file(path, copy);
    auto ws = std::make_shared<dao::Workspace>("copy", "admin");
    EXPECT_EQ(ws->OpenDatabase(copy, true)->OpenRecordset("LIBRI")->RecordCount(), 2);
    ws->Close();
    // Another station may now have the file to itself.
    InAnotherProcess(path, true, [](dao::DatabasePtr&) {});
}

TEST_F(ConnectionReuse, AFormClosedInATransactionLeavesNoConnectionWithItsDefinitions) {
    dao::DatabasePtr form = OpenForm();
    forms.back()->BeginTrans();
    kora::test::MakeTable(form, "BOZZE", {{"TESTO", dao::dbText, 20}});
    form->TableDefs("LIBRI")->Fields("ANNO")->SetRequired(true);
    ASSERT_TRUE(form->TableDefs().Find("BOZZE"));
    CloseForms(); // rolls back
    EXPECT_EQ(Idle(), 0u);
    dao::DatabasePtr next = OpenForm();
    EXPECT_FALSE(next->TableDefs().Find("BOZZE"));
    EXPECT_FALSE(next->TableDefs("LIBRI")->Fields("ANNO")->Required());
}

} // namespace
