// Cabinet sets: creation, listing and extraction, checked against the
// independent cabinet tools of the system (cabextract and gcab).

#include "TestSupport.h"
#include "native/kitlib32/kitlib32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
    // Binary mode keeps "\r\n" and all other bytes unchanged. A file that cannot be opened reads
    // as an empty string, so a missing result fails the comparison with any source that has
    // content.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the next library call or command reads it.
    std::ofstream(path, std::ios::binary) << content;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    // The fixed seed gives the same bytes on every run. They barely compress, which lets the tests
    // predict how much space a file takes in a cabinet.
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// The NUL-separated list the cabinet routines take.
std::string List(const std::vector<std::string>& items) {
    // Each item keeps its own NUL and one more ends the list: "A.TXT" and "B.TXT" become
    // "A.TXT\0B.TXT\0\0".
    std::string list;
    for (const auto& item : items)
        list += item + '\0';
    return list + '\0';
}

// Runs a shell command; answers its exit status and its output.
int RunCommand(const std::string& command, std::string* output = nullptr) {
    // Error output is merged into the pipe so that a failing tool's message can appear in the test
    // report.
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[512];
    // The output is read to its end before pclose waits for the command; otherwise a command with
    // much to say could not finish writing normally.
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    int status = pclose(pipe);
    if (output) *output = text;
    // A command ended by a signal has no exit status and answers -1, the same as a pipe that could
    // not be opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& path) {
    // Single quotes keep blanks and most special characters literal for the shell. The path itself
    // must not contain a single quote.
    return "'" + path + "'";
}

struct Listed {
    std::string name;
    uint32_t size = 0;
    uint16_t date = 0, time = 0, attributes = 0;
};

// Lists a cabinet in two calls: the first, with no buffer, asks for the room needed, the second
// fills a buffer of that size. A failure in the first call gives an empty list and, if wanted, its
// code.
std::vector<Listed> Info(const std::string& cabinet, bool details, int32_t* code = nullptr) {
    int32_t room = 0;
    int32_t result = CABInfo(cabinet.c_str(), nullptr, &room, details ? 1 : 0);
    if (code) *code = result;
    std::vector<Listed> files;
    if (result != 0) return files;
    // The extra byte beyond the announced room is a marker; it must still hold 0xEE after the
    // second call.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(room) + 1, 0xEE);
    EXPECT_EQ(CABInfo(cabinet.c_str(), buffer.data(), &room, details ? 1 : 0), 0);
    std::size_t at = 0;
    while (at < static_cast<std::size_t>(room)) {
        Listed file;
        file.name = reinterpret_cast<const char*>(buffer.data() + at);
        // Records follow each other without alignment. With details, "A.TXT" takes 6 bytes with
        // its NUL and then 10 bytes of numbers, 16 in all.
        at += file.name.size() + 1;
        if (details) {
            // Copying avoids misaligned reads, since the numbers start wherever the name happens
            // to end.
            std::memcpy(&file.size, buffer.data() + at, 4);
            std::memcpy(&file.date, buffer.data() + at + 4, 2);
            std::memcpy(&file.time, buffer.data() + at + 6, 2);
            std::memcpy(&file.attributes, buffer.data() + at + 8, 2);
            at += 10;
        }
        files.push_back(file);
    }
    EXPECT_EQ(buffer[static_cast<std::size_t>(room)], 0xEE); // nothing past the room
    return files;
}

class KitCabinet : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slashes matter: the library puts the destination directly in front of each
        // name, and the tests join paths in the same way.
        m_in = m_scratch.file("in") + "/";
        m_out = m_scratch.file("out") + "/";
        m_dest = m_scratch.file("dest") + "/";
        fs::create_directories(m_in);
        fs::create_directories(m_out);
        fs::create_directories(m_dest);
    }

    std::string Source(const std::string& name, const std::string& content) {
        WriteAll(m_in + name, content);
        return m_in + name;
    }

    // Three files: two that compress well and one that does not.
    std::vector<std::string> ThreeFiles() {
        // The text is about 95,000 bytes of nearly identical lines. The order of the three files
        // counts too, as tests use files[0] for A.TXT and the second listed entry for README.TXT.
        std::string text;
        for (int i = 0; i < 4000; ++i)
            text += "Riga " + std::to_string(i) + " del catalogo\r\n";
        return {Source("A.TXT", text), Source("README.TXT", "Leggimi\r\n"),
                Source("DATI.BIN", RandomBytes(70000, 7))};
    }

    kora::test::ScratchDir m_scratch;
    std::string m_in, m_out, m_dest;
};

TEST_F(KitCabinet, OneCabinetRoundTripReadByCabextract) {
    auto files = ThreeFiles();
    // The limit is far above the total size, so one cabinet holds everything. Its name is the
    // given prefix, a number starting at 1 and ".CAB".
    ASSERT_EQ(CABCreate(List(files).c_str(), m_out.c_str(), "BK", 10000000), 0);
    // After creation, a set of a single cabinet is reported as 0, while larger sets report their
    // real number.
    EXPECT_EQ(CABCount(), 0);
    EXPECT_TRUE(fs::exists(m_out + "BK1.CAB"));
    EXPECT_FALSE(fs::exists(m_out + "BK2.CAB"));

    std::string report;
    EXPECT_EQ(RunCommand("cabextract -t " + Quote(m_out + "BK1.CAB"), &report), 0) << report;
    EXPECT_NE(report.find("All done, no errors"), std::string::npos) << report;

    // A null list extracts every file.
    ASSERT_EQ(CABExtract((m_out + "BK1.CAB").c_str(), nullptr, m_dest.c_str(), 0), 0);
    EXPECT_EQ(CABCount(), 1);
    for (const auto& file : files) {
        std::string name = fs::path(file).filename().string();
        EXPECT_EQ(ReadAll(m_dest + name), ReadAll(file)) << name;
    }
}

TEST_F(KitCabinet, SetSplitBySizeIntoNumberedCabinets) {
    auto files = ThreeFiles();
    // The random files of 70,000 and 60,000 bytes each fit under 100,000 but not together, so this
    // last one opens the second cabinet. The first must hold the text as well, which works only
    // because the text compresses to less than the roughly 30,000 bytes left.
    files.push_back(Source("ALTRI.BIN", RandomBytes(60000, 8)));
    ASSERT_EQ(CABCreate(List(files).c_str(), m_out.c_str(), "BK", 100000), 0);
    EXPECT_EQ(CABCount(), 2);
    ASSERT_TRUE(fs::exists(m_out + "BK1.CAB"));
    ASSERT_TRUE(fs::exists(m_out + "BK2.CAB"));
    EXPECT_FALSE(fs::exists(m_out + "BK3.CAB"));
    EXPECT_LE(fs::file_size(m_out + "BK1.CAB"), 100000u);
    EXPECT_LE(fs::file_size(m_out + "BK2.CAB"), 100000u);

    // Every file lands in exactly one cabinet, whole, and the reader agrees.
    for (const char* cabinet : {"BK1.CAB", "BK2.CAB"}) {
        std::string report;
        EXPECT_EQ(
            RunCommand("cabextract -q -d " + Quote(m_dest) + " " + Quote(m_out + cabinet), &report),
            0)
            << report;
    }
    for (const auto& file : files) {
        std::string name = fs::path(file).filename().string();
        EXPECT_EQ(ReadAll(m_dest + name), ReadAll(file)) << name;
    }
    // Extraction reports the cabinet's place in its set.
    fs::create_directories(m_dest + "two");
    ASSERT_EQ(CABExtract((m_out + "BK2.CAB").c_str(), nullptr, (m_dest + "two/").c_str(), 0), 0);
    EXPECT_EQ(CABCount(), 2);

    // A size of 0 keeps the size given last.
    fs::remove(m_out + "BK1.CAB");
    fs::remove(m_out + "BK2.CAB");
    // Both cabinets were removed beforehand, so finding BK2.CAB again proves that this call made
    // it under the remembered limit of 100,000.
    ASSERT_EQ(CABCreate(List(files).c_str(), m_out.c_str(), "BK", 0), 0);
    EXPECT_EQ(CABCount(), 2);
    EXPECT_TRUE(fs::exists(m_out + "BK2.CAB"));
}

TEST_F(KitCabinet, FileTooBigForOneCabinetGetsOneToItself) {
    // The 50,000 random bytes cannot fit into 20,000, yet creation succeeds. The limit therefore
    // decides where a new cabinet starts; it does not reject a file. The small files before and
    // after do not share the big file's cabinet.
    std::vector<std::string> files = {Source("small.txt", "piccolo"),
                                      Source("big.bin", RandomBytes(50000, 3)),
                                      Source("tail.txt", "coda")};
    ASSERT_EQ(CABCreate(List(files).c_str(), m_out.c_str(), "S", 20000), 0);
    EXPECT_EQ(CABCount(), 3);
    std::vector<std::string> names;
    // Info gives an empty list for a cabinet it cannot read, so a missing one would show up here
    // as a missing name.
    for (int i = 1; i <= 3; ++i)
        for (const auto& file : Info(m_out + "S" + std::to_string(i) + ".CAB", false))
            names.push_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"small.txt", "big.bin", "tail.txt"}));
}

TEST_F(KitCabinet, CreationErrorsAreKeptAsTheLastError) {
    // MANCA.TXT is never written, so the second file in the list fails to open after the first was
    // found.
    std::vector<std::string> files = {Source("A.TXT", "a"), m_in + "MANCA.TXT"};
    EXPECT_EQ(CABCreate(List(files).c_str(), m_out.c_str(), "E", 100000), 1);
    // The longest message checked here has 44 characters, so with its NUL it fills these 45 bytes
    // exactly.
    char text[45];
    int32_t code = 0;
    CABLastError(text, &code);
    EXPECT_EQ(code, 1);
    EXPECT_STREQ(text, "Failure opening file to be stored in cabinet");
    // A failed creation leaves no partly written cabinet behind.
    EXPECT_FALSE(fs::exists(m_out + "E1.CAB"));

    // A later success leaves the last error alone.
    ASSERT_EQ(CABCreate(List({files[0]}).c_str(), m_out.c_str(), "E", 100000), 0);
    CABLastError(text, &code);
    EXPECT_EQ(code, 1);
    EXPECT_STREQ(text, "Failure opening file to be stored in cabinet");

    // A folder that cannot hold the cabinet.
    EXPECT_EQ(CABCreate(List({files[0]}).c_str(), (m_out + "no/such/").c_str(), "E", 100000), 6);
    CABLastError(text, &code);
    EXPECT_EQ(code, 6);
    EXPECT_STREQ(text, "Could not create cabinet file");
}

TEST_F(KitCabinet, InfoRoomAndRecords) {
    std::vector<std::string> files = {Source("A.TXT", "alfa"), Source("B.TXT", "beta gamma")};
    ASSERT_EQ(CABCreate(List(files).c_str(), m_out.c_str(), "I", 100000), 0);
    std::string cabinet = m_out + "I1.CAB";

    struct Case {
        bool details;
        int32_t room;
    };
    // Each name takes 6 bytes with its NUL, so two need 12; the 10 bytes of details per file raise
    // that to 32.
    for (const Case c : {Case{false, 12}, Case{true, 32}}) {
        int32_t room = 0;
        ASSERT_EQ(CABInfo(cabinet.c_str(), nullptr, &room, c.details), 0);
        EXPECT_EQ(room, c.room);
    }
    auto listed = Info(cabinet, true);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "A.TXT");
    EXPECT_EQ(listed[0].size, 4u);
    EXPECT_EQ(listed[1].name, "B.TXT");
    EXPECT_EQ(listed[1].size, 10u);
    // The mask admits the read-only, hidden, system and archive bits; no other bit may be set.
    EXPECT_EQ(listed[1].attributes & ~0x27, 0);

    // A room for the first record only: the second is counted, not written.
    std::vector<unsigned char> buffer(40, 0xEE);
    // Room goes in as the buffer's capacity and comes back as the total needed. Six bytes hold
    // just "A.TXT" and its NUL, yet the answer is 12, so a caller can detect a short buffer by
    // comparing the two.
    int32_t room = 6;
    ASSERT_EQ(CABInfo(cabinet.c_str(), buffer.data(), &room, 0), 0);
    EXPECT_EQ(room, 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), "A.TXT");
    EXPECT_EQ(buffer[6], 0xEE);

    // A buffer said to have no room is not written at all.
    std::vector<unsigned char> none(4, 0xEE);
    room = 0;
    ASSERT_EQ(CABInfo(cabinet.c_str(), none.data(), &room, 0), 0);
    EXPECT_EQ(room, 12);
    EXPECT_EQ(none[0], 0xEE);
}

TEST_F(KitCabinet, ExtractNamedFilesIgnoringCase) {
    auto files = ThreeFiles();
    ASSERT_EQ(CABCreate(List(files).c_str(), m_out.c_str(), "N", 10000000), 0);
    ASSERT_EQ(
        CABExtract((m_out + "N1.CAB").c_str(), List({"readme.txt"}).c_str(), m_dest.c_str(), 0), 0);
    // The match ignores case, but the file on disk takes the stored spelling, not the one asked
    // for.
    EXPECT_EQ(ReadAll(m_dest + "README.TXT"), "Leggimi\r\n");
    EXPECT_FALSE(fs::exists(m_dest + "A.TXT"));
    EXPECT_FALSE(fs::exists(m_dest + "DATI.BIN"));

    // The destination is a prefix of every extracted name.
    ASSERT_EQ(CABExtract((m_out + "N1.CAB").c_str(), List({"A.TXT"}).c_str(),
                         (m_dest + "copia_").c_str(), 0),
              0);
    EXPECT_EQ(ReadAll(m_dest + "copia_A.TXT"), ReadAll(files[0]));
}

TEST_F(KitCabinet, ExtractedFilesTakeStoredTimeAndAttributes) {
    std::string file = Source("DATATA.TXT", "contenuto");
    struct tm local {};
    local.tm_year = 2019 - 1900;
    local.tm_mon = 10;
    local.tm_mday = 4;
    local.tm_hour = 8;
    local.tm_min = 30;
    // Cabinet times count in steps of two seconds. An even value survives the round trip exactly;
    // an odd one would come back a second off.
    local.tm_sec = 42;
    // The value -1 lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    time_t stamp = mktime(&local);
    struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    chmod(file.c_str(), 0444); // read-only

    ASSERT_EQ(CABCreate(List({file}).c_str(), m_out.c_str(), "T", 100000), 0);
    auto listed = Info(m_out + "T1.CAB", true);
    ASSERT_EQ(listed.size(), 1u);
    // The date packs years since 1980 from bit 9, the month from bit 5 and the day below: 39, 11
    // and 4 give 20324. The month is 11 because tm_mon counts from 0.
    EXPECT_EQ(listed[0].date, ((2019 - 1980) << 9) | (11 << 5) | 4);
    // Hours start at bit 11, minutes at bit 5, and the low bits hold half the seconds: 42 becomes
    // 21, and the whole value is 17365.
    EXPECT_EQ(listed[0].time, (8 << 11) | (30 << 5) | 21);
    EXPECT_EQ(listed[0].attributes & 0x01, 0x01);

    ASSERT_EQ(CABExtract((m_out + "T1.CAB").c_str(), nullptr, m_dest.c_str(), 0), 0);
    struct stat info {};
    ASSERT_EQ(stat((m_dest + "DATATA.TXT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, stamp);
    // The stored read-only bit must clear write permission for owner, group and others alike.
    EXPECT_EQ(info.st_mode & 0222, 0u);
}

TEST_F(KitCabinet, ExtractionFailures) {
    WriteAll(m_in + "not.cab", "this is not a cabinet at all, just text");
    // The explicit length of 8 keeps the NUL bytes; without it the string would end after "MSCF".
    WriteAll(m_in + "short.cab", std::string("MSCF\0\0\0\0", 8));
    struct Case {
        std::string path;
        int32_t expected;
    };
    // The codes separate how far reading got: 1 when nothing can be opened, an empty path
    // included, 2 when the signature is absent, and 4 when the signature is there but the header
    // is cut short.
    const Case cases[] = {
        {m_in + "missing.cab", 1},
        {"", 1},
        {m_in + "not.cab", 2},
        {m_in + "short.cab", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CABExtract(c.path.c_str(), nullptr, m_dest.c_str(), 0), c.expected) << c.path;
        // Clearing text and code for each case ensures that the values checked below come from
        // this failure and not from the previous round.
        char text[45] = "";
        int32_t code = 0;
        CABLastError(text, &code);
        EXPECT_EQ(code, c.expected);
        EXPECT_GT(std::strlen(text), 0u);
        // Listing must fail with the same code as extraction, even when only the needed room is
        // asked for.
        int32_t room = 5;
        EXPECT_EQ(CABInfo(c.path.c_str(), nullptr, &room, 0), c.expected) << c.path;
    }
}

TEST_F(KitCabinet, StoredNamesLeavingTheDestinationAreRefused) {
    // Cabinets whose stored name is rewritten in place (names carry no
    // checksum, so the cabinet stays readable).
    const std::string original = "AAAAAAAAAA.txt";
    std::string file = Source(original, "dentro");
    ASSERT_EQ(CABCreate(List({file}).c_str(), m_out.c_str(), "U", 100000), 0);
    const std::string image = ReadAll(m_out + "U1.CAB");
    std::size_t at = image.find(original);
    ASSERT_NE(at, std::string::npos);

    // The names cover parent steps with either separator, rooted paths, a drive prefix and a bare
    // "..". The one starting with "a\" enters a folder first and then climbs two levels, so
    // checking only the start of a name would miss it.
    const char* unsafe[] = {"..\\AAAAAAA.txt",
                            "../AAAAAAA.txt",
                            "\\AAAAAAAAA.txt",
                            "/tmp/AAAAA.txt",
                            "C:AAAAAAAA.txt",
                            "a\\..\\..\\A.txt",
                            ".."};
    int index = 0;
    for (const char* name : unsafe) {
        std::string patched = image;
        std::string stored(name);
        ASSERT_LE(stored.size(), original.size()) << name;
        // The replacement never changes the length of the image, so the offsets inside the cabinet
        // stay valid. Leftover letters after the early NUL do no harm because no further file
        // record follows this one.
        if (stored.size() < original.size())
            stored += std::string(1, '\0'); // a shorter name ends early
        patched.replace(at, stored.size(), stored);
        std::string cabinet = m_out + "bad" + std::to_string(index++) + ".cab";
        WriteAll(cabinet, patched);
        // The destination lies one level below m_dest, so a name that climbs one level would land
        // in m_dest, where the check below looks for it.
        std::string inner = m_dest + "inner/";
        fs::create_directories(inner);

        EXPECT_EQ(CABExtract(cabinet.c_str(), nullptr, inner.c_str(), 0), 11) << name;
        char text[45];
        int32_t code = 0;
        CABLastError(text, &code);
        EXPECT_EQ(code, 11);
        EXPECT_TRUE(fs::is_empty(inner)) << name;
        EXPECT_FALSE(fs::exists(m_dest + "AAAAAAA.txt")) << name;
        // Listing is harmless and still works.
        auto listed = Info(cabinet, false);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].name, std::string(name));
    }
}

TEST_F(KitCabinet, ReadsCabinetsMadeByGcab) {
    auto files = ThreeFiles();
    std::string report;
    // Changing into the source folder first lets gcab receive bare names, which it stores without
    // a path.
    ASSERT_EQ(RunCommand("cd " + Quote(m_in) + " && gcab -c -z " + Quote(m_out + "g.cab") +
                             " A.TXT README.TXT DATI.BIN",
                         &report),
              0)
        << report;
    auto listed = Info(m_out + "g.cab", true);
    // The listing keeps the order of the command line, so README.TXT is second; its 9 bytes are
    // seven letters and "\r\n".
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].name, "README.TXT");
    EXPECT_EQ(listed[1].size, 9u);

    ASSERT_EQ(CABExtract((m_out + "g.cab").c_str(), nullptr, m_dest.c_str(), 0), 0);
    for (const auto& file : files) {
        std::string name = fs::path(file).filename().string();
        EXPECT_EQ(ReadAll(m_dest + name), ReadAll(file)) << name;
    }
    EXPECT_EQ(CABCount(), 1);
}

TEST_F(KitCabinet, StoredNameIsTheTextAfterTheLastSeparator) {
    std::string file = Source("X.TXT", "x");
    // A stored path may use "\" and carry a drive; both are read on Linux.
    std::string windowsForm = "C:" + m_in;
    for (char& c : windowsForm)
        if (c == '/') c = '\\';
    ASSERT_EQ(CABCreate(List({windowsForm + "X.TXT"}).c_str(), m_out.c_str(), "P", 100000), 0);
    auto listed = Info(m_out + "P1.CAB", false);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "X.TXT");
}

TEST_F(KitCabinet, AccentedNamesAreStoredIn1252) {
    // Callers give 1252 names; the file system keeps them in UTF-8.
    WriteAll(m_in + "Città.txt", "ciao");
    // The byte E0 is "à" in 1252, while the same letter takes two bytes in the UTF-8 name on disk.
    // The library has to convert the path before opening it.
    const std::string ansiPath = m_in + "Citt\xE0.txt";
    ASSERT_EQ(CABCreate(List({ansiPath}).c_str(), m_out.c_str(), "E", 0), 0);
    auto listed = Info(m_out + "E1.CAB", true);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Citt\xE0.txt");
    EXPECT_EQ(listed[0].attributes & 0x80, 0); // no UTF-8 name in the cabinet
    // The requested name is in 1252 and differs from the stored one in the case of its ASCII
    // letters. The extracted file must nevertheless get the UTF-8 name.
    ASSERT_EQ(
        CABExtract((m_out + "E1.CAB").c_str(), List({"citt\xE0.TXT"}).c_str(), m_dest.c_str(), 0),
        0);
    EXPECT_EQ(ReadAll(m_dest + "Città.txt"), "ciao");

    // gcab stores the name in UTF-8 and marks it so: the listing still
    // gives 1252 and the file comes out under its UTF-8 name.
    std::string report;
    ASSERT_EQ(
        RunCommand("cd " + Quote(m_in) + " && gcab -c " + Quote(m_out + "u.cab") + " Città.txt",
                   &report),
        0)
        << report;
    listed = Info(m_out + "u.cab", false);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Citt\xE0.txt");
    // Removing the first result ensures that the final comparison reads what came out of gcab's
    // cabinet.
    fs::remove(m_dest + "Città.txt");
    ASSERT_EQ(
        CABExtract((m_out + "u.cab").c_str(), List({"CITT\xE0.txt"}).c_str(), m_dest.c_str(), 0),
        0);
    EXPECT_EQ(ReadAll(m_dest + "Città.txt"), "ciao");
}

} // namespace
