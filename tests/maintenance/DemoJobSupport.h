#pragma once
// The demo catalogue as the first start makes it, for the console and its
// jobs: records stored through the record layer, raw SQL to damage it, a
// second copy to load from, every table's rows read straight from the file
// to tell what a job changed, and consoles that stop a job or kill the
// process with SIGKILL at a chosen step or checkpoint.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/JobFrame.h"
#include "maintenance/JobRun.h"
#include "maintenance/KillConsoles.h"
#include "platform/dao/Dao.h"
#include "platform/dao/sql/JetSql.h"
#include "shell/ShellTestSupport.h"

namespace kora::test {

// ---- The file read and written straight ------------------------------------

// The file as the engine opens it: with its collation and functions.
inline sqlite3* OpenRaw(const std::string& path, bool write = false) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK)
        dao::sql::RegisterJet(db);
    return db;
}

inline std::vector<std::string> TableNames(sqlite3* db) {
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return tables;
}

// Table name -> its rows, each row its columns joined.
using Snapshot = std::map<std::string, std::vector<std::string>>;

// A killed session stays registered until the station signs off.
inline const char* KilledSession = "@IDUSERS.*";

// Every table's rows, each row its columns' texts joined, sorted; columns
// named in `ignored` ("TABLE.COLUMN" or "*.COLUMN") left out.
// "TABLE.*" leaves the table out.
inline Snapshot TakeSnapshot(const std::string& mdb, const std::set<std::string>& ignored = {}) {
    Snapshot snap;
    sqlite3* db = OpenRaw(mdb);
    if (!db) return snap;
    sqlite3_stmt* st = nullptr;
    for (const std::string& table : TableNames(db)) {
        // The engine's own numbering of new rows.
        if (table == "sqlite_sequence" || ignored.count(table + ".*")) continue;
        std::vector<std::string>& rows = snap[table];
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                std::string column = sqlite3_column_name(st, c);
                for (char& ch : column)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                const bool keyTable = table.rfind("K_", 0) == 0;
                if (ignored.count(table + "." + column) || ignored.count("*." + column) ||
                    (keyTable && ignored.count("K_*." + column)))
                    continue;
                const unsigned char* text = sqlite3_column_text(st, c);
                row += column + "=" +
                       (text ? std::string(reinterpret_cast<const char*>(text)) : "<null>") + "|";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        std::sort(rows.begin(), rows.end());
    }
    sqlite3_close(db);
    return snap;
}

// The tables whose rows differ, with the first difference.
inline std::string Differences(const Snapshot& a, const Snapshot& b) {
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
        std::set_difference(rows.begin(), rows.end(), it->second.begin(), it->second.end(),
                            std::back_inserter(onlyA));
        std::set_difference(it->second.begin(), it->second.end(), rows.begin(), rows.end(),
                            std::back_inserter(onlyB));
        if (!onlyA.empty()) out += "  before only: " + onlyA.front() + "\n";
        if (!onlyB.empty()) out += "  after only: " + onlyB.front() + "\n";
    }
    for (const auto& [table, rows] : b)
        if (!a.count(table)) out += table + ": new\n";
    return out;
}

// Columns a copy made at another moment writes differently.
inline bool Stamp(const std::string& column) {
    return column == "DATECREATION" || column == "DATELASTUPDATE" || column == "UNIQUEKEY";
}

// Every table's rows in rowid order, without the stations' sessions.
inline Snapshot Rows(const std::string& path, bool withStamps = true) {
    Snapshot snap;
    sqlite3* db = OpenRaw(path);
    if (!db) return snap;
    sqlite3_stmt* st = nullptr;
    for (const std::string& t : TableNames(db)) {
        // The stations' sessions: a killed station leaves its own.
        if (t.rfind("@", 0) == 0) continue;
        std::vector<std::string>& rows = snap[t];
        const std::string sql = "SELECT * FROM \"" + t + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (!withStamps && Stamp(sqlite3_column_name(st, c))) continue;
                const unsigned char* v = sqlite3_column_text(st, c);
                row += std::string(sqlite3_column_name(st, c)) + "=" +
                       (v ? reinterpret_cast<const char*>(v) : "<null>") + "|";
            }
            // The schema rows of the sessions' tables, which a station
            // makes when it opens the database, not a job.
            if (row.rfind("TableName=@", 0) == 0) continue;
            rows.push_back(row);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return snap;
}

// The tables whose rows differ.
inline std::vector<std::string> Changed(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> names;
    for (const auto& [t, rows] : after) {
        auto b = before.find(t);
        if (b == before.end() || b->second != rows) names.push_back(t);
    }
    for (const auto& [t, rows] : before)
        if (!after.count(t)) names.push_back(t);
    return names;
}

inline std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = OpenRaw(path);
    std::string result;
    sqlite3_exec(
        db, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0] ? values[0] : "";
            return 0;
        },
        &result, nullptr);
    sqlite3_close(db);
    return result;
}

inline void Exec(const std::string& path, const std::string& sql) {
    sqlite3* db = OpenRaw(path, true);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << sql;
    sqlite3_free(message);
    sqlite3_close(db);
}

// The first column of the first row as a number; -1 without a row.
inline long long Count(const std::string& path, const std::string& sql) {
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* st = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// The first column of the first row as text; "" without a row or for NULL.
inline std::string Scalar(const std::string& path, const std::string& sql) {
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* st = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// A title saved as the record window saves it (with its search keys), and
// its holdings, one per inventory, straight into the holdings table.
inline std::int32_t AddTitle(const std::string& path, const std::string& title,
                             const std::string& author, std::vector<std::string> inventories) {
    std::int32_t unk = 0;
    {
        auto db = std::make_shared<DbObj>();
        db->OpenDataBase(path);
        std::string set = db->OpenRecordset("DEMO", "CATALOGO", 1, "PRIMARY");
        std::shared_ptr<MaskCollection> mask = db->MFIELDS(set);
        for (std::int32_t i = 1; i <= mask->Count(); ++i)
            mask->Item(i)->FieldValue = vb::Variant();
        (*mask->Find("TITOLO"))->FieldValue = vb::Variant(title);
        (*mask->Find("AUTORE"))->FieldValue = vb::Variant(author);
        db->RecUpdate(set, *mask, true);
        unk = static_cast<std::int32_t>((*mask->Find("UNK"))->FieldValue.ToLong());
        db->CloseRecordset(set);
        db->ShutDown();
    }
    dao::DatabasePtr db = dao::engine().OpenDatabase(path);
    dao::RecordsetPtr rs = db->OpenRecordset("POSSEDUTO", dao::dbOpenTable);
    for (const std::string& inv : inventories) {
        rs->AddNew();
        rs->SetValue("MAINUNK", vb::Variant(unk));
        rs->SetValue("UNKLNK", vb::Variant(unk));
        rs->SetValue("INV", vb::Variant(inv));
        rs->SetValue("COLLOCAZIONE", vb::Variant("NAR " + inv.substr(inv.size() - 2)));
        rs->SetValue("STATUS", vb::Variant("D"));
        rs->Update();
    }
    rs->Close();
    db->Close();
    return unk;
}

// ---- Consoles that stop or kill a job ---------------------------------------

// Kills the process at the step given, as a power cut would (jobs without
// a checkpoint).
class KillAtStep : public JobConsole {
public:
    KillAtStep() = default;
    explicit KillAtStep(int step) : killAtCall(step) {}
    int killAtCall = 0;
    int calls = 0;
    void OnStep(std::int64_t) override {
        if (++calls == killAtCall) ::raise(SIGKILL);
    }
};

// Suspends the job at the step given (the operator's "Chi&udi" and Yes).
class StopAtStep : public JobConsole {
public:
    explicit StopAtStep(int step) : m_step(step) {}
    void OnStep(std::int64_t) override {
        if (++m_calls == m_step) {
            JobRunning = false;
            SetNextAnswer(mb::IdYes);
        }
    }
    void OnCheckpoint(const std::string& section) override { Checkpoints.push_back(section); }
    std::vector<std::string> Checkpoints;

private:
    int m_step;
    int m_calls = 0;
};

// Suspends the job at the step given and kills the process as soon as the
// checkpoint of the section given is written.
class KillAtCheckpointOf : public StopAtStep {
public:
    KillAtCheckpointOf(int step, std::string section)
        : StopAtStep(step), m_section(std::move(section)) {}
    void OnCheckpoint(const std::string& section) override {
        if (section == m_section) ::raise(SIGKILL);
    }

private:
    std::string m_section;
};

// Runs job in a child process against console; true when the child was
// killed (a job that ended on its own returns false).
inline bool KilledIn(const std::function<void()>& job, JobConsole& console) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        JobConsoleHook().Install(ServiceOf<JobConsole>(console));
        try {
            job();
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// ---- The fixture -------------------------------------------------------------

// The demo made as the first start makes it, with the console's path and
// the database INI set as the shell sets them. The database jobs' tests
// work for the maintenance profile; the console's tests install the
// operator each of them needs.
class DemoJobTest : public ::testing::Test {
protected:
    explicit DemoJobTest(bool maintenanceProfile = false)
        : m_maintenanceProfile(maintenanceProfile) {}

    void SetUp() override {
        ErrClear(true);
        ClearNextAnswers();
        m_savedIni = DbIni();
        ASSERT_EQ(Prepare(), "");
        m_mdb = m_install.HomeFile("CATALOGO.MDB");
        // The jobs' tests store the records they work on in an empty catalogue.
        WithoutShippedTitles(m_mdb);
        DbIni().Path = m_install.HomeFile("CATALOGO.INI");
        CurrentDbPath() = m_mdb;
        if (m_maintenanceProfile)
            MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"MANUT", true}; });
    }
    void TearDown() override {
        Close();
        JobConsoleHook().Reset();
        MaintenanceOperatorHook().Reset();
        CurrentDbPath().clear();
        DbIni() = m_savedIni;
        ClearNextAnswers();
        ErrClear(true);
    }
    // The demo as the first start makes it, unless a test edits it.
    virtual std::string Prepare() {
        return shell::PrepareDemoCatalogue(m_install.Home(), Examples());
    }
    // A second demo catalogue in a folder of its own.
    std::string SecondDemo(const std::string& name) {
        const std::string home = m_install.HomeFile(name);
        std::filesystem::create_directories(home);
        EXPECT_EQ(shell::PrepareDemoCatalogue(home, Examples()), "");
        WithoutShippedTitles(home + "/CATALOGO.MDB");
        return home + "/CATALOGO.MDB";
    }
    std::string Ini(const std::string& section, const std::string& key) {
        std::string value = ReadIni(section, key, std::string(), DbIni());
        return value.substr(0, value.find('\0'));
    }

    // The fixture's own database object, opened on first use.
    DbObj& Open() {
        if (!m_db) {
            m_db = std::make_shared<DbObj>();
            m_db->OpenDataBase(m_mdb);
        }
        return *m_db;
    }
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
        for (const MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        for (const auto& [name, value] : values) {
            MaskFieldRef* f = mask->Find(name);
            EXPECT_TRUE(f) << name << " is not in the mask of " << table;
            if (f) (*f)->FieldValue = vb::Variant(value);
        }
        m_db->RecUpdate(set, *mask, true);
        return static_cast<std::int32_t>(m_db->FieldValue(set, "UNK").ToLong());
    }

    // Runs job in a child that is killed at its checkpoint at step stopAt.
    void KillAtCheckpointIn(const std::function<void()>& job, int stopAt) {
        Close();
        KillAtCheckpoint console;
        console.stopAtCall = stopAt;
        ASSERT_TRUE(KilledIn(job, console)) << "the job ended before its checkpoint";
    }
    void KillAtStepIn(const std::function<void()>& job, int killAt) {
        Close();
        KillAtStep console(killAt);
        ASSERT_TRUE(KilledIn(job, console)) << "the job ended before the step";
    }
    // A copy of the database file as it is now.
    std::string CopyOf(const std::string& name) {
        Close();
        const std::string copy = m_install.HomeFile(name);
        std::filesystem::copy_file(m_mdb, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    void Restore(const std::string& copy) {
        Close();
        std::filesystem::copy_file(copy, m_mdb, std::filesystem::copy_options::overwrite_existing);
    }

    Installation m_install;
    std::string m_mdb;
    DbObjRef m_db;
    std::vector<std::string> m_sets;
    IniProfile m_savedIni;

private:
    bool m_maintenanceProfile;
};

} // namespace kora::test
