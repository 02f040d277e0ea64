// The "Excel 5.0;" driver on a workbook written here record by record: a
// BIFF8 stream (globals, one sheet) inside a minimal compound file.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "JetSqlFixture.h"
#include "TestSupport.h"
#include "platform/dao/drivers/ExternalSource.h"
#include "platform/vb/Ansi.h"
#include "platform/win/FilePath.h"

namespace {

using kora::test::ErrorOf;
using kora::test::JetDb;

// Builds workbooks byte by byte and reads them through the Excel driver, so that each cell and
// header field is known to the tests. Bytes collects little-endian values, Record wraps them as
// BIFF records, Workbook joins the records into a stream of globals and one sheet, and
// CompoundFile puts that stream into a container the driver can open. The tests write the result
// to a scratch folder and check table and column names, types, rows, path spelling and the errors
// for damaged files.
class Bytes {
public:
    Bytes& U8(unsigned v) {
        m_b += static_cast<char>(v & 0xFF);
        return *this;
    }
    // Low byte first: U16(0x0809) appends 09 and then 08. U8 masks its argument, so the high byte
    // needs no mask here.
    Bytes& U16(unsigned v) { return U8(v).U8(v >> 8); }
    Bytes& U32(unsigned v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& F64(double v) {
        char raw[8];
        // The format wants an IEEE double with the low byte first, which is how a little-endian
        // machine holds it in memory.
        std::memcpy(raw, &v, 8);
        m_b.append(raw, 8);
        return *this;
    }
    Bytes& Raw(const std::string& s) {
        m_b += s;
        return *this;
    }
    const std::string& str() const { return m_b; }
    std::size_t size() const { return m_b.size(); }

private:
    std::string m_b;
};

// One BIFF record: type, length, data.
std::string Record(unsigned type, const Bytes& data) {
    Bytes r;
    // The length counts the data only, without the four bytes of type and length; sheetOffset in
    // Workbook has to add those itself.
    r.U16(type).U16(static_cast<unsigned>(data.size())).Raw(data.str());
    return r.str();
}

std::string Bof(unsigned kind) {
    return Record(0x0809, Bytes().U16(0x0600).U16(kind).U16(0x0DBB).U16(0x07CC).U32(0).U32(6));
}

// An XF record with the given number format (14 and 22 are the built-in
// date and date-time formats).
std::string Xf(unsigned format) {
    return Record(
        0x00E0, Bytes().U16(0).U16(format).U16(0x0001).U8(0x20).U8(0).U32(0).U32(0).U32(0).U16(0));
}

// Expects exactly three headers: the cells refer to strings by position, 0 to 2 for the headers, 3
// for A1 and 4 for B2.
std::string Workbook(const std::vector<std::string>& headers = {"CODICE", "PREZZO", "DATA"}) {
    std::vector<std::string> strings = headers;
    strings.push_back("A1");
    strings.push_back("B2");
    // Cells choose a format by the position of its XF record, so the order matters: 0 is general,
    // 1 the date and 2 the date with time.
    std::string globals = Bof(0x0005) + Record(0x0042, Bytes().U16(1252)) +
                          Record(0x0022, Bytes().U16(0)) + Xf(0) + Xf(14) + Xf(22);
    Bytes sst;
    sst.U32(static_cast<unsigned>(strings.size())).U32(static_cast<unsigned>(strings.size()));
    // Each string is its length, a flag byte and the characters. Flag 0 means one byte per
    // character, so the header "\xC8" is read as È.
    for (const auto& s : strings)
        sst.U16(static_cast<unsigned>(s.size())).U8(0).Raw(s);
    const std::string name = "Foglio1";
    const std::string sstRecord = Record(0x00FC, sst);
    const std::string eof = Record(0x000A, Bytes());
    // The sheet starts after the globals, whose BOUNDSHEET gives its offset.
    const std::size_t boundSheetSize = 4 + 4 + 2 + 2 + name.size();
    // The offset is part of the globals it measures, so it is worked out before its record is
    // written. That record takes 4 + 4 + 2 + 2 + 7 = 19 bytes for Foglio1; the parts must be
    // appended below exactly as counted here.
    const std::size_t sheetOffset = globals.size() + boundSheetSize + sstRecord.size() + eof.size();
    globals += Record(0x0085, Bytes()
                                  .U32(static_cast<unsigned>(sheetOffset))
                                  .U16(0)
                                  .U8(static_cast<unsigned>(name.size()))
                                  .U8(0)
                                  .Raw(name));
    globals += sstRecord + eof;

    auto label = [](unsigned row, unsigned col, unsigned sst) {
        return Record(0x00FD, Bytes().U16(row).U16(col).U16(0).U32(sst));
    };
    auto number = [](unsigned row, unsigned col, unsigned xf, double v) {
        return Record(0x0203, Bytes().U16(row).U16(col).U16(xf).F64(v));
    };
    // The DIMENSIONS record gives the first row and the row after the last, then the same for
    // columns: 0 to 3 for both, a header and two data rows of three cells.
    std::string sheet = Bof(0x0010) + Record(0x0200, Bytes().U32(0).U32(3).U16(0).U16(3).U16(0));
    sheet += label(0, 0, 0) + label(0, 1, 1) + label(0, 2, 2);
    // 46387 is stored as an ordinary number; only its format, XF 1 here and XF 2 in the next row,
    // makes it a date.
    sheet += label(1, 0, 3) + number(1, 1, 0, 12.5) + number(1, 2, 1, 46387);
    sheet += label(2, 0, 4) + number(2, 1, 0, 3) + number(2, 2, 2, 46388.5);
    sheet += eof;
    return globals + sheet;
}

// A compound file with one stream "Workbook": header, one FAT sector, one
// directory sector, then the stream, padded to the 4096 bytes below which
// the format would want a mini stream.
std::string CompoundFile(std::string stream) {
    const unsigned kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    // The stream must not be longer than 4096 bytes, because the directory entry below gives that
    // size. Padded, it takes 8 sectors of 512 bytes.
    if (stream.size() < 4096) stream.resize(4096, '\0');
    const unsigned sectors = static_cast<unsigned>((stream.size() + 511) / 512);
    stream.resize(std::size_t(sectors) * 512, '\0');
    Bytes h;
    h.Raw(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)).Raw(std::string(16, '\0'));
    // The 9 is the sector size as a power of two, 512 bytes, and the 6 that of mini sectors, 64
    // bytes. The 9 is stored at byte 30 of the file.
    h.U16(0x003E).U16(0x0003).U16(0xFFFE).U16(9).U16(6).Raw(std::string(6, '\0'));
    h.U32(0).U32(1).U32(1).U32(0).U32(4096).U32(kEnd).U32(0).U32(kEnd).U32(0);
    // First of the 109 places that list the sectors of the allocation table: it is sector 0, right
    // after the header. The others are free, which fills the header to 512 bytes.
    h.U32(0);
    for (int i = 1; i < 109; ++i)
        h.U32(kFree);
    Bytes fat;
    // One entry per sector, giving the next one in its chain. Sector 0 is this table and sector 1
    // the directory, a chain of one; the stream follows as 2, 3 and so on up to 9, whose entry
    // ends the chain.
    fat.U32(kFatSector).U32(kEnd);
    for (unsigned i = 0; i < sectors; ++i)
        fat.U32(i + 1 < sectors ? 3 + i : kEnd);
    while (fat.size() < 512)
        fat.U32(kFree);
    // Makes one directory entry of 128 bytes, so the four below fill a sector exactly. The name is
    // UTF-16 made by adding a zero byte to each character, which holds for ASCII names only.
    auto entry = [](const std::string& name, unsigned type, unsigned child, unsigned start,
                    unsigned size) {
        Bytes e;
        std::string utf16;
        for (char c : name)
            utf16 += c, utf16 += '\0';
        utf16.resize(64, '\0');
        // The name length is in bytes and includes the closing null, 18 for Workbook; an unused
        // entry has 0.
        e.Raw(utf16)
            .U16(name.empty() ? 0 : static_cast<unsigned>(name.size() * 2 + 2))
            .U8(type)
            .U8(1);
        e.U32(0xFFFFFFFF)
            .U32(0xFFFFFFFF)
            .U32(child)
            .Raw(std::string(16, '\0'))
            .U32(0)
            .Raw(std::string(16, '\0'));
        e.U32(start).U32(size).U32(0);
        return e.str();
    };
    // The root points to entry 1 as its child, and that entry says that the stream starts at
    // sector 2, matching the chain in the table above.
    std::string dir = entry("Root Entry", 5, 1, kEnd, 0) +
                      entry("Workbook", 2, 0xFFFFFFFF, 2, 4096) + entry("", 0, 0xFFFFFFFF, 0, 0) +
                      entry("", 0, 0xFFFFFFFF, 0, 0);
    return h.str() + fat.str() + dir + stream;
}

TEST(DriverExcel, SheetsAreReadOnlyTables) {
    kora::test::ScratchDir dir;
    const std::string path = dir.file("LISTINO.XLS");
    std::ofstream(path, std::ios::binary) << CompoundFile(Workbook());
    std::unique_ptr<dao::drivers::ExternalSource> source;
    // Catches the error only to show its description; an uncaught one would end the test without
    // the driver's reason.
    try {
        source = dao::drivers::OpenExternal("Excel 5.0;", path, false);
    } catch (const dao::Error& e) {
        FAIL() << e.Description();
    }
    EXPECT_TRUE(source->ReadOnly());
    const auto tables = source->Tables();
    ASSERT_EQ(tables.size(), 1u);
    // A sheet is offered as a table under its name with a $ added, and that is the name LoadInto
    // expects.
    EXPECT_EQ(tables[0].name, "Foglio1$");
    ASSERT_EQ(tables[0].fields.size(), 3u);
    const int types[] = {10, 7, 8};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tables[0].fields[i].type, types[i]) << tables[0].fields[i].name;

    JetDb db;
    db.Exec("CREATE TABLE F (CODICE TEXT, PREZZO REAL, DATA REAL)");
    source->LoadInto(db.db(), "Foglio1$", "F");
    EXPECT_EQ(db.Rows("SELECT * FROM F ORDER BY rowid"),
              (std::vector<std::string>{"A1|12.5|46387.0", "B2|3.0|46388.5"}));
    // The source was opened without asking for read-only, yet saving and creating both fail with
    // 3027: workbooks can only be read.
    EXPECT_EQ(ErrorOf([&] { source->SaveFrom(db.db(), "Foglio1$", "F"); }), 3027);
    EXPECT_EQ(ErrorOf([&] { source->CreateTable("Nuovo$", {{"A", 10, 10, 0}}); }), 3027);
    EXPECT_EQ(ErrorOf([&] { source->LoadInto(db.db(), "Foglio9$", "F"); }), 3078);
}

TEST(DriverExcel, AHeaderMetAgainTakesItsColumnsNumberForEachEarlierColumnOfThatName) {
    // Names are compared without case but with accents. In the first case codice meets CODICE and
    // becomes codice_2; CODICE_2 then meets that new name and, being in column 3, becomes
    // CODICE_2_3. In the last, è meets È, while E is a name of its own.
    struct Case {
        std::vector<std::string> headers;
        std::vector<std::string> names;
    } cases[] = {
        {{"CODICE", "codice", "CODICE_2"}, {"CODICE", "codice_2", "CODICE_2_3"}},
        {{"A", "A", "A"}, {"A", "A_2", "A_3"}},
        {{"\xC8", "\xE8", "E"}, {"\xC8", "\xE8_2", "E"}},
    };
    for (const Case& c : cases) {
        kora::test::ScratchDir dir;
        const std::string path = dir.file("NOMI.XLS");
        std::ofstream(path, std::ios::binary) << CompoundFile(Workbook(c.headers));
        const auto source = dao::drivers::OpenExternal("Excel 5.0;", path, true);
        const auto tables = source->Tables();
        ASSERT_EQ(tables.size(), 1u);
        std::vector<std::string> names;
        for (const auto& f : tables[0].fields)
            names.push_back(f.name);
        EXPECT_EQ(names, c.names) << c.headers[0] << "," << c.headers[1] << "," << c.headers[2];
    }
}

TEST(DriverExcel, WorkbookUnderAccentedFolderInAnyCase) {
    kora::test::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "Città");
    std::ofstream(dir.path() / "Città" / "Società.xls", std::ios::binary)
        << CompoundFile(Workbook());
    const std::string root = win::ProgramPath(dir.str());
    // Three spellings of one file: as on disk, in capitals with a backslash, and in mixed case.
    // The disk has the names in UTF-8 while the driver is given them in 1252, so the path must be
    // converted as well as matched without case.
    for (const char* given : {"Città/Società.xls", "CITTÀ\\SOCIETÀ.XLS", "città/società.Xls"}) {
        const std::string path = "C:" + root + "/" + vb::Ansi(given);
        std::unique_ptr<dao::drivers::ExternalSource> source;
        try {
            source = dao::drivers::OpenExternal("Excel 5.0;", path, true);
        } catch (const dao::Error& e) {
            FAIL() << given << ": " << e.Description();
        }
        ASSERT_EQ(source->Tables().size(), 1u) << given;
    }
    try {
        dao::drivers::OpenExternal("Excel 5.0;", root + vb::Ansi("/CITTÀ/MANCA.XLS"), true);
        ADD_FAILURE() << "a missing workbook opens";
    } catch (const dao::Error& e) {
        EXPECT_EQ(e.Number(), 3024);
        EXPECT_NE(e.Description().find(vb::Ansi("CITTÀ/MANCA.XLS")), std::string::npos)
            << "the message names the file in 1252: " << e.Description();
    }
}

} // namespace

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A workbook that makes libfreexl read past a buffer of its own while it
// opens it (found by fuzzing), and workbooks refused before it reads them.
TEST(DriverExcel, AWorkbookThatBreaksTheReaderIsRefusedAndTheProgramGoesOn) {
    kora::test::ScratchDir dir;
    std::string good = CompoundFile(Workbook());
    std::string badShift = good;
    // Byte 30 is the sector size as a power of two, so 20 claims sectors of 1 MiB.
    badShift[30] = 20;
    // The cuts fall on either side of the 512-byte header: 300 bytes leave it incomplete, 520
    // leave it whole with only eight bytes of the first sector.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"breaks the reader", ReadAll(std::string(KORA_TEST_DATA) + "/excel/ICONV.XLS")},
        {"no compound file", "questo non \xe8 un foglio di lavoro, solo testo"},
        {"header cut short", good.substr(0, 300)},
        {"no sector after the header", good.substr(0, 520)},
        {"absurd sector size", badShift},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("ESTERNO.XLS");
        // The same path is used for each case, so the old contents have to be dropped before a
        // shorter file is written.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(ErrorOf([&] { dao::drivers::OpenExternal("Excel 5.0;", path, true); }), 3274)
            << c.what;
    }
    // The process is whole: the good workbook still reads.
    const std::string path = dir.file("LISTINO.XLS");
    // Opened in the same process after the refusals, so a reader left in a bad state by one of
    // them would show here.
    std::ofstream(path, std::ios::binary) << good;
    auto source = dao::drivers::OpenExternal("Excel 5.0;", path, true);
    EXPECT_EQ(source->Tables().size(), 1u);
}

} // namespace
