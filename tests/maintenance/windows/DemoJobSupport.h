#pragma once
// The demo catalogue as the first start makes it, for the console's jobs:
// a second copy to load from, every table's rows read straight from the
// file to tell what a job changed, and a console that kills the process at
// a chosen step.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/JobFrame.h"
#include "maintenance/JobRun.h"
#include "platform/dao/Dao.h"
#include "platform/dao/sql/JetSql.h"
#include "shell/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace kora::test {

// The file as the engine opens it: with its collation and functions.
inline sqlite3* OpenRaw(const std::string& path, bool write = false) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK)
        dao::sql::RegisterJet(db);
    return db;
}

// Table name -> its rows, each row its columns joined, in rowid order.
using Snapshot = std::map<std::string, std::vector<std::string>>;

// Columns a copy made at another moment writes differently.
inline bool Stamp(const std::string& column) {
    return column == "DATECREATION" || column == "DATELASTUPDATE" || column == "UNIQUEKEY";
}

inline Snapshot Rows(const std::string& path, bool withStamps = true) {
    Snapshot snap;
    sqlite3* db = OpenRaw(path);
    if (!db) return snap;
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& t : tables) {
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
    sqlite3_stmt* st = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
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

// Kills the process at the step given, as a power cut would.
class KillAtStep : public JobConsole {
public:
    explicit KillAtStep(int step) : m_step(step) {}
    void OnStep(std::int64_t) override {
        if (++m_calls == m_step) ::raise(SIGKILL);
    }

private:
    int m_step;
    int m_calls = 0;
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

// The demo made as the first start makes it, with the console's path and
// the database INI set as the shell sets them.
class DemoJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        ClearNextAnswers();
        m_savedIni = DbIni();
        ASSERT_EQ(Prepare(), "");
        m_mdb = m_install.HomeFile("CATALOGO.MDB");
        DbIni().Path = m_install.HomeFile("CATALOGO.INI");
        CurrentDbPath() = m_mdb;
    }
    void TearDown() override {
        JobConsoleHook().Reset();
        MaintenanceOperatorHook().Reset();
        CurrentDbPath().clear();
        DbIni() = m_savedIni;
        ClearNextAnswers();
        ErrClear(true);
    }
    virtual std::string Prepare() {
        return shell::PrepareDemoCatalogue(m_install.Home(), Examples());
    }
    // A second demo catalogue in a folder of its own.
    std::string SecondDemo(const std::string& name) {
        const std::string home = m_install.HomeFile(name);
        std::filesystem::create_directories(home);
        EXPECT_EQ(shell::PrepareDemoCatalogue(home, Examples()), "");
        return home + "/CATALOGO.MDB";
    }
    std::string Ini(const std::string& section, const std::string& key) {
        std::string v = ReadIni(section, key, std::string(), DbIni());
        return v.substr(0, v.find('\0'));
    }
    Installation m_install;
    std::string m_mdb;
    IniProfile m_savedIni;
};

} // namespace kora::test
