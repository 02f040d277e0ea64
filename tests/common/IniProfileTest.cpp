/*
 * Checks the INI functions on real files below a scratch folder. InitIni resolves the file name
 * and folders into an IniProfile, and the read, write and flush calls then work from that profile,
 * so it has to run first. The fixture redirects the home, Windows and temporary folders through
 * environment variables. Profile paths are upper-cased while the folders on disk keep their own
 * case, so on a case-sensitive system files must be found regardless of case. Two tests cover the
 * retrying of failed writes, one on a manual clock and one in real time.
 */
#include "common/IniProfile.h"
#include "platform/vb/Clock.h"

#include "TestSupport.h"
#include "common/Neighbours.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "support/ScopedEnv.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace kora;

class IniProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"home", "win", "tmp"})
            std::filesystem::create_directories(m_dir.file(folder));
        m_env.emplace_back(
            std::make_unique<kora::test::ScopedEnv>("KORA62_HOME", m_dir.file("home")));
        m_env.emplace_back(
            std::make_unique<kora::test::ScopedEnv>("KORA62_WINDIR", m_dir.file("win")));
        m_env.emplace_back(std::make_unique<kora::test::ScopedEnv>("TMPDIR", m_dir.file("tmp")));
    }
    // Put back before the scratch folder goes, in reverse order.
    void TearDown() override {
        // A vector does not promise the order in which it destroys its elements, so they are
        // removed one by one from the back.
        while (!m_env.empty())
            m_env.pop_back();
    }
    // Builds the form InitIni is expected to store: upper case with a closing slash.
    std::string Upper(const std::string& folder) const {
        return vb::UCase(m_dir.file(folder)) + "/";
    }
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    kora::test::ScratchDir m_dir;
    std::vector<std::unique_ptr<kora::test::ScopedEnv>> m_env;
};

// A bare name goes to the home folder, and a name with a folder is kept apart from its case. With
// IniInWindowsFolder any folder given is dropped, so C:\ALTRO\noverum.ini ends up in the Windows
// folder. An empty name becomes the program's name plus .INI.
TEST_F(IniProfileTest, InitIniNamesTheFileAndTheFolders) {
    struct Case {
        const char* name;
        int flags;
        std::string path;
    } cases[] = {
        {"settings.ini", 0, Upper("home") + "SETTINGS.INI"},
        {"C:\\X\\A.INI", 0, "C:\\X\\A.INI"},
        {"/dati/cat.ini", 0, "/DATI/CAT.INI"},
        {"", 0, Upper("home") + vb::UCase(ProgramFileName()) + ".INI"},
        {"noverum.ini", IniInWindowsFolder, Upper("win") + "NOVERUM.INI"},
        {"C:\\ALTRO\\noverum.ini", IniInWindowsFolder, Upper("win") + "NOVERUM.INI"},
        {"", IniInWindowsFolder, Upper("win") + vb::UCase(ProgramFileName()) + ".INI"},
    };
    for (const auto& c : cases) {
        IniProfile profile;
        InitIni(profile, c.name, c.flags);
        EXPECT_EQ(profile.Path, c.path) << c.name;
        EXPECT_EQ(profile.AppPath, Upper("home"));
        EXPECT_EQ(profile.WinDir, Upper("win"));
        // The system folder has no variable of its own here; it is expected below the Windows
        // folder.
        EXPECT_EQ(profile.SysDir, vb::UCase(m_dir.file("win") + "/system/"));
        EXPECT_EQ(profile.TempPath, Upper("tmp"));
    }
    // InitIni changes the working directory of the whole process, which affects relative paths
    // used afterwards.
    EXPECT_EQ(std::filesystem::current_path(), m_dir.file("home"))
        << "the program folder becomes current";
}

// A path in the file's _tmp_ section overrides TMPDIR. Section and key match in any case and
// blanks around the equals sign are ignored. The closing separator follows the style of the value:
// d:\tmp gets a backslash, /var/tmp/kora a slash.
TEST_F(IniProfileTest, TempPathFromTheFile) {
    std::ofstream(m_dir.file("home/KORLIBRI.INI")) << "[_Tmp_]\nPath=d:\\tmp\n";
    std::ofstream(m_dir.file("home/UNIX.INI")) << "[_tmp_]\npath = /var/tmp/kora\n";
    IniProfile profile;
    InitIni(profile, "KORLIBRI.INI");
    EXPECT_EQ(profile.TempPath, "D:\\TMP\\");
    InitIni(profile, "unix.ini");
    EXPECT_EQ(profile.TempPath, "/VAR/TMP/KORA/");
}

TEST_F(IniProfileTest, ReadAndWrite) {
    IniProfile profile;
    InitIni(profile, "KORLIBRI.INI");
    EXPECT_EQ(
        ReadIni(std::string("PARMS"), std::string("MACHINEID"), std::string("DEFAULT"), profile),
        "DEFAULT")
        << "missing file";
    WriteIni("PARMS", "MACHINEID", vb::Variant("BANCO1"), profile);
    WriteIni("PARMS", "NONAVO", vb::Variant("S"), profile);
    WriteIni("DATABASES", "LASTDB", vb::Variant(42), profile);
    // Written after the DATABASES section exists, this key must still land in PARMS, as the key
    // list below shows.
    WriteIni("PARMS", "VERANT", vb::Variant(""), profile);
    struct Case {
        std::optional<std::string> section;
        std::optional<std::string> key;
        std::optional<std::string> fallback;
        std::string value;
    } cases[] = {
        {std::string("parms"), std::string("machineid"), std::nullopt, "BANCO1"},
        {std::string("PARMS"), std::string("MISSING"), std::string("X"), "X"},
        {std::string("PARMS"), std::string("MISSING"), std::nullopt, ""},
        {std::string("DATABASES"), std::string("LASTDB"), std::nullopt, "42"},
        {std::string("PARMS"), std::string("VERANT"), std::string("X"), ""},
        {std::string("PARMS"), std::nullopt, std::nullopt,
         std::string("MACHINEID\0NONAVO\0VERANT\0", 24)},
        {std::nullopt, std::nullopt, std::nullopt, std::string("PARMS\0DATABASES\0", 16)},
        {std::string(""), std::string("X"), std::nullopt, std::string("PARMS\0DATABASES\0", 16)},
    };
    // The fallback applies to a missing key, not to an empty value: VERANT gives "" despite the
    // fallback X. Without a key the answer lists the key names, each ended by a zero byte: 10 + 7
    // + 7 = 24. Without a section, or with an empty one, it lists the sections: 6 + 10 = 16.
    for (const auto& c : cases)
        EXPECT_EQ(ReadIni(c.section, c.key, c.fallback, profile), c.value)
            << c.section.value_or("<none>") << "/" << c.key.value_or("<none>");
    std::string file = Read(m_dir.file("home/KORLIBRI.INI"));
    auto at = file.find("VERANT=");
    ASSERT_NE(at, std::string::npos) << "an empty value stays as key=";
    // "VERANT=" is seven characters long, so the line end must follow directly; either line-end
    // style is accepted.
    EXPECT_TRUE(file[at + 7] == '\r' || file[at + 7] == '\n') << file;
}

TEST_F(IniProfileTest, ReadIniKeys) {
    std::ofstream(m_dir.file("home/KORLIBRI.INI"))
        << "[DATABASES]\nLASTDB=x\n; nota\nACTIVEDB=y\nSOLO\n";
    IniProfile profile;
    InitIni(profile, "KORLIBRI.INI");
    BoundedArray<std::string> keys;
    ReadIniKeys("DATABASES", keys, profile);
    // Element 0 holds the number of keys as text and the names follow in file order. The comment
    // line is skipped, while SOLO counts as a key without an equals sign.
    EXPECT_EQ(keys.items, (std::vector<std::string>{"3", "LASTDB", "ACTIVEDB", "SOLO"}));
    ReadIniKeys("MISSING", keys, profile);
    // The array is replaced, not extended: a missing section leaves just the count 0.
    EXPECT_EQ(keys.items, (std::vector<std::string>{"0"}));
}

TEST_F(IniProfileTest, FlushLeavesTheFileAsItIs) {
    IniProfile profile;
    InitIni(profile, "NOVERUM.INI", IniInWindowsFolder);
    WriteIni("SERVER", "DB", vb::Variant("C:\\DATI\\CAT.MDB"), profile);
    std::string before = Read(m_dir.file("win/NOVERUM.INI"));
    FlushIni(profile);
    EXPECT_EQ(Read(m_dir.file("win/NOVERUM.INI")), before);
    EXPECT_NE(before.find("DB=C:\\DATI\\CAT.MDB"), std::string::npos);
}

TEST_F(IniProfileTest, UnwritableFileRaises32010AfterRetrying) {
    std::ofstream(m_dir.file("home/blocker")) << "a file, not a folder";
    IniProfile profile;
    // The path needs a folder where a plain file stands, so creating X.INI fails however often it
    // is tried.
    InitIni(profile, m_dir.file("home/blocker") + "/X.INI");
    // The 3 s of retrying pass on the program's clock, not in real time.
    vb::ManualClock clock;
    vb::ScopedClock useClock(clock);
    auto start = std::chrono::steady_clock::now();
    try {
        WriteIni("S", "K", vb::Variant("v"), profile);
        FAIL() << "no error";
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.Number(), 32010);
        // The message carries the resolved upper-case path from the profile, not the name passed
        // to InitIni.
        EXPECT_EQ(error.Description(), "Impossibile aggiornare " + profile.Path);
    }
    EXPECT_GE(clock.Slept(), 3000u);
    // The limit allows for a last pause that runs a little past 3 s.
    EXPECT_LT(clock.Slept(), 3300u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));

    // An empty value that cannot be written is neither retried nor reported.
    const auto slept = clock.Slept();
    EXPECT_NO_THROW(WriteIni("S", "K", vb::Variant(""), profile));
    EXPECT_EQ(clock.Slept(), slept);
}

TEST_F(IniProfileTest, WriteSucceedsOnceTheObstacleGoes) {
    std::string blocker = m_dir.file("home/later");
    std::ofstream(blocker) << "x";
    IniProfile profile;
    InitIni(profile, blocker + "/X.INI");
    // The thread swaps the file for a folder after 600 ms of real time, well within the 3 s of
    // retrying, so no manual clock is used.
    std::thread fix([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        std::filesystem::remove(blocker);
        std::filesystem::create_directory(blocker);
    });
    EXPECT_NO_THROW(WriteIni("S", "K", vb::Variant("v"), profile));
    // A thread must be joined before its object is destroyed, or the program terminates.
    fix.join();
    EXPECT_EQ(ReadIni(std::string("S"), std::string("K"), std::nullopt, profile), "v");
}

} // namespace
