// Folders from the environment, paths found without regard to case, the
// tick count, the computer name and beeps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Clock.h"
#include "platform/win/FilePath.h"
#include "platform/win/Folders.h"
#include "platform/win/System.h"

namespace {

using win::DWORD;

namespace fs = std::filesystem;

// Sets or clears environment variables for one test and puts them back.
class EnvGuard {
public:
    // Remembers the present value before changing it. An unset variable is saved as nullopt, which
    // keeps it apart from one set to an empty text.
    void Set(const char* name, const std::optional<std::string>& value) {
        // The pointer leads into the environment, which the setenv below may change, so the text
        // is copied into m_saved first.
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Goes backwards so that the oldest value is written last when a name was set twice: with A=1,
    // then Set to 2 and to 3, the list holds 1 and 2, and A ends as 1.
    ~EnvGuard() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // Name and earlier value in the order of the Set calls, with nullopt for a variable that was
    // not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(WinFolders, FromTheEnvironment) {
    kora::test::ScratchDir home, data, config, program, windows;
    // nullopt in a row means that the variable is removed for that case, not that it is left as
    // the test run found it.
    struct Case {
        const char* name;
        std::optional<std::string> koraHome, xdgData, koraWindir, xdgConfig;
        std::string program, windows;
    };
    // The first row sets the XDG variables as well, to show that the KORA62 ones win over them. In
    // the second, a data folder ending in a slash must not lead to a double slash before kora62.
    const Case cases[] = {
        {"overrides win", program.str(), data.str(), windows.str(), config.str(), program.str(),
         windows.str()},
        {"XDG folders", std::nullopt, data.str() + "/", std::nullopt, config.str(),
         data.str() + "/kora62", config.str() + "/kora62"},
        {"home defaults", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         home.str() + "/.local/share/kora62", home.str() + "/.config/kora62"},
        {"trailing slash of an override dropped", program.str() + "/", std::nullopt,
         windows.str() + "//", std::nullopt, program.str(), windows.str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so one row's variables are put back before the next row sets
        // its own. All five are set each time, or values of the surrounding session would decide
        // the result.
        EnvGuard env;
        // Points HOME at a scratch folder, since the home defaults create their folders below it.
        env.Set("HOME", home.str());
        env.Set("KORA62_HOME", c.koraHome);
        env.Set("XDG_DATA_HOME", c.xdgData);
        env.Set("KORA62_WINDIR", c.koraWindir);
        env.Set("XDG_CONFIG_HOME", c.xdgConfig);
        EXPECT_EQ(win::ProgramFolder(), c.program);
        EXPECT_EQ(win::GetWindowsDirectory(), c.windows);
        EXPECT_EQ(win::GetSystemDirectory(), c.windows + "/system");
        // Asking for a folder also creates it, parents included: the home defaults need
        // .local/share and .config, which this test does not make itself.
        EXPECT_TRUE(fs::is_directory(c.program));
        EXPECT_TRUE(fs::is_directory(c.windows + "/system"));
    }
}

TEST(WinFolders, TemporaryFolder) {
    kora::test::ScratchDir tmp;
    {
        // The inner blocks end each guard before the next one starts, so the saved values are put
        // back in the right order.
        EnvGuard env;
        env.Set("TMPDIR", tmp.str());
        EXPECT_EQ(win::GetTempPath(), tmp.str() + "/");
    }
    {
        EnvGuard env;
        env.Set("TMPDIR", std::nullopt);
        EXPECT_EQ(win::GetTempPath(), "/tmp/");
    }
    EnvGuard env;
    env.Set("TMPDIR", tmp.str());
    const std::string withTmp = tmp.file("DB.INI");
    std::ofstream(withTmp) << "[_Tmp_]\r\nPath=D:\\TEMP\r\n";
    // The path from the file is taken as it stands, drive and backslash included, and only the
    // closing slash is added.
    EXPECT_EQ(win::TempFolderOf(withTmp), "D:\\TEMP/");
    const std::string without = tmp.file("OTHER.INI");
    std::ofstream(without) << "[PARMS]\r\nX=1\r\n";
    // Without the section, and below without the file, the answer falls back to GetTempPath.
    EXPECT_EQ(win::TempFolderOf(without), tmp.str() + "/");
    EXPECT_EQ(win::TempFolderOf(tmp.file("MISSING.INI")), tmp.str() + "/");
}

// These forms return the length without the NUL when the text fits, and the size needed with the
// NUL when it does not. A caller must therefore compare the result with its buffer size before
// using the text.
TEST(WinFolders, BufferFormsAskForRoomWhenTooSmall) {
    kora::test::ScratchDir windows;
    EnvGuard env;
    env.Set("KORA62_WINDIR", windows.str());
    env.Set("TMPDIR", "/var/tmp");
    const std::string expected = windows.str();
    std::vector<char> small(4, '#');
    EXPECT_EQ(win::GetWindowsDirectory(small.data(), 4), expected.size() + 1);
    EXPECT_EQ(small[0], '#'); // nothing copied
    std::vector<char> room(expected.size() + 1);
    EXPECT_EQ(win::GetWindowsDirectory(room.data(), static_cast<std::uint32_t>(room.size())),
              expected.size());
    EXPECT_EQ(std::string(room.data()), expected);
    char temp[256];
    // GetTempPath takes the size first and the buffer second, the other two the other way round.
    // "/var/tmp/" has 9 characters.
    EXPECT_EQ(win::GetTempPath(sizeof temp, temp), 9u);
    EXPECT_STREQ(temp, "/var/tmp/");
    // Nine bytes hold the characters but not the NUL, so the answer is the needed size, 10.
    EXPECT_EQ(win::GetTempPath(9, temp), 10u);
    char system[512];
    // The 7 more characters are "/system".
    EXPECT_EQ(win::GetSystemDirectory(system, sizeof system), expected.size() + 7);
}

TEST(WinFilePath, ProgramPathsBecomeFileSystemPaths) {
    struct Case {
        const char* program;
        const char* native;
    };
    // A letter with a colon in front is dropped and backslashes become slashes. What follows the
    // drive decides whether the path is absolute, so "c:relative\\x" stays relative, and "1:" is
    // kept because a digit is no drive.
    const Case cases[] = {
        {"C:\\DATI\\CATALOGO.MDB", "/DATI/CATALOGO.MDB"},
        {"c:relative\\x", "relative/x"},
        {"/home/user/a.ini", "/home/user/a.ini"},
        {"dir\\sub/file", "dir/sub/file"},
        {"1:\\x", "1:/x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(win::NativePath(c.program), c.native);
    }
    // The program's side holds 1252 bytes and the file system's side UTF-8, so NativePath changes
    // the encoding too. ProgramPath goes back but leaves the slashes.
    EXPECT_EQ(win::NativePath(vb::Ansi("\\Città\\è.ini")), "/Città/è.ini");
    EXPECT_EQ(win::ProgramPath("/Città"), vb::Ansi("/Città"));
}

TEST(WinFilePath, FoundWithoutRegardToCase) {
    kora::test::ScratchDir dir;
    fs::create_directories(dir.path() / "Menu" / "Files");
    std::ofstream((dir.path() / "Menu" / "Files" / "Default.Mnu").string()) << "x";
    std::ofstream((dir.path() / "Menu" / "Città.ini").string()) << "x";
    const std::string base = dir.str();
    struct Case {
        std::string asked;
        std::string found;
    };
    // Folders are matched one after the other. At the first name not found, that name and the rest
    // stay as asked, while the part before keeps its true spelling: MENU becomes Menu even when
    // NODIR does not exist.
    const Case cases[] = {
        {base + "/MENU/FILES/DEFAULT.MNU", base + "/Menu/Files/Default.Mnu"},
        {base + "\\menu\\files\\default.mnu", base + "/Menu/Files/Default.Mnu"},
        {base + "/MENU/FILES/NEW.MNU", base + "/Menu/Files/NEW.MNU"}, // a new file keeps its name
        {base + "/MENU/NODIR/NEW.MNU", base + "/Menu/NODIR/NEW.MNU"},
        {base + "/Menu/Files/", base + "/Menu/Files/"},
        {base + "/MENU/FILES/", base + "/Menu/Files/"},
        {vb::Ansi(base + "/MENU/CITTÀ.INI"), base + "/Menu/Città.ini"}, // accented letters fold too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(win::ResolvePathNoCase(c.asked), c.found);
    }
    EXPECT_EQ(win::FindFileNoCase(base + "/MENU/FILES", "default.MNU"),
              base + "/Menu/Files/Default.Mnu");
    // Unlike ResolvePathNoCase, a miss gives nullopt and not the asked path.
    EXPECT_EQ(win::FindFileNoCase(base + "/Menu/Files", "none.mnu"), std::nullopt);
    // The file exists below Menu, but the name is compared with the entries of that one folder, so
    // a name holding a folder finds nothing.
    EXPECT_EQ(win::FindFileNoCase(base + "/Menu", "files/default.mnu"), std::nullopt);
}

TEST(WinFilePath, SeveralCandidatesGiveTheSmallestName) {
    kora::test::ScratchDir dir;
    std::ofstream(dir.file("abc.ini")) << "1";
    std::ofstream(dir.file("ABc.ini")) << "2";
    // In byte order B (0x42) comes before b (0x62), so ABc.ini is the smaller name. The fixed rule
    // keeps the answer independent of the order in which the folder lists its entries.
    EXPECT_EQ(win::ResolvePathNoCase(dir.file("ABC.INI")), dir.file("ABc.ini"));
    EXPECT_EQ(win::ResolvePathNoCase(dir.file("abc.ini")), dir.file("abc.ini")); // exact name first
}

TEST(WinFilePath, FileRenamedInAnotherCaseIsFoundAgain) {
    kora::test::ScratchDir dir;
    std::ofstream(dir.file("Menu.ini")) << "1";
    EXPECT_EQ(win::ResolvePathNoCase(dir.file("MENU.INI")), dir.file("Menu.ini"));
    fs::rename(dir.file("Menu.ini"), dir.file("menu.INI"));
    // The earlier answer must not be reused after the rename, and after the removal the asked name
    // comes back unchanged.
    EXPECT_EQ(win::ResolvePathNoCase(dir.file("MENU.INI")), dir.file("menu.INI"));
    fs::remove(dir.file("menu.INI"));
    EXPECT_EQ(win::ResolvePathNoCase(dir.file("MENU.INI")), dir.file("MENU.INI"));
}

TEST(WinSystem, TickCountFollowsTheRuntimeClock) {
    // Declared before the scope that installs it, so the clock outlives its use.
    vb::ManualClock clock(46000.0, 0xFFFFFFF0u);
    vb::ScopedClock scope(clock);
    const std::uint32_t start = win::GetTickCount();
    EXPECT_EQ(start, 0xFFFFFFF0u);
    clock.AdvanceMs(0x30);
    // 0xFFFFFFF0 + 0x30 is 0x100000020, of which 32 bits keep 0x20. Unsigned subtraction of the
    // start still gives 0x30, while comparing the two counts with "<" would go wrong.
    EXPECT_EQ(win::GetTickCount(), 0x20u);                          // wrapped
    EXPECT_EQ(vb::TicksElapsed(start, win::GetTickCount()), 0x30u); // still 48 ms later
}

TEST(WinSystem, ComputerNameIsTheUpperCaseHostName) {
    const std::string name = win::GetComputerName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.find('.'), std::string::npos);
    for (char c : name)
        EXPECT_FALSE(c >= 'a' && c <= 'z') << name;

    char small[2];
    DWORD size = sizeof small;
    // A host name of one letter fits in two bytes with its NUL, and then there is no failure to
    // check.
    if (name.size() + 1 > size) {
        EXPECT_FALSE(win::GetComputerName(small, &size));
        EXPECT_EQ(win::GetLastError(), win::ERROR_BUFFER_OVERFLOW);
        // The size goes in and out: after a failure it holds the room needed with the NUL, after
        // success the length without it.
        EXPECT_EQ(size, name.size() + 1);
    }
    char buffer[256];
    // Set again because the failed call may have overwritten it.
    size = sizeof buffer;
    ASSERT_TRUE(win::GetComputerName(buffer, &size));
    EXPECT_EQ(size, name.size());
    EXPECT_EQ(std::string(buffer), name);
}

TEST(WinSystem, BeepsGoToTheHandler) {
    std::vector<std::uint32_t> heard;
    win::SetBeepHandler([&](std::uint32_t type) { heard.push_back(type); });
    for (std::uint32_t type : {16u, 48u, 0xFFFFFFFFu})
        EXPECT_TRUE(win::MessageBeep(type));
    // Removes the handler before the vector it refers to goes away. Without a handler the beep
    // still succeeds, and the type 0 sent next must not appear in the list.
    win::SetBeepHandler(nullptr);
    EXPECT_TRUE(win::MessageBeep(0));
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{16u, 48u, 0xFFFFFFFFu}));
}

} // namespace
