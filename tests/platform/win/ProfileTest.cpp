// The profile functions on real files: buffer rules, defaults, writes that
// keep the file, atomic replacement and writers in several processes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "platform/win/Profile.h"

namespace {

using win::DWORD;

namespace fs = std::filesystem;

// Runs the profile functions on real files in a scratch folder, where the fixture writes a fresh
// TEST.INI before each test. Results are checked in two ways: through the functions themselves,
// for what a program would see, and as raw bytes, for what must stay unchanged in the file. Binary
// streams keep the CRLF line endings visible in both directions. The later tests go beyond the
// text to permissions, leftover temporary files, the folder of bare names and several processes
// writing at once.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream closes on return, so the whole text is on file before a
// profile function opens it.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The test framework makes a new object for each test, so changes to TEST.INI or extra files in
// its folder do not reach the next one.
class WinProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // Num has blanks on both sides of its value and Empty has none at all; the tests of
        // trimming and defaults rely on both.
        m_ini = m_dir.file("TEST.INI");
        WriteAll(m_ini, "[PARMS]\r\nMACHINEID=BANCO1\r\nNONAVO=S\r\nEmpty=\r\nNum= 42 "
                        "\r\n\r\n[DATABASES]\r\nLASTDB=C:\\CAT.MDB\r\n");
    }
    // Returns what the call reports as copied, cut by its count and not at the first NUL, so a
    // list comes back with the NULs between its names. The section, key and default may be null,
    // as the function under test allows.
    std::string Read(const char* section, const char* key, const char* def, unsigned size = 8192) {
        std::vector<char> buffer(size + 1, '#');
        DWORD n =
            win::GetPrivateProfileString(section, key, def, buffer.data(), size, m_ini.c_str());
        return std::string(buffer.data(), n);
    }
    kora::test::ScratchDir m_dir;
    // Read and most calls use this path, so a test that wants other contents rewrites the file and
    // keeps the name.
    std::string m_ini;
};

TEST_F(WinProfile, TheNextWriteRemovesWhatAKilledWriteLeft) {
    // A leftover is known by its full form: a dot, the file's name, a dot, six characters and
    // ".tmp". The rows marked false each break one part of it: no ending, seven characters,
    // another file's name, no leading dot. Such files may belong to someone else and must stay.
    struct Leftover {
        const char* name;
        bool removed;
    } leftovers[] = {
        {".TEST.INI.a1B2c3.tmp", true}, // a write killed before its rename
        {".TEST.INI.a1B2c3", false},      {".TEST.INI.a1B2c3d.tmp", false},
        {".ALTRO.INI.a1B2c3.tmp", false}, {"TEST.INI.a1B2c3.tmp", false},
    };
    for (const Leftover& l : leftovers)
        WriteAll(m_dir.file(l.name), "[PARMS]\r\nMEZZO=");
    ASSERT_TRUE(win::WritePrivateProfileString("PARMS", "NONAVO", "N", m_ini.c_str()));
    for (const Leftover& l : leftovers)
        EXPECT_EQ(fs::exists(m_dir.file(l.name)), !l.removed) << l.name;
    EXPECT_EQ(Read("PARMS", "NONAVO", ""), "N");
    EXPECT_EQ(Read("PARMS", "MACHINEID", ""), "BANCO1");
    // The write's own new text never stays beside the file.
    for (const auto& entry : fs::directory_iterator(m_dir.path())) {
        const std::string name = entry.path().filename().string();
        // ".TEST.INI." has 10 characters, the random part 6 and ".tmp" 4, together 20. The length
        // is needed because the leftover with seven characters has the same beginning and ending
        // and rightly stays.
        if (name.starts_with(".TEST.INI.") && name.ends_with(".tmp") && name.size() == 20)
            ADD_FAILURE() << "left behind: " << name;
    }
}

TEST_F(WinProfile, ValueDefaultAndMissingFile) {
    EXPECT_EQ(Read("PARMS", "MACHINEID", "X"), "BANCO1");
    EXPECT_EQ(Read("parms", "nonavo", "N"), "S");
    // The default stands in for a missing key only; a key that is there without a value gives an
    // empty text.
    EXPECT_EQ(Read("PARMS", "Empty", "dflt"), "");
    EXPECT_EQ(Read("PARMS", "Missing", "dflt"), "dflt");
    EXPECT_EQ(Read("PARMS", "Missing", "dflt   "),
              "dflt"); // trailing blanks of the default dropped
    EXPECT_EQ(Read("PARMS", "Missing", nullptr), "");
    EXPECT_EQ(Read("NOSECTION", "MACHINEID", "dflt"), "dflt");

    char buffer[64];
    const std::string missing = m_dir.file("NONE.INI");
    EXPECT_EQ(
        win::GetPrivateProfileString("A", "B", "dflt", buffer, sizeof buffer, missing.c_str()), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_FALSE(fs::exists(missing)); // reading creates nothing
}

TEST_F(WinProfile, ListsEndInDoubleNul) {
    // A null section lists the sections and a null key the keys. Each name counts with its NUL, 6
    // + 10 = 16 here, and the NUL that closes the list is not counted. The default plays no part
    // when the list has entries.
    EXPECT_EQ(Read(nullptr, nullptr, "ignored"), std::string("PARMS\0DATABASES\0", 16));
    EXPECT_EQ(Read("PARMS", nullptr, "ignored"),
              std::string("MACHINEID\0NONAVO\0Empty\0Num\0", 27));

    char buffer[64];
    // The filling shows that the NULs found afterwards were written by the call.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    DWORD n = win::GetPrivateProfileString("PARMS", nullptr, nullptr, buffer, sizeof buffer,
                                           m_ini.c_str());
    // n is the place of the closing NUL, and the one before it ends the last name.
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[n - 1], '\0');

    std::fill(std::begin(buffer), std::end(buffer), '#');
    n = win::GetPrivateProfileSection("PARMS", buffer, sizeof buffer, m_ini.c_str());
    // The four entries with their NULs take 17 + 9 + 7 + 7 = 40 bytes, which is n; the closing NUL
    // makes 41. "Num= 42 " comes out as "Num=42".
    EXPECT_EQ(std::string(buffer, n + 1),
              std::string("MACHINEID=BANCO1\0NONAVO=S\0Empty=\0Num=42\0\0", 41));

    n = win::GetPrivateProfileSectionNames(buffer, sizeof buffer, m_ini.c_str());
    EXPECT_EQ(std::string(buffer, n), std::string("PARMS\0DATABASES\0", 16));

    // A missing section or file lists nothing: the buffer holds two NULs.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(win::GetPrivateProfileSection("NOSUCH", buffer, sizeof buffer, m_ini.c_str()), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '\0');
}

// A text that is too long is cut to size - 1 characters and one NUL, a list to size - 2 and two
// NULs. For the sections in 8 bytes, "PARMS" with its NUL fills 6 and two more NULs follow. BANCO1
// in 7 bytes fits and returns 6, which is also size - 1, so the count alone does not tell a full
// buffer from a cut text.
TEST_F(WinProfile, BufferTooSmall) {
    struct Case {
        const char* section;
        const char* key;
        unsigned size;
        std::string expected; // the buffer's first size bytes
        DWORD returned;
    };
    const Case cases[] = {
        {"PARMS", "MACHINEID", 4, std::string("BAN\0", 4), 3},    // size - 1
        {"PARMS", "MACHINEID", 7, std::string("BANCO1\0", 7), 6}, // fits exactly
        {"PARMS", "MACHINEID", 1, std::string("\0", 1), 0},
        {nullptr, nullptr, 8, std::string("PARMS\0\0\0", 8), 6}, // size - 2, two NULs
        {nullptr, nullptr, 5, std::string("PAR\0\0", 5), 3},
        {"PARMS", nullptr, 13, std::string("MACHINEID\0N\0\0", 13), 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size));
        // Four spare bytes behind the stated size show a write past the end without damaging other
        // memory.
        std::vector<char> buffer(c.size + 4, '#');
        DWORD n = win::GetPrivateProfileString(c.section, c.key, "", buffer.data(), c.size,
                                               m_ini.c_str());
        EXPECT_EQ(n, c.returned);
        EXPECT_EQ(std::string(buffer.data(), c.size), c.expected);
        EXPECT_EQ(buffer[c.size], '#'); // nothing written past the buffer
    }
    // With no room at all the null buffer must not be touched.
    EXPECT_EQ(win::GetPrivateProfileString("PARMS", "MACHINEID", "", nullptr, 0, m_ini.c_str()),
              0u);
}

TEST_F(WinProfile, Integers) {
    // The value is read as a sign and leading digits, so 12abc gives 12 and abc gives 0. The
    // default 99 is used only for a missing or empty value, not for one that is no number. G is
    // held at the largest 32-bit value instead of wrapping, and the quotes around 17 go before the
    // number is read.
    WriteAll(m_ini, "[N]\nA=42\nB= -7\nC=12abc\nD=abc\nE=\nF=+5\nG=99999999999\nH=\"17\"\n");
    struct Case {
        const char* key;
        std::int32_t expected;
    };
    const Case cases[] = {{"A", 42}, {"B", -7},         {"C", 12}, {"D", 0},       {"E", 99},
                          {"F", 5},  {"G", 2147483647}, {"H", 17}, {"Missing", 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(win::GetPrivateProfileInt("N", c.key, 99, m_ini.c_str()), c.expected);
    }
}

TEST_F(WinProfile, WriteKeepsTheRestOfTheFile) {
    WriteAll(m_ini, "; header comment\r\n[PARMS]\r\nMACHINEID=BANCO1\r\n; keep "
                    "me\r\nNONAVO=S\r\n\r\n[OTHER]\r\nX=1\r\n");
    // The asked "parms" finds [PARMS] and the header keeps its spelling.
    ASSERT_TRUE(win::WritePrivateProfileString("parms", "NONAVO", "N", m_ini.c_str()));
    // An empty text writes "VERANT=", while a null value would delete the key. The new line goes
    // after the last entry of the section, before the blank line that parts it from [OTHER].
    ASSERT_TRUE(win::WritePrivateProfileString("PARMS", "VERANT", "", m_ini.c_str()));
    ASSERT_TRUE(win::WritePrivateProfileString("NEW", "K", "v v", m_ini.c_str()));
    EXPECT_EQ(ReadAll(m_ini), "; header comment\r\n[PARMS]\r\nMACHINEID=BANCO1\r\n; keep "
                              "me\r\nNONAVO=N\r\nVERANT=\r\n\r\n[OTHER]\r\nX=1\r\n"
                              "\r\n[NEW]\r\nK=v v\r\n");
    EXPECT_EQ(Read("PARMS", "VERANT", "dflt"), ""); // written empty, not deleted
}

TEST_F(WinProfile, NullValueDeletesKeyAndNullKeyDeletesSection) {
    // Null as the value removes one key; null as the key, further down, removes the whole section
    // with its header.
    ASSERT_TRUE(win::WritePrivateProfileString("PARMS", "NONAVO", nullptr, m_ini.c_str()));
    EXPECT_EQ(Read("PARMS", "NONAVO", "gone"), "gone");
    EXPECT_EQ(Read("PARMS", "MACHINEID", ""), "BANCO1");
    ASSERT_TRUE(win::WritePrivateProfileString("PARMS", nullptr, nullptr, m_ini.c_str()));
    EXPECT_EQ(Read(nullptr, nullptr, ""), std::string("DATABASES\0", 10));
    EXPECT_EQ(Read("DATABASES", "LASTDB", ""), "C:\\CAT.MDB");

    // Deleting from a file that does not exist succeeds and creates nothing.
    const std::string missing = m_dir.file("NONE.INI");
    // Nothing to delete counts as done, so a caller need not test for the file first.
    EXPECT_TRUE(win::WritePrivateProfileString("A", "B", nullptr, missing.c_str()));
    EXPECT_TRUE(win::WritePrivateProfileString("A", nullptr, nullptr, missing.c_str()));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(WinProfile, FlushWithAllNullSucceedsAndChangesNothing) {
    const std::string before = ReadAll(m_ini);
    // With the section null as well, a null key does not mean deleting a section: the call is only
    // a request to flush.
    EXPECT_TRUE(win::WritePrivateProfileString(nullptr, nullptr, nullptr, m_ini.c_str()));
    EXPECT_EQ(ReadAll(m_ini), before);
}

TEST_F(WinProfile, RefusedWritesLeaveTheFileAlone) {
    const std::string before = ReadAll(m_ini);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // The first two rows would bring in lines and a header of their own, and "K=V" would be read
    // back as key K. A null section is refused once a key is given, unlike the call with all three
    // null.
    const Case cases[] = {
        {"PARMS", "K", "a\r\n[DATABASES]\r\nLASTDB=evil"},
        {"PARMS]\r\n[X", "K", "v"},
        {"PARMS", "K=V", "v"},
        {"PARMS", "", "v"},
        {nullptr, "K", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Cleared first, so the code checked below can only come from this call.
        win::SetLastError(0);
        EXPECT_FALSE(win::WritePrivateProfileString(c.section, c.key, c.value, m_ini.c_str()));
        EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(ReadAll(m_ini), before);
}

TEST_F(WinProfile, NewFileIsCreatedInAMissingFolderNever) {
    const std::string fresh = m_dir.file("fresh.ini");
    ASSERT_TRUE(win::WritePrivateProfileString("S", "K", "v", fresh.c_str()));
    // A new file has no line ending to follow and gets CRLF.
    EXPECT_EQ(ReadAll(fresh), "[S]\r\nK=v\r\n");

    const std::string deep = m_dir.file("nofolder/x.ini");
    // The file may be created but its folder is not, and the error names the path as the cause.
    EXPECT_FALSE(win::WritePrivateProfileString("S", "K", "v", deep.c_str()));
    EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

TEST_F(WinProfile, FileFoundWithoutRegardToCase) {
    const std::string other = m_dir.file("test.ini"); // same folder, other case
    EXPECT_EQ(win::ProfileString("PARMS", "MACHINEID", "", other), "BANCO1");
    // The write must find the file the same way the read does. If it made a test.ini of its own,
    // lookups that prefer the exact name would from then on read that file and miss the other
    // keys.
    ASSERT_TRUE(win::WritePrivateProfileString("PARMS", "NONAVO", "N", other.c_str()));
    EXPECT_FALSE(fs::exists(other)); // the existing file was updated, no second file made
    EXPECT_EQ(Read("PARMS", "NONAVO", ""), "N");

    // Upper-cased folders too, as the program upper-cases its profile paths.
    fs::create_directories(m_dir.path() / "Sub" / "Dir");
    WriteAll((m_dir.path() / "Sub" / "Dir" / "Korlibri.ini").string(), "[A]\nB=c\n");
    // Only the part below the scratch folder is in capitals; both folders and the file must be
    // matched.
    std::string upper = m_dir.str() + "/SUB/DIR/KORLIBRI.INI";
    EXPECT_EQ(win::ProfileString("A", "B", "", upper), "c");
}

TEST_F(WinProfile, ReplacementIsAtomicAndKeepsPermissions) {
    // The new text reaches its place by a rename, which would bring the temporary file's
    // permissions with it, so the old mode has to be carried over.
    ASSERT_EQ(chmod(m_ini.c_str(), 0640), 0);
    ASSERT_TRUE(win::WritePrivateProfileString("PARMS", "NONAVO", "N", m_ini.c_str()));
    struct stat st;
    ASSERT_EQ(stat(m_ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(m_dir.path())) {
        (void)entry;
        // Every entry of the folder counts, so a lock file left beside the INI file would fail the
        // test too.
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(WinProfile, ReadOnlyFileIsNotWritten) {
    // Permission bits do not hold root back, so the refusal cannot be seen there.
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    ASSERT_EQ(chmod(m_ini.c_str(), 0444), 0);
    const std::string before = ReadAll(m_ini);
    // A rename needs write permission on the folder and not on the file it replaces, so a
    // read-only file is respected only if the write looks at the file itself.
    EXPECT_FALSE(win::WritePrivateProfileString("PARMS", "NONAVO", "N", m_ini.c_str()));
    EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadAll(m_ini), before);
}

TEST_F(WinProfile, BareNameLiesInTheWindowsFolder) {
    kora::test::ScratchDir windir;
    const char* old = std::getenv("KORA62_WINDIR");
    const bool had = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv. Whether the variable was
    // set is kept apart, to tell an empty value from none.
    const std::string saved = had ? old : "";
    setenv("KORA62_WINDIR", windir.str().c_str(), 1);
    ASSERT_TRUE(win::WritePrivateProfileString("QNAVO", "UserName", "u", "NOVERUM.INI"));
    EXPECT_TRUE(fs::exists(windir.path() / "NOVERUM.INI"));
    // A bare name goes to the windows folder first and is then matched without regard to case, so
    // the lower-case spelling reads the file just written.
    EXPECT_EQ(win::ProfileString("QNAVO", "USERNAME", "", "noverum.ini"), "u");
    if (had)
        setenv("KORA62_WINDIR", saved.c_str(), 1);
    else
        unsetenv("KORA62_WINDIR");
}

// Several processes add keys to one file at the same time: with the writers'
// lock none of the read-modify-write cycles loses another's key.
TEST_F(WinProfile, WritersInSeveralProcessesLoseNothing) {
    constexpr int kChildren = 4;
    constexpr int kKeys = 40;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        // Each child starts with a copy of the fixture, so all of them write to the same m_ini.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A failed expectation in a child would not reach the parent's results, so failures
            // are counted and handed over as the exit status.
            int failures = 0;
            for (int k = 0; k < kKeys; ++k) {
                // The child's number makes each key unique, from K0_0 to K3_39, so a missing one
                // is a lost write and not an overwritten one.
                std::string key = "K" + std::to_string(c) + "_" + std::to_string(k);
                if (!win::WritePrivateProfileString("RACE", key.c_str(), "1", m_ini.c_str()))
                    ++failures;
            }
            // _exit skips destructors and exit handlers. With a normal return the child would go
            // on running the test program and tear down the fixture whose folder the others still
            // use.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The file is read only after all writers have ended; an earlier look would count too few
    // keys.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto keys = win::ProfileKeys("RACE", m_ini);
    // 4 children with 40 keys each give 160.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(kChildren * kKeys));
    // The section that was there before the race must have come through every rewrite too.
    EXPECT_EQ(Read("PARMS", "MACHINEID", ""), "BANCO1");
}

} // namespace
