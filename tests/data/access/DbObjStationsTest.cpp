// Several stations on one database file, each a process of its own: saves
// that run at the same time, and a station killed in the middle of saving.

#include "AccessTestSupport.h"

#include "data/definition/FieldValues.h"
#include "platform/dao/sql/JetSql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

class DbObjStationsTest : public AccessTest {
protected:
    long Count(const std::string& sql) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const long n = rs->Fields(0)->Value().ToLong();
        rs->Close();
        db->Close();
        return n;
    }
    pid_t Station(const std::string& name, int count) {
        const std::string mdb = m_folder.Mdb();
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            try {
                SaveRecords(mdb, name, count);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    EXPECT_EQ(IntegrityCheck(mdb), "ok");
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
