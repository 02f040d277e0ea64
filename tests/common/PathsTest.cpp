#include "common/Paths.h"

#include "TestSupport.h"
#include "platform/vb/Clock.h"
#include "support/ScopedEnv.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace kora;

TEST(Paths, SplitAndRecompose) {
    struct Case {
        const char* path;
        const char* drive;
        const char* folder;
        const char* name;
        const char* extension;
        const char* folderOf;
        const char* noExt;
        const char* fileName;
    } cases[] = {
        {"C:\\DATI\\CATALOGO.MDB", "C:", "\\DATI\\", "CATALOGO", ".MDB", "C:\\DATI\\",
         "C:\\DATI\\CATALOGO", "CATALOGO.MDB"},
        {"CATALOGO.MDB", "", "", "CATALOGO", ".MDB", "", "CATALOGO", "CATALOGO.MDB"},
        {"/home/kora/dati/cat.v2.mdb", "", "/home/kora/dati/", "cat.v2", ".mdb", "/home/kora/dati/",
         "/home/kora/dati/cat.v2", "cat.v2.mdb"},
        {"/home/kora/LEGGIMI", "", "/home/kora/", "LEGGIMI", "", "/home/kora/",
         "/home/kora/LEGGIMI", "LEGGIMI"},
        {"", "", "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        std::string drive = "x", folder = "x", name = "x", extension = "x";
        PathSplit(c.path, drive, folder, name, extension);
        EXPECT_EQ(drive, c.drive) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
        EXPECT_EQ(DriveOf(c.path), c.drive);
        EXPECT_EQ(FileExtOf(c.path), c.extension);
        EXPECT_EQ(FileBaseName(c.path), c.name);
        EXPECT_EQ(FolderOf(c.path), c.folderOf) << c.path;
        EXPECT_EQ(PathNoExt(c.path), c.noExt) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.fileName) << c.path;
    }
}

TEST(Paths, WithBackslashAddsTheSeparatorInUse) {
    EXPECT_EQ(WithBackslash(""), "/");
    EXPECT_EQ(WithBackslash("C:\\DATI"), "C:\\DATI\\");
    EXPECT_EQ(WithBackslash("C:\\DATI\\"), "C:\\DATI\\");
    EXPECT_EQ(WithBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(WithBackslash("/tmp/"), "/tmp/");
}

TEST(Paths, Checks) {
    using namespace pathfault;
    struct Case {
        const char* what;
        int faults;
        int expected;
    } cases[] = {
        {"CheckPath full", CheckPath("C:\\DATI\\STAMPA.PRN"), 0},
        {"CheckPath bare name", CheckPath("STAMPA.PRN"), NoDrive | NoFolder},
        {"CheckPath pattern", CheckPath("*.PRN"), NoDrive | NoFolder | BadCharacter},
        {"CheckPath rooted", CheckPath("/home/kora/STAMPA.PRN"), 0},
        {"CheckPath relative", CheckPath("dati/STAMPA.PRN"), NoDrive | FolderEnds},
        // The whole text is checked as a folder, so its name counts as a
        // folder name with an extension that does not end with a separator.
        {"CheckPathText blanks", CheckPathText(" C:\\DATI\\STAMPA.PRN"),
         Blanks | FolderEnds | FolderExtension},
        {"CheckPathText name", CheckPathText("C:\\DATI\\X+Y.PRN"),
         BadCharacter | FolderEnds | FolderExtension},
        {"CheckPathText folder", CheckPathText("C:\\DATI\\"), 0},
        {"CheckPathText no drive", CheckPathText("\\DATI\\"), NoDrive},
        {"CheckFolderPart ok", CheckFolderPart("\\DATI\\"), 0},
        {"CheckFolderPart no lead", CheckFolderPart("DATI\\"), FolderEnds},
        {"CheckFolderPart no end", CheckFolderPart("\\DATI"), FolderEnds},
        {"CheckFolderPart drive", CheckFolderPart("C:\\DATI\\"), FolderEnds | BadCharacter},
        {"CheckFolderPart dot", CheckFolderPart("\\DATI.OLD\\"), FolderExtension},
        {"CheckFolderPart empty", CheckFolderPart(""), NoFolder},
        {"CheckFolderPart root", CheckFolderPart("\\"), 0},
        {"CheckFolderPart empty component", CheckFolderPart("\\A\\\\B\\"), EmptyName},
        {"CheckFolderPart slashes", CheckFolderPart("/home/kora/"), 0},
        {"CheckDrivePart ok", CheckDrivePart("c:"), 0},
        {"CheckDrivePart empty", CheckDrivePart(""), NoDrive},
        {"CheckDrivePart long", CheckDrivePart("CC:"), DriveLength},
        {"CheckDrivePart digit", CheckDrivePart("1:"), DriveLetter},
        {"CheckDrivePart short", CheckDrivePart("C"), DriveLength | DriveLetter},
        {"CheckNamePart empty", CheckNamePart(""), EmptyName},
        {"CheckNamePart plus", CheckNamePart("A+B"), BadCharacter},
        {"CheckNamePart control", CheckNamePart("A\tB"), BadCharacter},
        {"CheckNamePart ok", CheckNamePart("STAMPA"), 0},
        {"CheckExtPart empty", CheckExtPart(""), 0},
        {"CheckExtPart ok", CheckExtPart(".PRN"), 0},
        {"CheckExtPart bad", CheckExtPart(".P?N"), BadCharacter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.faults, c.expected) << c.what;
}

TEST(Paths, DosDates) {
    std::int16_t allYearBits = static_cast<std::int16_t>(0xFE00 | (1 << 5) | 1);
    EXPECT_EQ(DosDateYear(allYearBits), 2107);
    std::int16_t newYear2044 = static_cast<std::int16_t>((64 << 9) | (1 << 5) | 1);
    EXPECT_EQ(DosDateYear(newYear2044), 2044);
    EXPECT_EQ(DosDateMonth(newYear2044), 1);
    EXPECT_EQ(DosDateDay(newYear2044), 1);
    std::int16_t date = static_cast<std::int16_t>((23 << 9) | (12 << 5) | 31);
    EXPECT_EQ(DosDateYear(date), 2003);
    EXPECT_EQ(DosDateMonth(date), 12);
    EXPECT_EQ(DosDateDay(date), 31);
}

TEST(Paths, TempFileNamesAreClaimedExclusively) {
    kora::test::ScratchDir dir;
    kora::test::ScopedEnv tmp("TMPDIR", dir.str());
    std::string folder = TempFolder();
    EXPECT_EQ(folder, dir.str() + "/");
    std::set<std::string> names;
    for (const char* extension : {"mdb", ".mdb", "", "TMP"}) {
        std::string name = TempFileName(std::nullopt, extension);
        ASSERT_FALSE(name.empty()) << extension;
        EXPECT_EQ(name.rfind(folder, 0), 0u);
        std::string rest = name.substr(folder.size());
        std::string digits = rest.substr(0, rest.find('.'));
        EXPECT_FALSE(digits.empty());
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;
        std::string expectedExt = std::string(extension).empty()
                                      ? ""
                                      : (extension[0] == '.' ? "" : ".") + std::string(extension);
        EXPECT_EQ(rest.substr(digits.size()), expectedExt);
        EXPECT_TRUE(std::filesystem::exists(name)) << "the name is taken at once";
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 4u);
    // A name already there is passed over even on a clock that stands still.
    vb::ManualClock clock(46000.5, 777);
    vb::ScopedClock scoped(clock);
    std::ofstream(dir.file("777.x")) << "planted";
    std::ofstream(dir.file("778.x")) << "planted";
    std::string name = TempFileName(dir.str() + "/", "x");
    EXPECT_NE(name, dir.file("777.x"));
    EXPECT_NE(name, dir.file("778.x"));
    EXPECT_EQ(TempFileName(dir.file("missing") + "/", "x"), "");
}

TEST(Paths, FolderExists) {
    kora::test::ScratchDir dir;
    std::ofstream(dir.file("file")) << "x";
    EXPECT_TRUE(FolderExists(dir.str()));
    EXPECT_TRUE(FolderExists(" " + dir.str() + "/ "));
    EXPECT_FALSE(FolderExists(dir.file("missing")));
    EXPECT_FALSE(FolderExists(dir.file("file")));
    EXPECT_FALSE(FolderExists("   "));
}

TEST(Paths, FindFilesDepthFirstUpToTheMaximum) {
    kora::test::ScratchDir dir;
    std::filesystem::create_directories(dir.file("sub/deeper"));
    std::filesystem::create_directories(dir.file(".hidden"));
    for (const char* name :
         {"b.txt", "a.TXT", "c.dat", "sub/d.txt", "sub/deeper/e.txt", ".hidden/f.txt", ".g.txt"})
        std::ofstream(dir.file(name)) << "x";
    BoundedArray<std::string> list;
    EXPECT_EQ(FindFiles(dir.str(), "*.txt", 32, list, 100), 4);
    std::string root = dir.str();
    for (char& c : root)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(list.items,
              (std::vector<std::string>{"", root + "/A.TXT", root + "/B.TXT", root + "/SUB/D.TXT",
                                        root + "/SUB/DEEPER/E.TXT"}));
    EXPECT_EQ(FindFiles(dir.str(), "*.*", 16, list, 100), 2) << "folders only";

    kora::test::ScratchDir many;
    for (int i = 0; i < 50; ++i) {
        std::filesystem::create_directories(many.file("d" + std::to_string(i % 5)));
        std::ofstream(many.file("d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt"))
            << "x";
    }
    EXPECT_EQ(FindFiles(many.str(), "*.txt", 32, list, 10), 10);
    EXPECT_EQ(list.items.size(), 11u);
}

TEST(Paths, SmallHelpers) {
    struct Case {
        const char* text;
        int type;
        bool converts;
    } cases[] = {{"12", 3, true},   {"40000", 3, false},     {"40000", 4, true},
                 {"abc", 7, false}, {"1.5", 7, true},        {"300", 2, false},
                 {"True", 1, true}, {"31/12/2003", 8, true}, {"31/13/2003", 8, false},
                 {"x", 10, true},   {"1,5", 5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CanConvertText(c.text, c.type), c.converts) << c.text << "/" << c.type;
    EXPECT_EQ(WithNul("AB"), std::string("AB\0", 3));
    EXPECT_EQ(WithNul(std::string("A\0B", 3)), std::string("A\0B", 3));
}

TEST(Paths, TimeStampKeysDiffer) {
    vb::ManualClock clock(45292.25); // 01/01/2024 06:00
    vb::ScopedClock scoped(clock);
    std::string first = TimeStampKey();
    std::string second = TimeStampKey();
    EXPECT_EQ(first.size(), 12u);
    EXPECT_EQ(first.substr(0, 4), "0101");
    EXPECT_NE(first, second);
}

} // namespace
