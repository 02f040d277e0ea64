/*
 * Gives the database job tests a demo catalogue, ways to damage and compare it, and ways to kill a
 * job halfway. DemoJobTest stores records through one DbObj that opens on demand, while the free
 * functions each open the file with their own SQLite connection and close it again. For a kill,
 * the fixture forks, installs a console hook in the child that raises SIGKILL, and checks in the
 * parent that the child died of it. Close comes before each fork and each file copy, so that no
 * open connection is carried across.
 */
#pragma once
// The demo catalogue as the first start makes it, filled through the
// record layer, for the database jobs of the console: raw SQL to damage
// it, every table's rows to compare before and after a job, and a child
// process killed with SIGKILL as soon as a job has written its checkpoint.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "maintenance/JobFrame.h"
#include "maintenance/JobRun.h"
#include "platform/dao/sql/JetSql.h"

namespace kora::test {

// Asks for a stop at the given step and kills the process once the
// checkpoint is in the INI.
class KillAtCheckpoint : public JobConsole {
public:
    // Steps are counted from 1, since the counter goes up before it is compared; 0 never matches
    // and the job runs on.
    int stopAtCall = 0;
    int calls = 0;
    void OnStep(std::int64_t) override {
        if (++calls == stopAtCall) {
            // Clearing the flag only asks the job to stop. The process dies later, in
            // OnCheckpoint, once the job has taken the queued Yes and saved its position.
            JobRunning = false;
            SetNextAnswer(mb::IdYes); // suspend
        }
    }
    // SIGKILL cannot be caught: no destructor, handler or flush runs, and a resume finds just what
    // was already written. It hits the calling process, so the fixture installs this console in a
    // forked child.
    void OnCheckpoint(const std::string&) override { ::raise(SIGKILL); }
};

// Kills the process at the given step (jobs without a checkpoint).
class KillAtStep : public JobConsole {
public:
    int killAtCall = 0;
    int calls = 0;
    void OnStep(std::int64_t) override {
        // Unlike the class above, it dies in the middle of the work, with no request to stop and
        // no checkpoint first.
        if (++calls == killAtCall) ::raise(SIGKILL);
    }
};

// Every table's rows, each row its columns' texts joined, sorted; columns
// named in `ignored` ("TABLE.COLUMN" or "*.COLUMN") left out.
// "TABLE.*" leaves the table out.
using Snapshot = std::map<std::string, std::vector<std::string>>;
// A killed session stays registered until the station signs off.
inline const char* KilledSession = "@IDUSERS.*";

inline Snapshot TakeSnapshot(const std::string& mdb, const std::set<std::string>& ignored = {}) {
    Snapshot snap;
    sqlite3* db = nullptr;
    // A file that cannot be opened gives an empty snapshot. Opening it read-only keeps the
    // comparison from changing or creating the database.
    if (sqlite3_open_v2(mdb.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return snap;
    // The registration is made on the connection handle, so every function here repeats it before
    // running its SQL.
    dao::sql::RegisterJet(db);
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& table : tables) {
        // The engine's own numbering of new rows.
        if (table == "sqlite_sequence" || ignored.count(table + ".*")) continue;
        // The entry is made before any row is read, so an empty table is still in the snapshot and
        // differs from a table that is gone.
        std::vector<std::string>& rows = snap[table];
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                std::string column = sqlite3_column_name(st, c);
                // Column names are raised to upper case to match the ignored names, which have to
                // be written that way. Table names are compared as stored.
                for (char& ch : column)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                // "K_*" stands for every table whose name starts with K_: "K_*.UNK" leaves out the
                // UNK column of K_SOGGETTI and of K_AUTORI alike.
                const bool keyTable = table.rfind("K_", 0) == 0;
                if (ignored.count(table + "." + column) || ignored.count("*." + column) ||
                    (keyTable && ignored.count("K_*." + column)))
                    continue;
                // A null column gives a null pointer; writing it as "<null>" keeps it distinct
                // from an empty text.
                const unsigned char* text = sqlite3_column_text(st, c);
                row += column + "=" +
                       (text ? std::string(reinterpret_cast<const char*>(text)) : "<null>") + "|";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        // Without ORDER BY the rows may come in any order. Sorting makes equal contents compare
        // equal, and Differences needs sorted lists.
        std::sort(rows.begin(), rows.end());
    }
    sqlite3_close(db);
    return snap;
}

// The tables whose rows differ, with the first difference.
inline std::string Differences(const Snapshot& a, const Snapshot& b) {
    // The text stays empty when the snapshots agree, so the tests compare it with "" and a failure
    // prints the differences.
    std::string out;
    for (const auto& [table, rows] : a) {
        auto it = b.find(table);
        if (it == b.end()) {
            out += table + ": missing\n";
            continue;
        }
        if (rows == it->second) continue;
        out += table + ": " + std::to_string(rows.size()) + " vs " +
               std::to_string(it->second.size()) + " rows\n";
        std::vector<std::string> onlyA, onlyB;
        // Repeated rows count: a row found twice before and once after is left over once in onlyA.
        std::set_difference(rows.begin(), rows.end(), it->second.begin(), it->second.end(),
                            std::back_inserter(onlyA));
        std::set_difference(it->second.begin(), it->second.end(), rows.begin(), rows.end(),
                            std::back_inserter(onlyB));
        if (!onlyA.empty()) out += "  before only: " + onlyA.front() + "\n";
        if (!onlyB.empty()) out += "  after only: " + onlyB.front() + "\n";
    }
    // The loop above goes through the tables of a only, so those found just in b are added here.
    for (const auto& [table, rows] : b)
        if (!a.count(table)) out += table + ": new\n";
    return out;
}

// SQLite answers with the single row "ok" when it finds no damage; otherwise its messages are run
// together into the result.
inline std::string IntegrityCheck(const std::string& mdb) {
    sqlite3* db = nullptr;
    sqlite3_open(mdb.c_str(), &db);
    dao::sql::RegisterJet(db);
    std::string result;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "";
            // Any other value would make sqlite3_exec stop after this row.
            return 0;
        },
        &result, nullptr);
    sqlite3_close(db);
    return result;
}

inline void Exec(const std::string& mdb, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(mdb.c_str(), &db);
    dao::sql::RegisterJet(db);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // A failed expectation lets the function go on, so the message is freed and the connection
    // closed in either case. On success error is null, which sqlite3_free accepts.
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

inline long long Count(const std::string& mdb, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(mdb.c_str(), &db);
    dao::sql::RegisterJet(db);
    sqlite3_stmt* st = nullptr;
    // The -1 remains when the SQL does not compile or yields no row, which keeps it apart from a
    // true count of 0.
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

class DemoJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        ClearNextAnswers();
        ASSERT_EQ(Prepare(), "");
        m_mdb = m_install.HomeFile("CATALOGO.MDB");
        // DbIni is shared by the whole process: it is saved before its path is turned to this
        // catalogue, and TearDown puts it back.
        m_savedIni = DbIni();
        DbIni().Path = m_install.HomeFile("CATALOGO.INI");
        MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"MANUT", true}; });
    }
    // Hooks, queued answers and error state would otherwise carry over into the next test.
    void TearDown() override {
        Close();
        JobConsoleHook().Reset();
        MaintenanceOperatorHook().Reset();
        ClearNextAnswers();
        DbIni() = m_savedIni;
        ErrClear(true);
    }
    // The demo as the first start makes it, unless a test edits it.
    virtual std::string Prepare() {
        return shell::PrepareDemoCatalogue(m_install.Home(), Examples());
    }
    // The catalogue is opened at first use and again after a Close, so a test can go back and
    // forth between storing records and raw SQL.
    DbObj& Open() {
        if (!m_db) {
            m_db = std::make_shared<DbObj>();
            m_db->OpenDataBase(m_mdb);
        }
        return *m_db;
    }
    // Recordsets are closed before the database they belong to. A second call does nothing, since
    // both the list and the pointer are empty by then.
    void Close() {
        for (std::string& set : m_sets)
            m_db->CloseRecordset(set);
        m_sets.clear();
        if (m_db) m_db->ShutDown();
        m_db.reset();
    }
    std::string Set(const std::string& table) {
        m_sets.push_back(Open().OpenRecordset("DEMO", table, 1, "PRIMARY"));
        return m_sets.back();
    }
    // Stores a new record through the record layer; its UNK.
    std::int32_t Store(const std::string& table,
                       const std::vector<std::pair<std::string, std::string>>& values) {
        const std::string set = Set(table);
        std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(set);
        // All fields are emptied first, so those the caller does not name are stored empty and not
        // with a value already in the mask.
        for (const MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        for (const auto& [name, value] : values) {
            MaskFieldRef* f = mask->Find(name);
            // An unknown name fails the test, but the record is still stored with the remaining
            // values.
            EXPECT_TRUE(f) << name << " is not in the mask of " << table;
            if (f) (*f)->FieldValue = vb::Variant(value);
        }
        m_db->RecUpdate(set, *mask, true);
        return static_cast<std::int32_t>(m_db->FieldValue(set, "UNK").ToLong());
    }
    std::string Ini(const std::string& section, const std::string& key) {
        std::string value = ReadIni(section, key, std::string(), DbIni());
        // The value is cut at its first NUL; when there is none, find gives npos and substr
        // returns the whole text.
        return value.substr(0, value.find('\0'));
    }
    // Runs job in a child that is killed at its checkpoint at step stopAt.
    void KillAtCheckpointIn(const std::function<void()>& job, int stopAt) {
        // An SQLite connection must not be used across a fork, so it is closed first and the child
        // opens its own.
        Close();
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            KillAtCheckpoint console;
            console.stopAtCall = stopAt;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            // The child must not get past this block: by returning or throwing it would run the
            // rest of the test a second time. It leaves through _exit instead, and the parent sees
            // the 3 as a job that ended too early.
            try {
                job();
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Only death by SIGKILL counts, so a job too short to reach the chosen step fails here and
        // does not pass as interrupted.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the job ended before its checkpoint, status " << status;
    }
    void KillAtStepIn(const std::function<void()>& job, int killAt) {
        Close();
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            KillAtStep console;
            console.killAtCall = killAt;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            try {
                job();
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the job ended before the step, status " << status;
    }
    // A copy of the database file as it is now.
    std::string CopyOf(const std::string& name) {
        // The connection is closed so that the file is copied at rest, not in the middle of a
        // change.
        Close();
        const std::string copy = m_install.HomeFile(name);
        std::filesystem::copy_file(m_mdb, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    // Only the database goes back: the INI keeps any checkpoint written since the copy was made.
    void Restore(const std::string& copy) {
        Close();
        std::filesystem::copy_file(copy, m_mdb, std::filesystem::copy_options::overwrite_existing);
    }

    Installation m_install;
    std::string m_mdb;
    DbObjRef m_db;
    // Names of the recordsets opened through Set, kept so that Close can close each of them.
    std::vector<std::string> m_sets;
    IniProfile m_savedIni;
};

} // namespace kora::test
