// The lock table beside a file database: what one station writes is what
// the others read, the file goes with its last entry, and no temporary file
// is left whichever way a write takes.

#include "DbTestSupport.h"

#include "common/StringUtilities.h"
#include "data/definition/StationStore.h"
#include "platform/dao/Dao.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kora::test {
namespace {

// Opens one database twice and gives each handle its own StationStore, so that the two stand for
// two stations sharing a folder.
class StationStoreTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        m_db = dao::engine().CreateDatabase(m_dir.file("S.MDB"));
        m_mine = StationStore::For(m_db);
        m_other = StationStore::For(dao::engine().OpenDatabase(m_dir.file("S.MDB")));
    }
    // Files of the folder other than the database and its own lock files.
    std::vector<std::string> Strays() const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) {
            const std::string name = e.path().filename().string();
            // The lock file S.LCK is passed over here because its presence is checked on its own.
            // The "MDB-" test covers names such as S.MDB-journal, which the database engine may
            // keep beside the file.
            if (name.rfind("S.", 0) == 0 &&
                (name == "S.MDB" || name == "S.LCK" || name == "S.LK2" || name == "S.LDB" ||
                 name.find("MDB-") != std::string::npos))
                continue;
            found.push_back(name);
        }
        return found;
    }

    // Declared first and so destroyed last: the stores and the database are let go before the
    // folder is.
    ScratchDir m_dir;
    dao::DatabasePtr m_db;
    std::unique_ptr<StationStore> m_mine, m_other;
};

TEST_F(StationStoreTest, WhatOneStationWritesTheOtherReadsAndTheLastEntryTakesTheFile) {
    // The times are a half and three quarters of a day, which binary floating point holds exactly,
    // so they can be compared for equality after the trip through the file.
    const LockEntry a{7, "CATALOGO", 46000.5, "111", "F1"};
    const LockEntry b{9, "AUTORI", 46000.75, "222", "F2"};
    const struct {
        const char* what;
        std::vector<LockEntry> entries;
    } steps[] = {
        {"the first entry, no file yet", {a}},
        {"a second beside it", {a, b}},
        {"the first gone", {b}},
        {"the last gone", {}},
        {"again from no file", {b, a}},
        {"the file once more emptied", {}},
    };
    const std::string lck = m_dir.file("S.LCK");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(m_mine->HoldLocks());
        // The list given replaces the whole table: writing {b} after {a, b} is how the first entry
        // is removed.
        ASSERT_TRUE(m_mine->WriteLocks(step.entries));
        // Released before the other station asks for the same lock, since both run in this one
        // thread.
        m_mine->ReleaseLocks();
        ASSERT_TRUE(m_other->HoldLocks());
        const std::vector<LockEntry> read = m_other->ReadLocks();
        m_other->ReleaseLocks();
        // Has to stop the test on a mismatch, because the loop below indexes the expected entries
        // by the count read.
        ASSERT_EQ(read.size(), step.entries.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].Unk, step.entries[i].Unk);
            EXPECT_EQ(read[i].TbName, step.entries[i].TbName);
            EXPECT_EQ(read[i].LockTime, step.entries[i].LockTime);
            EXPECT_EQ(read[i].MyID, step.entries[i].MyID);
            EXPECT_EQ(read[i].WorkSet, step.entries[i].WorkSet);
        }
        EXPECT_EQ(std::filesystem::exists(lck), !step.entries.empty());
        // The message is built only when the check fails, so front() is not reached with an empty
        // list.
        EXPECT_TRUE(Strays().empty()) << Strays().front();
    }
}

} // namespace
} // namespace kora::test
