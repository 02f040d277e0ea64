// Path splitting and joining, and the file-system routines.

#include "TestSupport.h"
#include "native/kitlib32/kitlib32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Checks kitlib32's path splitting, joining and resolving, and its file queries, against tables of
// cases and real files. The split and join tests work on text alone, while the others each make
// their own ScratchDir and act on files inside it. The FullPath test moves the working directory
// of the whole process, so it has to go back before it ends. Output buffers mostly start with a
// marker such as "?", "old" or 7, which shows whether a routine wrote, cleared or left its output.
struct SplitCase {
    std::string path, drive, folder, name, extension;
};

TEST(KitPaths, SplitPathForms) {
    // With its terminator the name buffer holds 255 characters, so the last case expects a
    // 300-character name to be cut while the extension behind it is still found.
    const std::string longName(300, 'n');
    // Both slashes separate folders, and the folder keeps its last one. The extension starts at
    // the last dot after the last separator: "a.b\c" has none, "x.tar.gz" gives "x.tar" and ".gz",
    // and ".profile" is all extension.
    const SplitCase cases[] = {
        {"C:\\DATI\\ARCHIVIO.MDB", "C:", "\\DATI\\", "ARCHIVIO", ".MDB"},
        {"archivio", "", "", "archivio", ""},
        {"a.b\\c", "", "a.b\\", "c", ""},
        {"/home/kora/dati/cat.mdb", "", "/home/kora/dati/", "cat", ".mdb"},
        {"dati/sub\\x.tar.gz", "", "dati/sub\\", "x.tar", ".gz"},
        {"D:", "D:", "", "", ""},
        {"D:nome.txt", "D:", "", "nome", ".txt"},
        {"\\cartella\\", "", "\\cartella\\", "", ""},
        {".profile", "", "", "", ".profile"},
        {"", "", "", "", ""},
        {longName + ".x", "", "", std::string(255, 'n'), ".x"},
    };
    for (const auto& c : cases) {
        char drive[3] = "?", folder[256] = "?", name[256] = "?", extension[256] = "?";
        SplitPath(c.path.c_str(), drive, folder, name, extension);
        EXPECT_EQ(drive, c.drive) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
    char name[256];
    SplitPath("C:\\x\\y.z", nullptr, nullptr, name, nullptr); // any part may be left out
    EXPECT_STREQ(name, "y");
}

TEST(KitPaths, MakePathJoinsParts) {
    struct Case {
        const char *drive, *folder, *name, *extension;
        std::string expected;
    };
    // The colon, the backslash after the folder and the dot are added only where the part lacks
    // them, and an empty or null part adds no punctuation, so "solo" gets no trailing dot.
    const Case cases[] = {
        {"C", "DATI", "X", "TXT", "C:DATI\\X.TXT"},
        {"C:", "\\DATI\\", "X", ".TXT", "C:\\DATI\\X.TXT"},
        {nullptr, "/srv/kora/", "cat", "mdb", "/srv/kora/cat.mdb"},
        {"", "", "solo", "", "solo"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        char path[260] = "old";
        MakePath(path, c.drive, c.folder, c.name, c.extension);
        EXPECT_EQ(path, c.expected) << c.expected;
    }
    // A composed path longer than the room is cut, never written past it.
    std::string folder(300, 'f');
    char path[261];
    // The array is one byte longer than the 260 that a path may fill. The 300 letters are cut to
    // 259 plus a terminator at index 259, and the mark at index 260 must survive.
    path[260] = 'Z';
    MakePath(path, nullptr, folder.c_str(), "n", "e");
    EXPECT_EQ(std::string(path).size(), 259u);
    EXPECT_EQ(path[260], 'Z');
}

TEST(KitPaths, FullPathResolvesStepsAndRoom) {
    kora::test::ScratchDir scratch;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(scratch.str().c_str()), 0);
    // The first half of the buffer keeps the starting folder for the way back. The scratch path is
    // read again through getcwd because that returns it with symbolic links resolved, as the
    // expected results need it.
    std::string base = std::string(getcwd(here + 2048, 2048));

    struct Case {
        const char* path;
        std::string expected;
    };
    // Relative paths start at the current folder, backslashes become slashes and a drive is
    // dropped. The steps are resolved as text, so a/b need not exist, and ".." at the root stays
    // at the root.
    const Case cases[] = {
        {"a\\b\\..\\c.txt", base + "/a/c.txt"},
        {"./x", base + "/x"},
        {"C:\\tmp\\.\\y", "/tmp/y"},
        {"/../..", "/"},
    };
    for (const auto& c : cases) {
        char out[512] = "old";
        EXPECT_EQ(FullPath(out, c.path, sizeof out), 0) << c.path;
        EXPECT_EQ(out, c.expected) << c.path;
    }
    // Four bytes cannot hold the resolved path, and the caller then gets code 1 and an empty
    // string, not a cut path.
    char small[4] = "old";
    EXPECT_EQ(FullPath(small, "abcdef", sizeof small), 1);
    EXPECT_STREQ(small, "");

    // The current folder comes from the file system in UTF-8 and goes back
    // to the caller in 1252.
    ASSERT_EQ(mkdir(scratch.file("Città").c_str(), 0755), 0);
    ASSERT_EQ(chdir(scratch.file("Città").c_str()), 0);
    char out[512] = "old";
    EXPECT_EQ(FullPath(out, "x", sizeof out), 0);
    // The accented letter is two bytes in the UTF-8 folder name but the single byte E0 in 1252.
    EXPECT_EQ(std::string(out), base + "/Citt\xE0/x");
    // Tests run later in this process would otherwise start inside the scratch folder.
    ASSERT_EQ(chdir(here), 0);
}

TEST(KitFiles, AccessAndCommit) {
    kora::test::ScratchDir scratch;
    std::string file = scratch.file("a.txt");
    std::ofstream(file) << "x";
    // The mode is 0 for existence, 2 for writing, 4 for reading and 6 for both. A failure is
    // returned as the errno value itself, not as -1.
    EXPECT_EQ(Access(file.c_str(), 0), 0);
    EXPECT_EQ(Access(file.c_str(), 6), 0);
    EXPECT_EQ(Access(("C:" + file).c_str(), 4), 0); // a stored drive is dropped
    EXPECT_EQ(Access(scratch.file("none").c_str(), 0), ENOENT);
    // A 1252 name finds the file the system keeps under its UTF-8 name.
    std::ofstream(scratch.file("Città.txt")) << "x";
    EXPECT_EQ(Access((scratch.str() + "/Citt\xE0.txt").c_str(), 0), 0);
    if (geteuid() != 0) { // root may write anything
        chmod(file.c_str(), 0444);
        EXPECT_EQ(Access(file.c_str(), 2), EACCES);
    }
    int fd = open(scratch.file("b").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Commit(fd), 0);
    close(fd);
    // The descriptor is closed by now. Nothing may be opened between the close and this call,
    // since the system could hand out the same number again.
    EXPECT_EQ(Commit(fd), -1);
}

TEST(KitFiles, FileDateGivesLocalLastWriteTime) {
    kora::test::ScratchDir scratch;
    std::string file = scratch.file("d.txt");
    std::ofstream(file) << "x";
    struct tm local {};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2; // March
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 30;
    // A negative value lets mktime work out whether summer time applies on that date, so the hour
    // stays 10 in whatever zone the test runs.
    local.tm_isdst = -1;
    // The 250000000 nanoseconds must come back as 250 milliseconds.
    struct timespec times[2] = {{mktime(&local), 250000000}, {mktime(&local), 250000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    KitDateTime date{};
    ASSERT_EQ(FileDate(file.c_str(), &date), 0);
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(date.dayOfWeek, 5); // a Friday
    EXPECT_EQ(date.day, 15);
    EXPECT_EQ(date.hour, 10);
    EXPECT_EQ(date.minute, 20);
    EXPECT_EQ(date.second, 30);
    EXPECT_EQ(date.millisecond, 250);
    EXPECT_EQ(FileDate(scratch.file("none").c_str(), &date), 1);
    KitDateTime untouched{};
    // A folder is refused just like a missing file, and the record is left as it was.
    EXPECT_EQ(FileDate(scratch.str().c_str(), &untouched), 1);
    EXPECT_EQ(untouched.year, 0);
}

TEST(KitFiles, FileVersionOfFilesWithoutVersionRecord) {
    kora::test::ScratchDir scratch;
    std::string plain = scratch.file("plain.txt");
    std::ofstream(plain) << "testo";
    std::string windows = scratch.file("prog.exe");
    std::ofstream(windows) << "MZ\x90";
    struct Case {
        std::string path;
        int32_t expected;
    };
    // A missing file answers 0 like a plain text file. Code 2 comes for the file that begins with
    // the MZ mark of a Windows program but holds no version.
    const Case cases[] = {{plain, 0}, {scratch.file("none.dll"), 0}, {windows, 2}};
    for (const auto& c : cases) {
        // Both halves start at 7 to show that they are set to zero whatever the return code is.
        uint32_t high = 7, low = 7;
        EXPECT_EQ(FileVersion(c.path.c_str(), &high, &low), c.expected) << c.path;
        EXPECT_EQ(high, 0u);
        EXPECT_EQ(low, 0u);
    }
}

TEST(KitFiles, DiskSpaceByKind) {
    kora::test::ScratchDir scratch;
    struct statvfs info {};
    ASSERT_EQ(statvfs(scratch.str().c_str(), &info), 0);
    double total = 0, callerFree = 0, allFree = 0;
    // Kind 2 asks for the total size, 1 for the space free to the caller and 0 for all free space.
    ASSERT_EQ(GetDiskSpace(scratch.str().c_str(), 2, &total), 0);
    ASSERT_EQ(GetDiskSpace(scratch.str().c_str(), 1, &callerFree), 0);
    ASSERT_EQ(GetDiskSpace(scratch.str().c_str(), 0, &allFree), 0);
    // Both factors become double before the product, so the size of a large disk cannot overflow
    // an integer.
    EXPECT_EQ(total, static_cast<double>(info.f_blocks) * static_cast<double>(info.f_frsize));
    EXPECT_GT(total, 0);
    // A file system may hold back blocks for root, so the caller's share can be smaller than all
    // the free space.
    EXPECT_LE(callerFree, allFree);
    EXPECT_LE(allFree, total);
    double unchanged = -1;
    EXPECT_EQ(GetDiskSpace(scratch.file("none/at/all").c_str(), 2, &unchanged), ENOENT);
    EXPECT_EQ(unchanged, -1);
}

} // namespace
