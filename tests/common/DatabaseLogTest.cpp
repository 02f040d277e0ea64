/*
 * Checks the text log kept beside the database: which calls write an entry, how an entry is laid
 * out and which file receives it. The tests point SetDbPath at a name in a scratch folder, call
 * WriteLog and read the raw bytes back. Program identity, log switch and database path outlive a
 * test, so the fixture sets the first two beforehand and empties the path afterwards.
 */
#include "common/DatabaseLog.h"

#include "TestSupport.h"
#include "common/Neighbours.h"
#include "platform/vb/Clock.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace kora;

class DatabaseLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgram({"Kora62", 1, 1, 62});
        LogEnabled = false;
    }
    void TearDown() override { SetDbPath(""); }
    std::string Read(const std::string& name) const {
        std::ifstream in(m_dir.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    kora::test::ScratchDir m_dir;
};

TEST_F(DatabaseLogTest, NothingWithoutADatabase) {
    SetDbPath("");
    WriteLog("evento", true);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));
}

TEST_F(DatabaseLogTest, OnlyForcedEntriesWhileTheSwitchIsOff) {
    SetDbPath(m_dir.file("CATALOGO.MDB"));
    WriteLog("non forzato");
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("CATALOGO.LOG")));
    // Forcing does not help an empty text: no entry is written and the file is not even created.
    WriteLog("", true);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("CATALOGO.LOG")));
    WriteLog("forzato", true);
    {
        LogEnabledScope on(true);
        WriteLog("acceso");
    }
    EXPECT_FALSE(LogEnabled);
    WriteLog("ancora non forzato");
    std::string log = Read("CATALOGO.LOG");
    EXPECT_NE(log.find(": forzato\r\n"), std::string::npos);
    EXPECT_NE(log.find(": acceso\r\n"), std::string::npos);
    // "ancora non forzato" contains the searched words too, so one search rules out both unforced
    // entries.
    EXPECT_EQ(log.find("non forzato"), std::string::npos);
}

TEST_F(DatabaseLogTest, EntryFormatAndAppending) {
    // The fraction .5 is half a day, hence noon. A fixed time lets the whole file be compared.
    vb::ManualClock clock(45292.5); // 01/01/2024 12:00:00
    vb::ScopedClock scoped(clock);
    SetDbPath(m_dir.file("CATALOGO.MDB"));
    WriteLog("primo", true);
    WriteLog("secondo", true);
    std::string expected;
    for (const char* text : {"primo", "secondo"})
        expected +=
            "[Kora62 1.1.62]\r\n01/01/2024 12.00.00\t" + ComputerName() + ": " + text + "\r\n";
    EXPECT_EQ(Read("CATALOGO.LOG"), expected);
    EXPECT_FALSE(ComputerName().empty());
}

TEST_F(DatabaseLogTest, LogNamedAfterTheDatabaseFoundWithoutRegardToCase) {
    // The existing name is lower case, so a match by exact case would start a second file.
    std::ofstream(m_dir.file("catalogo.log"), std::ios::binary) << "vecchio\r\n";
    // A stored path may carry a drive and backslashes.
    std::string stored = "C:" + m_dir.str() + "\\Catalogo.mdb";
    SetDbPath(stored);
    WriteLog("nuovo", true);
    std::string log = Read("catalogo.log");
    EXPECT_EQ(log.rfind("vecchio\r\n", 0), 0u);
    EXPECT_NE(log.find(": nuovo\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("CATALOGO.LOG")));
}

TEST_F(DatabaseLogTest, UnwritableLogIsSkippedSilently) {
    // A folder with the log's name makes opening it for writing fail.
    std::filesystem::create_directory(m_dir.file("CATALOGO.LOG"));
    SetDbPath(m_dir.file("CATALOGO.MDB"));
    EXPECT_NO_THROW(WriteLog("perso", true));
}

} // namespace
