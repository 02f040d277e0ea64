/*
 * Exercises the numbered-file functions on real files in a scratch folder. File_Open turns a path,
 * a flag word and a share value into a result code and a file number; the print, line-input and
 * buffered calls then take that number until CloseFile sets it back to 0. The fixture's Open wraps
 * File_Open and notes the numbers it obtains, so that TearDown can close what a test left open.
 * Waiting on a held file is tested twice, once on a manual clock and once in real time against a
 * forked process. The buffered calls also share a string owned by the caller, which must be
 * flushed before the file is closed.
 */
#include "common/FileAccess.h"

#include "TestSupport.h"
#include "common/ErrorConvention.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Err.h"
#include "support/ScopedEnv.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kora;

// Members are destroyed in reverse order of declaration, so the scratch folder m_dir outlives the
// environment override that points into it.
class FileAccessTest : public ::testing::Test {
protected:
    // The program's home becomes the scratch folder, which is why the trace test finds FILE.LOG
    // there after passing an empty name.
    void SetUp() override { m_home.emplace("KORA62_HOME", m_dir.str()); }
    void TearDown() override {
        // CloseFile zeroes its argument, so it gets the loop's copy. Numbers a test has closed
        // itself are still listed here and are passed to CloseFile a second time.
        for (std::int16_t n : m_open)
            CloseFile(n);
        m_home.reset();
    }
    std::string Path(const std::string& name) const { return m_dir.file(name); }
    void Write(const std::string& name, const std::string& content) const {
        // Binary mode keeps \r\n exactly as given. The temporary stream is closed at the end of
        // the statement, so the content is on disk before the next call opens the file.
        std::ofstream(Path(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Returns 0 when the open fails, which callers test for; the reason is available through
    // result. A number is recorded for TearDown just when one was handed out.
    std::int16_t Open(const std::string& name, int flags, int share,
                      std::int16_t* result = nullptr) {
        std::int16_t length = 0;
        std::int16_t number = 0;
        std::int16_t code = File_Open(Path(name), flags, share, length, number);
        if (result) *result = code;
        if (number) m_open.push_back(number);
        return number;
    }
    kora::test::ScratchDir m_dir;
    std::vector<std::int16_t> m_open;
    std::optional<kora::test::ScopedEnv> m_home;
};

// Each row is one flag word with the expected code. By the rows, 256 and 128 choose binary or text
// mode, 16 allows creation, 32 truncates and 64 demands a new file. Row 16 + 64 + 2 has no mode,
// yet on an existing file it gives 58 and not 255, because the creation rule is checked first.
TEST_F(FileAccessTest, FlagWordsAndTheirResults) {
    struct Case {
        const char* what;
        int flags;
        int share;
        bool exists;
        int result;
        const char* contentAfter; // nullptr: the file must not exist
    } cases[] = {
        {"binary read, missing", 257, 64, false, 53, nullptr},
        {"binary read", 257, 64, true, 0, "old"},
        {"may create, missing", 276, 64, false, 0, ""},
        {"truncate", 308, 16, true, 0, ""},
        {"may create with read", 16 + 1 + 256, 64, false, 255, nullptr},
        {"truncate and must not exist", 16 + 32 + 64 + 256 + 2, 64, false, 255, nullptr},
        {"truncate without may create", 32 + 256 + 2, 64, true, 255, "old"},
        {"must not exist without may create", 64 + 256 + 2, 64, false, 255, nullptr},
        {"must not exist, exists", 16 + 64 + 256 + 2, 64, true, 58, "old"},
        {"must not exist, new", 16 + 64 + 256 + 2, 64, false, 0, ""},
        {"share value 8", 257, 8, true, 255, "old"},
        {"no mode", 1, 64, true, 255, "old"},
        {"no access", 256, 64, true, 255, "old"},
        // The creation rules answer before the mode and share checks, and an
        // invalid call empties nothing.
        {"share value 8, missing", 257, 8, false, 53, nullptr},
        {"no mode, must not exist, exists", 16 + 64 + 2, 64, true, 58, "old"},
        {"no mode, truncate", 16 + 32 + 2, 64, true, 255, "old"},
        {"text read", 129, 0, true, 0, "old"},
    };
    for (const auto& c : cases) {
        // Every row starts from a known state: no file, or one holding "old".
        std::filesystem::remove(Path("f.dat"));
        if (c.exists) Write("f.dat", "old");
        // -99 is not among the expected codes, so a result that was never filled in would show up.
        std::int16_t result = -99;
        std::int16_t number = Open("f.dat", c.flags, c.share, &result);
        EXPECT_EQ(result, c.result) << c.what;
        // A number is handed out exactly when the code is 0; a refused open must leave it at 0.
        EXPECT_EQ(number != 0, c.result == 0) << c.what;
        // For refused rows this closes number 0, so CloseFile has to accept that as well.
        std::int16_t close = number;
        CloseFile(close);
        EXPECT_EQ(close, 0);
        // Content is compared after the close. Rows refused with 255 still expect "old", or no
        // file, even when the flags ask for truncation or creation.
        if (c.contentAfter)
            EXPECT_EQ(Read("f.dat"), c.contentAfter) << c.what;
        else
            EXPECT_FALSE(std::filesystem::exists(Path("f.dat"))) << c.what;
    }
}

// Without the append flag, a text open neither empties the file nor moves to its end.
TEST_F(FileAccessTest, TextModeWritesFromTheStartUnlessAppending) {
    std::int16_t length = 0;
    std::int16_t number = 0;
    Write("t.txt", "0123456789\r\n");
    ASSERT_EQ(File_Open(Path("t.txt"), 128 + 2, 0, length, number), 0);
    EXPECT_EQ(length, 512) << "record length below 1 becomes 512";
    // "AB" goes out as four bytes, AB\r\n, which replace 0123 and leave 456789\r\n behind them.
    FilePrintLine(number, "AB");
    CloseFile(number);
    EXPECT_EQ(Read("t.txt"), "AB\r\n456789\r\n");

    // 156 is 128 + 16 + 8 + 4. The 8 sets it apart from the write above and places the new line
    // after the existing content.
    ASSERT_EQ(File_Open(Path("t.txt"), 156, 0, length, number), 0);
    FilePrintLine(number, "CD");
    CloseFile(number);
    EXPECT_EQ(Read("t.txt"), "AB\r\n456789\r\nCD\r\n");

    ASSERT_EQ(File_Open(Path("t.txt"), 129, 0, length, number), 0);
    std::string line;
    std::vector<std::string> lines;
    // FileLineInput returns false once no line is left, and the lines arrive without their \r\n.
    while (FileLineInput(number, line))
        lines.push_back(line);
    CloseFile(number);
    EXPECT_EQ(lines, (std::vector<std::string>{"AB", "456789", "CD"}));
}

TEST_F(FileAccessTest, ExclusiveHolderInThisProcessIsWaitedOutThenRefused) {
    Write("lock.lck", "x");
    ASSERT_NE(Open("lock.lck", 260, fileshare::Exclusive), 0);
    // An error is set and saved before the refused open, so the check on SavedNumber below does
    // not start from an untouched state.
    vb::Err().SetNumber(5);
    ErrSave("Caller");
    // The 3 s wait passes on the program's clock, not in real time.
    vb::ManualClock clock;
    vb::ScopedClock useClock(clock);
    auto start = std::chrono::steady_clock::now();
    std::int16_t result = 0;
    EXPECT_EQ(Open("lock.lck", 257, fileshare::Shared, &result), 0);
    // -1 is the code for a file still held when the wait runs out, distinct from the positive
    // codes for a missing file or a bad flag word.
    EXPECT_EQ(result, -1);
    EXPECT_GE(clock.Slept(), 3000u);
    // The extra 300 ms leave room for the last pause to overshoot the 3 s limit.
    EXPECT_LT(clock.Slept(), 3300u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(ErrState().SavedNumber, 0) << "no saved error is left behind";
    // What the holder's share value allows goes through at once.
    Write("other.lck", "y");
    ASSERT_NE(Open("other.lck", 260, fileshare::DenyWrite), 0);
    // Slept() accumulates over the clock's life, so the earlier wait is noted and the second open
    // must add nothing to it.
    const auto slept = clock.Slept();
    EXPECT_NE(Open("other.lck", 257, fileshare::Shared), 0);
    EXPECT_EQ(clock.Slept(), slept);
}

// No manual clock is installed here, because the other process lets go in real time.
TEST_F(FileAccessTest, AnotherProcessReleasingWithinTheWaitLetsTheOpenSucceed) {
    Write("shared.lck", "x");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::int16_t length = 0;
        std::int16_t number = 0;
        int code = File_Open(Path("shared.lck"), 260, fileshare::Exclusive, length, number);
        // The byte tells the parent whether the lock was obtained. The parent blocks on it, so its
        // own open cannot start before the child holds the file.
        char byte = code == 0 ? '1' : '0';
        (void)!write(ready[1], &byte, 1);
        usleep(1000 * 1000);
        CloseFile(number);
        // _exit skips destructors and the test framework's exit work, which would otherwise also
        // run in the child and remove the scratch folder under the parent.
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');
    auto start = std::chrono::steady_clock::now();
    std::int16_t result = -99;
    EXPECT_NE(Open("shared.lck", 260, fileshare::Shared, &result), 0);
    EXPECT_EQ(result, 0);
    auto waited = std::chrono::steady_clock::now() - start;
    // The child holds the file for about 1 s, so 700 ms shows that the open really waited, and
    // 2900 ms that it succeeded before the 3 s limit.
    EXPECT_GE(waited, std::chrono::milliseconds(700));
    EXPECT_LT(waited, std::chrono::milliseconds(2900));
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(FileAccessTest, KillReadableAndCopy) {
    EXPECT_EQ(KillFile(Path("missing")), 53);
    Write("a.txt", "contenuto");
    EXPECT_TRUE(FileReadable(Path("a.txt")));
    EXPECT_FALSE(FileReadable(Path("missing")));
    // CopyFileLz returns true on failure, the reverse of FileReadable. A plain file is copied
    // unchanged.
    EXPECT_FALSE(CopyFileLz(Path("a.txt"), Path("b.txt")));
    EXPECT_EQ(Read("b.txt"), "contenuto");
    EXPECT_TRUE(CopyFileLz(Path("missing"), Path("c.txt")));
    EXPECT_EQ(KillFile(Path("a.txt")), 0);

    // A file of the old compression tool is expanded on the way.
    std::string header = std::string("SZDD\x88\xF0\x27\x33", 8) + "A" + std::string(1, '\0');
    // Lengths are passed explicitly because the data contains zero bytes. The size field 0x0C is
    // 12, the length of the expanded text. "\x07" stands apart from "ABC" because A, B and C are
    // hex digits and would be read as part of the escape.
    std::string packed = header + std::string("\x0C\0\0\0", 4) +
                         std::string("\x07"
                                     "ABC"
                                     "\xF0\xF6",
                                     6);
    Write("packed.tx_", packed);
    EXPECT_FALSE(CopyFileLz(Path("packed.tx_"), Path("unpacked.txt")));
    EXPECT_EQ(Read("unpacked.txt"), "ABCABCABCABC");
    // The size field announces 0x20, that is 32 bytes, but the data ends after three letters, so
    // the copy must report failure.
    Write("broken.tx_", header + std::string("\x20\0\0\0", 4) +
                            std::string("\x07"
                                        "ABC",
                                        4));
    EXPECT_TRUE(CopyFileLz(Path("broken.tx_"), Path("broken.txt")));
    EXPECT_FALSE(std::filesystem::exists(Path("a.txt")));
}

// Text is held back until the total exceeds 4096, then written out whole: 4000 + 96 stays pending,
// while 4096 + 1 writes 4097 bytes and leaves nothing.
TEST_F(FileAccessTest, BufferedWritingInBlocks) {
    struct Case {
        std::size_t pending;
        std::size_t added;
        std::size_t written;
        std::size_t pendingAfter;
    } cases[] = {{4000, 200, 4200, 0}, {4000, 96, 0, 4096}, {4096, 1, 4097, 0}};
    for (const auto& c : cases) {
        std::filesystem::remove(Path("out.bin"));
        std::int16_t number = Open("out.bin", 276, fileshare::Exclusive);
        ASSERT_NE(number, 0);
        std::string pending(c.pending, 'a');
        EXPECT_EQ(BufferText(pending, number, std::string(c.added, 'b')), 0);
        EXPECT_EQ(pending.size(), c.pendingAfter);
        // The file is still open here, so the size shows what has already been handed to the
        // system, not what a close would add.
        EXPECT_EQ(std::filesystem::file_size(Path("out.bin")), c.written);
    }
}

TEST_F(FileAccessTest, BufferedValuesRoundTrip) {
    std::int16_t number = Open("values.bin", 308, fileshare::Exclusive);
    ASSERT_NE(number, 0);
    std::string pending;
    BufferInteger(pending, number, -2);
    BufferLong(pending, number, 123456789);
    BufferSingle(pending, number, 2.5f);
    BufferText(pending, number, "FINE");
    EXPECT_EQ(FlushText(pending, number), 0);
    EXPECT_EQ(pending, "");
    // The number was opened as exclusive and has to be closed before the shared open below, which
    // would otherwise wait and be refused.
    std::int16_t close = number;
    CloseFile(close);
    // 2 for the integer, 4 for the long, 4 for the single and 4 for the text make 14: values are
    // stored without type marks or lengths.
    EXPECT_EQ(std::filesystem::file_size(Path("values.bin")), 14u);

    number = Open("values.bin", 257, fileshare::Shared);
    ASSERT_NE(number, 0);
    EXPECT_FALSE(FileAtEnd(number));
    std::string buffer;
    std::int16_t small = 0;
    std::int32_t large = 0;
    std::string text;
    EXPECT_EQ(ReadBufferedInteger(buffer, number, small), 0);
    EXPECT_EQ(small, -2);
    EXPECT_EQ(ReadBufferedLong(buffer, number, large), 0);
    EXPECT_EQ(large, 123456789);
    // Nothing in the file marks types, so the reader must follow the order and widths of the
    // writer. Any four-byte read steps over the single.
    EXPECT_EQ(ReadBufferedLong(buffer, number, large), 0) << "the single's bytes";
    // The text has no stored length; the caller has to supply the 4.
    EXPECT_EQ(ReadBufferedText(buffer, number, text, 4), 0);
    EXPECT_EQ(text, "FINE");
    EXPECT_TRUE(FileAtEnd(number));
    EXPECT_EQ(ReadBufferedInteger(buffer, number, small), -1) << "past the end";
}

TEST_F(FileAccessTest, TraceFile) {
    // With no trace started, logging does nothing and chooses no file. This relies on no earlier
    // trace in the same process.
    TraceLog("nessun file");
    EXPECT_TRUE(TraceFile().empty());
    // The whole part counts days and the fraction is the time of day: .5 is noon and 5 / 86400 is
    // five seconds.
    vb::ManualClock clock(45292.5 + 1.0 / 86400 * 5); // 01/01/2024 12:00:05
    vb::ScopedClock scoped(clock);
    StartTrace("");
    EXPECT_EQ(TraceFile(), m_dir.str() + "/FILE.LOG");
    // Line breaks inside a message are dropped, so an entry stays on one line: "due\r\nrighe" is
    // logged as "duerighe".
    TraceLog("due\r\nrighe");
    // The switch is global to the process, so it is turned off again right after the one open that
    // should be logged.
    FileTraceEnabled = true;
    std::int16_t result = 0;
    Open("missing.dat", 257, 64, &result);
    FileTraceEnabled = false;
    EXPECT_EQ(Read("FILE.LOG"), "2024-01-01 12-00-05>LOGSTART\r\n"
                                "2024-01-01 12-00-05>duerighe\r\n"
                                "2024-01-01 12-00-05>FOE:" +
                                    Path("missing.dat") + " [#53]\r\n");
    StartTrace(Path("other.log"));
    EXPECT_EQ(Read("other.log"), "2024-01-01 12-00-05>LOGSTART\r\n") << "a new trace starts afresh";
}

} // namespace
