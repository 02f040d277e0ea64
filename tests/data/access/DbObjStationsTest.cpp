// Several stations on one database file, each a process of its own: saves
// that run at the same time, and a station killed in the middle of saving.

#include "AccessTestSupport.h"

#include "data/definition/FieldValues.h"
#include "platform/dao/sql/JetSql.h"
#include "support/ServerBackEnd.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kora::test {
namespace {

// Adds count catalogue records with two authors each; a record refused as
// busy, locked or changed by another station is tried again. Returns the
// number of refusals.
int SaveRecords(const std::string& mdb, const std::string& station, int count) {
    auto db = std::make_shared<DbObj>();
    db->OpenDatabase(mdb);
    std::string set = db->OpenRecordset(station, "CATALOGO", 1, "TITOLO");
    std::shared_ptr<MaskCollection> mask = db->MFIELDS(set);
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        for (;;) {
            for (const MaskFieldRef& f : *mask)
                f->FieldValue = vb::Variant(std::string());
            mask->Item(vb::Variant("TITOLO"))->FieldValue =
                vb::Variant(station + " titolo " + std::to_string(i));
            mask->Item(vb::Variant("AUTORE"))->FieldValue =
                vb::Variant("Autore " + station + std::to_string(i) + " ; Secondo " + station);
            try {
                db->RecUpdate(set, *mask, true);
                break;
            } catch (const vb::Error& e) {
                ErrClear(true);
                if (!IsLockError(e.Number()) && e.Number() != ErrRecordLock) throw;
                ++refused;
            }
        }
    }
    db->CloseRecordset(set);
    db->ShutDown();
    return refused;
}

// Draws count numbers of the counter NUMCOLL, each saved and committed in a
// transaction of its own as a record save does, and writes them to out, one
// a line. A draw refused as busy is given back and tried again.
void DrawNumbers(const std::string& mdb, const std::string& station, int count,
                 const std::string& out) {
    auto db = std::make_shared<DbObj>();
    db->OpenDatabase(mdb);
    const std::string set = db->OpenRecordset(station, "CATALOGO", 1, "TITOLO");
    const std::string form = db->FormId(set);
    std::ofstream file(out);
    for (int i = 0; i < count; ++i) {
        for (;;) {
            try {
                db->BeginTrans(form, true);
                const std::int32_t number = db->GetAutoIncr(set, "NUMCOLL");
                db->SaveAutoIncr(set);
                db->CommitTrans(form);
                file << number << "\n" << std::flush;
                break;
            } catch (const vb::Error& e) {
                ErrClear(true);
                db->RollBack(form, true);
                db->RecFreeLock(set, 0, true);
                if (!IsLockError(e.Number()) && e.Number() != ErrRecordLock) throw;
            }
        }
    }
    std::string handle = set;
    db->CloseRecordset(handle);
    db->ShutDown();
}

std::vector<long> Numbers(const std::string& path) {
    std::vector<long> numbers;
    std::ifstream in(path);
    for (long n = 0; in >> n;)
        numbers.push_back(n);
    return numbers;
}

std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The text columns carry the engine's collation.
        dao::sql::RegisterJet(db);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return result;
}

void WaitFor(const std::string& path) {
    while (!std::filesystem::exists(path))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class DbObjStationsTest : public AccessTest {
protected:
    // Runs body in a station process of its own; an error ends it with 1.
    pid_t Forked(const std::function<void()>& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            try {
                body();
            } catch (const vb::Error& e) {
                std::fprintf(stderr, "station: %d %s\n", e.Number(), ErrState().Source.c_str());
                code = 1;
            } catch (...) {
                code = 1;
            }
            _exit(code);
        }
        return pid;
    }
    bool Succeeded(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    long Count(const std::string& sql) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const long n = rs->Fields(0)->Value().ToLong();
        rs->Close();
        db->Close();
        return n;
    }
    pid_t Station(const std::string& name, int count, const std::string& numbers = {}) {
        const std::string mdb = m_folder.Mdb();
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            try {
                if (numbers.empty())
                    SaveRecords(mdb, name, count);
                else
                    DrawNumbers(mdb, name, count, numbers);
            } catch (const vb::Error& e) {
                std::fprintf(stderr, "station %s: %d %s\n", name.c_str(), e.Number(),
                             ErrState().Source.c_str());
                code = 1;
            } catch (...) {
                code = 1;
            }
            _exit(code);
        }
        return pid;
    }
};

TEST_F(DbObjStationsTest, ConcurrentSavesLoseNothing) {
    const pid_t a = Station("A", 40);
    const pid_t b = Station("B", 40);
    int statusA = 0;
    int statusB = 0;
    waitpid(a, &statusA, 0);
    waitpid(b, &statusB, 0);
    ASSERT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
    ASSERT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO"), 80);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM K_AUTORI"), 160);
}

TEST_F(DbObjStationsTest, CountersDrawnByTwoStationsAtOnceNeverRepeatANumber) {
    AddCounterTable();
    const pid_t a = Station("A", 25, m_folder.File("a.txt"));
    const pid_t b = Station("B", 25, m_folder.File("b.txt"));
    int statusA = 0;
    int statusB = 0;
    waitpid(a, &statusA, 0);
    waitpid(b, &statusB, 0);
    ASSERT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
    ASSERT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
    std::vector<long> all = Numbers(m_folder.File("a.txt"));
    for (long n : Numbers(m_folder.File("b.txt")))
        all.push_back(n);
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 50u);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], static_cast<long>(i) + 1) << "numbers 1 to 50, each once";
    EXPECT_EQ(Count("SELECT LASTVALUE FROM AUTOINCR"), 50);
}

TEST_F(DbObjStationsTest, StationWaitingForAHeldCounterDrawsTheNumberAfterTheCommittedOne) {
    AddCounterTable();
    // The other station starts before this one opens the file (a connection
    // never crosses a fork), opens the database, says so and draws once told.
    const std::string ready = m_folder.File("ready");
    const std::string go = m_folder.File("go");
    const std::string out = m_folder.File("b.txt");
    const pid_t other = Forked([&] {
        auto db = std::make_shared<DbObj>();
        db->OpenDatabase(m_folder.Mdb());
        const std::string set = db->OpenRecordset("B", "CATALOGO", 1, "TITOLO");
        { std::ofstream(ready) << "1"; }
        WaitFor(go);
        const std::string form = db->FormId(set);
        db->BeginTrans(form, true);
        const std::int32_t number = db->GetAutoIncr(set, "NUMCOLL");
        db->SaveAutoIncr(set);
        db->CommitTrans(form);
        std::ofstream(out) << number << "\n";
        db->ShutDown();
    });
    WaitFor(ready);
    Open();
    const std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    const std::string form = m_db->FormId(set);
    // The first draw makes the counter row; this station then holds it inside
    // a save whose commit comes late, while the other asks for the counter.
    ASSERT_EQ(m_db->GetAutoIncr(set, "NUMCOLL"), 1);
    m_db->SaveAutoIncr(set);
    m_db->BeginTrans(form, true);
    ASSERT_EQ(m_db->GetAutoIncr(set, "NUMCOLL"), 2);
    m_db->SaveAutoIncr(set);
    { std::ofstream(go) << "1"; }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    m_db->CommitTrans(form);
    EXPECT_TRUE(Succeeded(other));
    EXPECT_EQ(Numbers(out), std::vector<long>{3});
    EXPECT_EQ(Count("SELECT LASTVALUE FROM AUTOINCR"), 3);
    std::string handle = set;
    m_db->CloseRecordset(handle);
}

TEST_F(DbObjStationsTest, StationOpensTheDatabaseWhileAnotherSaveLastsLongerThanTheBusyTime) {
    const std::string go = m_folder.File("go");
    const pid_t other = Forked([&] {
        WaitFor(go);
        auto db = std::make_shared<DbObj>();
        db->OpenDatabase(m_folder.Mdb());
        db->ShutDown();
    });
    Open();
    const std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    const std::string form = m_db->FormId(set);
    std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(set);
    m_db->BeginTrans(form, true);
    mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant(std::string("Lungo salvataggio"));
    m_db->RecUpdate(set, *mask, true);
    { std::ofstream(go) << "1"; }
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    m_db->CommitTrans(form);
    EXPECT_TRUE(Succeeded(other));
    std::string handle = set;
    m_db->CloseRecordset(handle);
}

TEST_F(DbObjStationsTest, StationKilledWhileSavingLeavesWholeRecords) {
    const std::string progress = m_folder.File("progress");
    const std::string mdb = m_folder.Mdb();
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            { std::ofstream(progress) << "1"; }
            SaveRecords(mdb, "K", 100000);
        } catch (...) {
        }
        _exit(0);
    }
    while (!std::filesystem::exists(progress))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A catalogue on a server takes longer to open: the kill comes once
    // records are being saved.
    for (int i = 0; i < 200 && OnServerBackEnd() && Count("SELECT COUNT(*) FROM CATALOGO") == 0;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    if (!OnServerBackEnd()) {
        EXPECT_EQ(IntegrityCheck(mdb), "ok");
    }
    const long records = Count("SELECT COUNT(*) FROM CATALOGO");
    EXPECT_GT(records, 0);
    // Every record saved has both of its search keys, and no key row is left
    // without its record.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM K_AUTORI"), 2 * records);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM K_AUTORI LEFT JOIN CATALOGO ON K_AUTORI.UNKLNK = "
                    "CATALOGO.UNK WHERE CATALOGO.UNK IS NULL"),
              0);
}

} // namespace
} // namespace kora::test
