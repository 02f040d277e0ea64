// Share modes between opens in one process and in two, the runtime's file
// error numbers, case-blind opening, deletion of open files, exclusive
// temporary files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "platform/vb/Error.h"
#include "platform/win/SharedFile.h"

namespace {

using win::DWORD;

namespace fs = std::filesystem;
using win::FileAccess;
using win::FileCreation;
using win::FileShare;
using win::SharedFile;

// Writes through a plain stream, outside SharedFile and its share modes. An existing file is
// replaced, and the stream's destructor flushes and closes it before the caller goes on.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Reads through a plain stream too, so it works while a SharedFile holds the file. A file that
// cannot be opened reads as empty text.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two opens of the same file in order, and whether the second may join the first.
struct ShareCase {
    const char* name;
    FileAccess firstAccess;
    FileShare firstShare;
    FileAccess secondAccess;
    FileShare secondShare;
    bool secondOpens;
};

// The check runs both ways: the second open succeeds only if the first share mode allows its
// access and its own share mode allows the access already held. In the last case the first reads
// and denies reading, the second writes and denies writing. Neither forbids what the other does,
// so both stay open.
const ShareCase kShareCases[] = {
    {"two readers that deny writers", FileAccess::Read, FileShare::DenyWrite, FileAccess::Read,
     FileShare::DenyWrite, true},
    {"writer after a reader that denies writers", FileAccess::Read, FileShare::DenyWrite,
     FileAccess::ReadWrite, FileShare::DenyNone, false},
    {"reader denying writers after a writer", FileAccess::ReadWrite, FileShare::DenyNone,
     FileAccess::Read, FileShare::DenyWrite, false},
    {"anything after exclusive", FileAccess::Read, FileShare::DenyReadWrite, FileAccess::Read,
     FileShare::DenyNone, false},
    {"exclusive after a plain reader", FileAccess::Read, FileShare::DenyNone, FileAccess::ReadWrite,
     FileShare::DenyReadWrite, false},
    {"reader after a writer that shares", FileAccess::Write, FileShare::DenyNone, FileAccess::Read,
     FileShare::DenyNone, true},
    {"reader after a writer denying readers", FileAccess::Write, FileShare::DenyRead,
     FileAccess::Read, FileShare::DenyNone, false},
    {"writer after a writer denying readers", FileAccess::Write, FileShare::DenyRead,
     FileAccess::Write, FileShare::DenyNone, true},
    {"reader-denier after a reader", FileAccess::Read, FileShare::DenyNone, FileAccess::Write,
     FileShare::DenyRead, false},
    {"two shared read-writers", FileAccess::ReadWrite, FileShare::DenyNone, FileAccess::ReadWrite,
     FileShare::DenyNone, true},
    {"deny-read reader then deny-write writer", FileAccess::Read, FileShare::DenyRead,
     FileAccess::Write, FileShare::DenyWrite, true},
};

TEST(WinSharedFile, ShareModesBetweenTwoOpensOfOneProcess) {
    kora::test::ScratchDir dir;
    const std::string path = dir.file("LOCK.LK2");
    WriteAll(path, "data");
    for (const auto& c : kShareCases) {
        SCOPED_TRACE(c.name);
        SharedFile first, second;
        ASSERT_EQ(first.Open(path, c.firstAccess, c.firstShare, FileCreation::OpenExisting),
                  win::ERROR_SUCCESS);
        // The refusal has to be a sharing violation and no other error, and the object must then
        // report itself closed.
        DWORD code = second.Open(path, c.secondAccess, c.secondShare, FileCreation::OpenExisting);
        EXPECT_EQ(code, c.secondOpens ? win::ERROR_SUCCESS : win::ERROR_SHARING_VIOLATION);
        EXPECT_EQ(second.IsOpen(), c.secondOpens);
        // Once the first is closed the second always opens.
        first.Close();
        // In the refused cases second never opened, so this also shows that closing an unopened
        // file does no harm. In the others it has to let go before it opens again.
        second.Close();
        EXPECT_EQ(second.Open(path, c.secondAccess, c.secondShare, FileCreation::OpenExisting),
                  win::ERROR_SUCCESS);
    }
}

// A child process holds the file; the parent tries while it does and after.
TEST(WinSharedFile, ShareModesBetweenTwoProcesses) {
    kora::test::ScratchDir dir;
    const std::string path = dir.file("SEMAFORO1.DAT");
    WriteAll(path, "data");
    for (const auto& c : kShareCases) {
        SCOPED_TRACE(c.name);
        // ready carries the child's report to the parent, and release carries the parent's
        // permission to let go. Together they fix the order: child opens, parent tries, child
        // closes, parent tries again.
        int ready[2], release[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SharedFile held;
            // The child cannot report through the test framework of the parent, so it sends the
            // outcome as one letter.
            char ok = held.Open(path, c.firstAccess, c.firstShare, FileCreation::OpenExisting) == 0
                          ? 'Y'
                          : 'N';
            ssize_t w = write(ready[1], &ok, 1);
            char go;
            // Blocks with the file still held until the parent has made its attempt.
            ssize_t r = read(release[0], &go, 1);
            // Closed by hand because _exit runs no destructors. _exit also keeps the child from
            // running the remaining tests or flushing output buffered by the parent.
            held.Close();
            _exit(w == 1 && r == 1 ? 0 : 1);
        }
        char ok = 0;
        // Waits until the child has really opened the file. Without this the parent could get
        // there first and the case would test nothing.
        ASSERT_EQ(read(ready[0], &ok, 1), 1);
        ASSERT_EQ(ok, 'Y');
        SharedFile mine;
        DWORD code = mine.Open(path, c.secondAccess, c.secondShare, FileCreation::OpenExisting);
        EXPECT_EQ(code, c.secondOpens ? win::ERROR_SUCCESS : win::ERROR_SHARING_VIOLATION);
        if (code != 0) {
            // Every refusal in this table maps to the runtime's error 70, permission denied.
            EXPECT_EQ(win::RuntimeErrorOf(code), 70);
        }
        mine.Close();
        ASSERT_EQ(write(release[1], "x", 1), 1);
        int status = 0;
        // Once the child is gone its hold on the file has surely ended, so the last open cannot
        // race with it.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(mine.Open(path, c.secondAccess, c.secondShare, FileCreation::OpenExisting),
                  win::ERROR_SUCCESS);
        // The parent still has both ends of both pipes. Left open, the 11 cases would pile up 44
        // descriptors.
        for (int fd : {ready[0], ready[1], release[0], release[1]})
            close(fd);
    }
}

// Exclusive opens used as a mutex by several processes: each holder bumps a
// counter in the file; a second holder at the same time would lose counts.
TEST(WinSharedFile, ExclusiveOpenIsAMutexBetweenProcesses) {
    kora::test::ScratchDir dir;
    const std::string path = dir.file("COUNTER.DAT");
    WriteAll(path, "0");
    // Four children with 150 rounds each must bring the counter from 0 to 600. Every lost update
    // leaves it lower.
    constexpr int kChildren = 4;
    constexpr int kRounds = 150;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kRounds; ++i) {
                // Declared inside the round, so its destructor gives the file up at the end of
                // each round and another child can take its turn.
                SharedFile f;
                int attempts = 0;
                while (f.Open(path, FileAccess::ReadWrite, FileShare::DenyReadWrite,
                              FileCreation::OpenExisting) != 0) {
                    // The limit keeps a child from waiting forever: 100000 attempts with 50
                    // microseconds between them are at least 5 seconds. The exit codes tell the
                    // failures apart: 2 for reading, 3 for writing, 4 for never getting the file.
                    if (++attempts > 100000) _exit(4);
                    usleep(50);
                }
                char text[32] = {};
                std::size_t n = 0;
                // One byte less than the zeroed buffer is read, so strtol always finds a
                // terminator.
                if (!f.Read(text, sizeof text - 1, &n)) _exit(2);
                std::string next = std::to_string(std::strtol(text, nullptr, 10) + 1);
                usleep(20); // widen the window a second holder would slip into
                // The read moved the position past the old digits. It goes back to 0 before the
                // file is emptied, so that the new count starts at the beginning.
                if (!f.Seek(0) || !f.SetSize(0) || !f.Write(next.data(), next.size())) _exit(3);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Read only after all children have ended, so no write is still under way.
    EXPECT_EQ(ReadAll(path), std::to_string(kChildren * kRounds));
}

TEST(WinSharedFile, ErrorsAndTheirRuntimeNumbers) {
    kora::test::ScratchDir dir;
    WriteAll(dir.file("EXISTS.DAT"), "old");
    fs::create_directories(dir.path() / "folder");
    // One failing open, with the code that Open returns and the number that the runtime reports
    // for it.
    struct Case {
        const char* name;
        std::string path;
        FileAccess access;
        FileCreation creation;
        DWORD code;
        int runtime;
    };
    // A missing file and a missing folder on the way to it are different errors, 53 and 76, and
    // OpenAlways does not create the folder.
    const Case cases[] = {
        {"missing file", dir.file("NONE.DAT"), FileAccess::Read, FileCreation::OpenExisting,
         win::ERROR_FILE_NOT_FOUND, 53},
        {"missing folder", dir.file("nodir/NONE.DAT"), FileAccess::ReadWrite,
         FileCreation::OpenAlways, win::ERROR_PATH_NOT_FOUND, 76},
        {"must not exist", dir.file("EXISTS.DAT"), FileAccess::ReadWrite, FileCreation::CreateNew,
         win::ERROR_FILE_EXISTS, 58},
        {"a folder", dir.file("folder"), FileAccess::Read, FileCreation::OpenExisting,
         win::ERROR_ACCESS_DENIED, 75},
        {"truncate a missing file", dir.file("NONE.DAT"), FileAccess::Write,
         FileCreation::TruncateExisting, win::ERROR_FILE_NOT_FOUND, 53},
        {"empty name", "", FileAccess::Read, FileCreation::OpenExisting, win::ERROR_INVALID_NAME,
         52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedFile f;
        EXPECT_EQ(f.Open(c.path, c.access, FileShare::DenyNone, c.creation), c.code);
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(win::RuntimeErrorOf(c.code), c.runtime);
        try {
            // The same failure through the raising variant: the error carries the runtime number,
            // not the Windows code, and a text that is not empty.
            f.OpenOrRaise(c.path, c.access, FileShare::DenyNone, c.creation);
            ADD_FAILURE() << "no error raised";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), c.runtime);
            EXPECT_FALSE(e.Description().empty());
        }
    }
    // Failed opens leave no trace: CreateNew did not touch the existing file, and none of the
    // attempts on the missing one created it.
    EXPECT_EQ(ReadAll(dir.file("EXISTS.DAT")), "old");
    EXPECT_FALSE(fs::exists(dir.file("NONE.DAT")));
}

TEST(WinSharedFile, CreationModes) {
    kora::test::ScratchDir dir;
    const std::string path = dir.file("F.DAT");
    SharedFile f;
    // OpenAlways creates the file here, because there is none yet. The second time it finds the
    // file and keeps its 5 bytes.
    ASSERT_EQ(f.Open(path, FileAccess::ReadWrite, FileShare::DenyNone, FileCreation::OpenAlways),
              0u);
    ASSERT_TRUE(f.Write("hello", 5));
    f.Close();
    ASSERT_EQ(f.Open(path, FileAccess::ReadWrite, FileShare::DenyNone, FileCreation::OpenAlways),
              0u);
    EXPECT_EQ(f.Size(), 5); // kept
    ASSERT_TRUE(f.SeekToEnd());
    EXPECT_EQ(f.Position(), 5);
    f.Close();
    ASSERT_EQ(f.Open(path, FileAccess::Write, FileShare::DenyNone, FileCreation::CreateAlways), 0u);
    EXPECT_EQ(f.Size(), 0); // emptied
    ASSERT_TRUE(f.Write("abc", 3));
    f.Close();
    ASSERT_EQ(f.Open(path, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting), 0u);
    char buffer[8] = {};
    std::size_t n = 0;
    // Asking for 8 bytes when only 3 are there still succeeds. The count in n tells how much was
    // read.
    ASSERT_TRUE(f.Read(buffer, sizeof buffer, &n));
    EXPECT_EQ(std::string(buffer, n), "abc");
    EXPECT_FALSE(f.Write("x", 1)); // opened for reading only
}

TEST(WinSharedFile, DeniedOpenDoesNotEmptyTheFile) {
    kora::test::ScratchDir dir;
    const std::string path = dir.file("JOURNAL.R&V");
    WriteAll(path, "precious");
    // The holder only reads but denies writers, which is enough to refuse both of the intruder's
    // attempts.
    SharedFile holder, intruder;
    ASSERT_EQ(holder.Open(path, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting),
              0u);
    // CreateAlways would empty the file, so the share modes must be checked before anything is
    // cut. Truncating as part of the open itself would lose the content even though the open is
    // refused.
    EXPECT_EQ(
        intruder.Open(path, FileAccess::ReadWrite, FileShare::DenyNone, FileCreation::CreateAlways),
        win::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(
        intruder.Open(path, FileAccess::Write, FileShare::DenyNone, FileCreation::TruncateExisting),
        win::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadAll(path), "precious");
}

TEST(WinSharedFile, OpensWithoutRegardToCase) {
    kora::test::ScratchDir dir;
    fs::create_directories(dir.path() / "Data");
    WriteAll((dir.path() / "Data" / "Catalogo.Flr").string(), "x");
    SharedFile f;
    // Backslashes and capitals in the Windows manner have to find the folder Data and the file
    // Catalogo.Flr on a file system that may tell case apart.
    ASSERT_EQ(f.Open(dir.str() + "\\DATA\\CATALOGO.FLR", FileAccess::Read, FileShare::DenyNone,
                     FileCreation::OpenExisting),
              0u);
    // The path reported is the spelling on disk, not the one that was asked for.
    EXPECT_EQ(f.NativePath(), (dir.path() / "Data" / "Catalogo.Flr").string());
    // The same file under another spelling still sees the share mode.
    SharedFile g;
    // f already reads the file, and g wants to deny reading, hence the violation.
    ASSERT_EQ(g.Open(dir.str() + "/data/catalogo.flr", FileAccess::Read, FileShare::DenyReadWrite,
                     FileCreation::OpenExisting),
              win::ERROR_SHARING_VIOLATION);
}

TEST(WinSharedFile, OpenFilesCannotBeDeleted) {
    kora::test::ScratchDir dir;
    const std::string path = dir.file("X.LCK");
    WriteAll(path, "x");
    {
        SharedFile f;
        ASSERT_EQ(f.Open(path, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting),
                  0u);
        // The system's own unlink would remove an open file, so DeleteFile has to look for holders
        // itself. Even DenyNone does not permit deletion.
        EXPECT_EQ(win::DeleteFile(path), win::ERROR_SHARING_VIOLATION);
        EXPECT_TRUE(fs::exists(path));
    }
    // The block above has ended and f's destructor has closed the file.
    EXPECT_EQ(win::DeleteFile(path), win::ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(win::DeleteFile(path), win::ERROR_FILE_NOT_FOUND);
    // As with opening, a missing folder gives 76 rather than the missing file's 53. A folder
    // itself is refused with access denied.
    EXPECT_EQ(win::RuntimeErrorOf(win::DeleteFile(dir.file("no/X.LCK"))), 76);
    EXPECT_EQ(win::DeleteFile(dir.str()), win::ERROR_ACCESS_DENIED);
}

TEST(WinSharedFile, TemporaryFilesAreNewAndDistinct) {
    kora::test::ScratchDir dir;
    // Shared by all four extensions, so all 80 names must differ, not just the 20 of one
    // extension.
    std::set<std::string> names;
    for (const char* extension : {"mdb", ".mdb", "", "TMP"}) {
        SCOPED_TRACE(extension);
        for (int i = 0; i < 20; ++i) {
            SharedFile f;
            std::string path;
            ASSERT_EQ(win::CreateTempFile(dir.str() + "/", extension, f, path), 0u);
            EXPECT_TRUE(f.IsOpen());
            EXPECT_EQ(f.Size(), 0);
            // rfind with position 0 looks only at the start, so this tests that the path begins
            // with the folder.
            EXPECT_EQ(path.rfind(dir.str() + "/", 0), 0u);
            // The dot is optional: "mdb" and ".mdb" both end in ".mdb", "TMP" keeps its capitals,
            // and an empty extension adds nothing, not even a dot.
            std::string ext = extension[0] == '.' ? extension
                              : extension[0]      ? std::string(".") + extension
                                                  : "";
            EXPECT_TRUE(path.size() >= ext.size() &&
                        path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
                << path;
            EXPECT_TRUE(names.insert(path).second) << path;
        }
    }
    SharedFile f;
    std::string path;
    // A missing folder is reported and not created.
    EXPECT_EQ(win::CreateTempFile(dir.file("missing"), "tmp", f, path), win::ERROR_PATH_NOT_FOUND);
}

TEST(WinSharedFile, KnowsWhatThisProcessHoldsOpen) {
    kora::test::ScratchDir dir;
    const std::string path = dir.file("Stampe.Prn");
    WriteAll(path, "x");
    EXPECT_FALSE(win::IsOpenInThisProcess(path));
    // Two opens of one file show that the process keeps track of each holder: closing a must not
    // make it forget b.
    SharedFile a, b;
    ASSERT_EQ(a.Open(path, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting), 0u);
    ASSERT_EQ(b.Open(path, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting), 0u);
    // The lookup ignores case as opening does. The file on disk is Stampe.Prn.
    EXPECT_TRUE(win::IsOpenInThisProcess(dir.file("STAMPE.PRN")));
    a.Close();
    EXPECT_TRUE(win::IsOpenInThisProcess(path)); // b still holds it
    // The hold passes to moved. If b still kept a share in it, b.Close() would end it and the next
    // check would fail.
    SharedFile moved = std::move(b);
    b.Close(); // a moved-from file holds nothing
    EXPECT_TRUE(win::IsOpenInThisProcess(path));
    moved.Close();
    EXPECT_FALSE(win::IsOpenInThisProcess(path));
}

TEST(WinSharedFile, FileExists) {
    kora::test::ScratchDir dir;
    WriteAll(dir.file("StopArt.LST"), "x");
    EXPECT_TRUE(win::FileExists(dir.file("STOPART.LST")));
    EXPECT_FALSE(win::FileExists(dir.file("NONE.LST")));
    // A folder exists but does not count as a file.
    EXPECT_FALSE(win::FileExists(dir.str()));
}

} // namespace
