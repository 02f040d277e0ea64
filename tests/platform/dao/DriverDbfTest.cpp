// The installable drivers: DBF folders, delimited text, drivers Linux lacks.
#include <filesystem>
#include <fstream>
#include <functional>

#include "DaoTestSupport.h"
#include "JetSqlFixture.h"
#include "TestSupport.h"
#include "platform/dao/drivers/DbfFile.h"
#include "platform/dao/drivers/DriverSupport.h"
#include "platform/dao/drivers/ExternalSource.h"
#include "platform/vb/Clock.h"
#include "support/HeapBytes.h"

namespace {

namespace fs = std::filesystem;
using dao::drivers::ExternalField;
using kora::test::ErrorOf;
using kora::test::JetDb;
using kora::test::Joined;

// Exercises the DBF and delimited text drivers by round trips through SQLite: a source is opened
// on a folder, a table shaped like one of its tables is created, LoadInto fills it, SQL changes
// it, and SaveFrom writes it back for a newly opened source to read. Failures are checked by DAO
// error number, and files are compared byte for byte where nothing may change. Further tests call
// the DBF parser and writer directly on bytes in memory, for damaged headers and code pages, and
// the last one watches the heap over repeated opens.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An SQLite table shaped like an external table, as the object model makes it.
void CreateLike(JetDb& db, const std::string& name, const std::vector<ExternalField>& fields) {
    std::string sql = "CREATE TABLE " + dao::sql::QuoteName(name) + " (";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // DAO type numbers: 10 is text and 12 memo, both given the Jet collation so that
        // comparisons ignore case; 1 to 4 are Boolean and whole numbers; the rest, such as 7
        // (double) and 8 (date), become REAL. A date is thus kept as a day number, 46387.0.
        const int t = fields[i].type;
        sql += (i ? ", " : "") + dao::sql::QuoteName(fields[i].name) +
               (t == 10 || t == 12 ? std::string(" TEXT COLLATE ") + dao::sql::kTextCollation
                                   : (t <= 4 ? " INTEGER" : " REAL"));
    }
    db.Exec(sql + ")");
}

const dao::drivers::ExternalTable&
TableNamed(const std::vector<dao::drivers::ExternalTable>& tables, const std::string& name) {
    // The result refers into the caller's vector. Passing a temporary, as in
    // TableNamed(source.Tables(), table).fields, works only while the whole expression runs, so
    // such a result must be used there and not kept.
    for (const auto& t : tables)
        if (t.name == name) return t;
    // Throwing ends the test with the missing name in its message, where a reference to nothing
    // could not be returned.
    throw std::runtime_error("no table " + name);
}

// Each test gets its own copy of the fixture tables with their memo files, because some tests
// write to them, and a fixed clock, so that nothing depends on the day of the run.
class DriverDbf : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"CLIENTI.DBF", "CLIENTI.DBT", "ARTICOLI.DBF", "ARTICOLI.FPT"})
            fs::copy_file(std::string(KORA_TEST_DATA) + "/dbf/" + f, dir.path() / f);
    }
    // Loads a table of the source into a fresh SQLite table named like it.
    void Load(dao::drivers::ExternalSource& source, const std::string& table) {
        CreateLike(db, table, TableNamed(source.Tables(), table).fields);
        source.LoadInto(db.db(), table, table);
    }

    vb::ManualClock clock{46377.5};
    // Declared after clock because it is built from it; members are destroyed in reverse order, so
    // the scope ends while its clock still exists.
    vb::ScopedClock scoped{clock};
    kora::test::ScratchDir dir;
    JetDb db;
};

TEST_F(DriverDbf, ReadsTheHandMadeDBaseFixture) {
    auto source = dao::drivers::OpenExternal("dBASE III;", dir.str(), false);
    const auto tables = source->Tables();
    // The folder holds four files, but the DBT and FPT files are memo stores of the tables and not
    // tables themselves.
    ASSERT_EQ(tables.size(), 2u);
    const auto& clienti = TableNamed(tables, "CLIENTI");
    struct Expected {
        const char* name;
        // Numbered as in CreateLike: a memo reports size 0, since its text is stored outside the
        // record.
        int type, size, decimals;
    } fields[] = {{"CODICE", 10, 6, 0}, {"NOME", 10, 20, 0}, {"SALDO", 7, 8, 2},
                  {"ATTIVO", 1, 1, 0},  {"NATO", 8, 8, 0},   {"NOTE", 12, 0, 0}};
    ASSERT_EQ(clienti.fields.size(), std::size(fields));
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(clienti.fields[i].name, fields[i].name);
        EXPECT_EQ(clienti.fields[i].type, fields[i].type);
        EXPECT_EQ(clienti.fields[i].size, fields[i].size);
        EXPECT_EQ(clienti.fields[i].decimals, fields[i].decimals);
    }
    Load(*source, "CLIENTI");
    // The deleted record is gone, code page 850 is read, blanks are Null.
    EXPECT_EQ(
        db.Rows("SELECT * FROM CLIENTI ORDER BY rowid"),
        (std::vector<std::string>{"C001|Rossi Mario|123.45|-1|29235.0|Cliente storico\r\ndal 1990",
                                  "C003|Città di Castello|-7.5|<null>|<null>|<null>",
                                  "c004|bianchi|<null>|0|46387.0|Nota breve"}));
    // Text columns compare as Jet does.
    EXPECT_EQ(db.Rows("SELECT NOME FROM CLIENTI WHERE CODICE = 'C004'").front(), "bianchi");
}

TEST_F(DriverDbf, ReadsTheHandMadeFoxProFixture) {
    auto source = dao::drivers::OpenExternal("FoxPro 2.6;", dir.str(), true);
    EXPECT_TRUE(source->ReadOnly());
    Load(*source, "ARTICOLI");
    EXPECT_EQ(
        db.Rows("SELECT * FROM ARTICOLI ORDER BY rowid"),
        (std::vector<std::string>{"A1|Descrizione lunga è completa|12.5", "A2|<null>|0.125"}));
    // 3027 is DAO's read-only error. The comparison with the fixture file that follows shows that
    // the refused save wrote nothing.
    EXPECT_EQ(ErrorOf([&] { source->SaveFrom(db.db(), "ARTICOLI", "ARTICOLI"); }), 3027);
    EXPECT_EQ(ReadFile((dir.path() / "ARTICOLI.DBF").string()),
              ReadFile(std::string(KORA_TEST_DATA) + "/dbf/ARTICOLI.DBF"));
}

TEST_F(DriverDbf, TablesWrittenByTheDriverReadBackInEveryFlavour) {
    // Longer than one 512-byte memo block, so the text has to be written and read across several
    // blocks.
    const std::string longMemo(1500, 'x');
    const std::vector<ExternalField> fields = {
        {"CODICE", 10, 8, 0}, {"IMPORTO", 7, 8, 2}, {"PEZZI", 4, 4, 0},
        {"VALIDO", 1, 1, 0},  {"DATA", 8, 8, 0},    {"NOTE", 12, 0, 0},
    };
    for (const char* connect : {"dBASE III;", "dBASE IV;", "FoxPro 2.0;", "FoxPro 2.5;"}) {
        SCOPED_TRACE(connect);
        kora::test::ScratchDir folder;
        JetDb local;
        auto source = dao::drivers::OpenExternal(connect, folder.str(), false);
        source->CreateTable("MOVIMENTI", fields);
        // Table names ignore case: movimenti is the MOVIMENTI just created, and 3010 says that the
        // table already exists.
        EXPECT_EQ(ErrorOf([&] { source->CreateTable("movimenti", fields); }), 3010);
        CreateLike(local, "M", TableNamed(source->Tables(), "MOVIMENTI").fields);
        // The rows cover accents in a memo, a negative number below one, a long memo and Null in
        // each column but PEZZI in the last row; PEZZI is Null in the second.
        local.Exec("INSERT INTO M VALUES ('A1', 12.5, 3, -1, 46377, 'Nota con accenti: è à ù'), "
                   "('B2', -0.25, NULL, 0, NULL, '" +
                   longMemo +
                   "'), "
                   "(NULL, NULL, 7, NULL, 1.5, NULL)");
        local.Exec("DELETE FROM M WHERE CODICE = 'zz'");
        source->SaveFrom(local.db(), "MOVIMENTI", "M");

        // A new source on the same folder and a new database, so the rows compared below can only
        // come from the files written.
        auto again = dao::drivers::OpenExternal(connect, folder.str(), true);
        JetDb other;
        CreateLike(other, "MOVIMENTI", TableNamed(again->Tables(), "MOVIMENTI").fields);
        again->LoadInto(other.db(), "MOVIMENTI", "MOVIMENTI");
        // Two values change on the way. PEZZI was created as a whole number but reads back as a
        // REAL column, so 3 prints as 3.0; DATA holds days without a time, so 1.5 returns as 1.0.
        EXPECT_EQ(other.Rows("SELECT * FROM MOVIMENTI ORDER BY rowid"),
                  (std::vector<std::string>{"A1|12.5|3.0|-1|46377.0|Nota con accenti: è à ù",
                                            "B2|-0.25|<null>|0|<null>|" + longMemo,
                                            "<null>|<null>|7.0|<null>|1.0|<null>"}));
    }
}

TEST_F(DriverDbf, AValueThatDoesNotFitChangesNothing) {
    auto source = dao::drivers::OpenExternal("dBASE III;", dir.str(), false);
    Load(*source, "CLIENTI");
    const std::string before = ReadFile((dir.path() / "CLIENTI.DBF").string());
    // The first two values are too long for their columns (3163): C0000001 has eight characters
    // where CODICE holds six. The other two are no number and no date (3421); SQLite keeps such
    // text even in a REAL column, so the error comes up only at the save.
    struct Case {
        const char* update;
        int number;
    } cases[] = {
        {"UPDATE CLIENTI SET CODICE = 'C0000001' WHERE CODICE = 'C001'", 3163},
        {"UPDATE CLIENTI SET SALDO = 123456789 WHERE CODICE = 'C001'", 3163},
        {"UPDATE CLIENTI SET SALDO = 'molto' WHERE CODICE = 'C001'", 3421},
        {"UPDATE CLIENTI SET NATO = 'ieri' WHERE CODICE = 'C001'", 3421},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        // Each case has to start from the loaded rows. Without the rollback the first update would
        // leave C0000001 behind, and the later ones, looking for C001, would change no row and
        // raise no error.
        db.Exec("SAVEPOINT s");
        db.Exec(c.update);
        EXPECT_EQ(ErrorOf([&] { source->SaveFrom(db.db(), "CLIENTI", "CLIENTI"); }), c.number);
        db.Exec("ROLLBACK TO s");
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE ends it, so that
        // the next pass can begin a new one.
        db.Exec("RELEASE s");
        EXPECT_EQ(ReadFile((dir.path() / "CLIENTI.DBF").string()), before);
    }
    // A change that fits is written, and the deleted record is dropped.
    db.Exec("UPDATE CLIENTI SET NOME = 'Verdi Anna', NOTE = 'nuova nota' WHERE CODICE = 'C001'");
    source->SaveFrom(db.db(), "CLIENTI", "CLIENTI");
    JetDb other;
    auto again = dao::drivers::OpenExternal("dBASE III;", dir.str(), false);
    CreateLike(other, "CLIENTI", TableNamed(again->Tables(), "CLIENTI").fields);
    again->LoadInto(other.db(), "CLIENTI", "CLIENTI");
    // Joining text with Null gives Null in SQL, so ifnull keeps the row of Città di Castello,
    // which has no note, as "Città di Castello/".
    EXPECT_EQ(Joined(other.Column("SELECT NOME || '/' || ifnull(NOTE, '') AS X FROM CLIENTI", "X")),
              "Verdi Anna/nuova nota,Città di Castello/,bianchi/Nota breve");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.')
            << "temporary file left: " << entry.path();
}

TEST_F(DriverDbf, TableNamesStayInsideTheFolder) {
    // The source is opened one level below the copied tables, so "../CLIENTI" would reach a real
    // table if the name were followed as a path.
    fs::create_directory(dir.path() / "dentro");
    auto source = dao::drivers::OpenExternal("dBASE III;", (dir.path() / "dentro").string(), false);
    for (const char* name : {"../CLIENTI", "..\\CLIENTI", "/etc/passwd", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { source->LoadInto(db.db(), name, "X"); }), 3078);
        // Any error number will do here; what matters is that the creation is refused, and the
        // empty table list below confirms that nothing was added to the folder.
        EXPECT_NE(ErrorOf([&] { source->CreateTable(name, {{"A", 10, 5, 0}}); }), 0);
    }
    EXPECT_TRUE(source->Tables().empty());
}

TEST_F(DriverDbf, MalformedFilesAreRefused) {
    const std::string good = ReadFile(std::string(KORA_TEST_DATA) + "/dbf/CLIENTI.DBF");
    // Each case damages a valid file in one place, so the error can be put down to that damage.
    // The cut at 20 falls inside the 32-byte header; the cut at 100 leaves two whole field
    // descriptors of 32 bytes out of six.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header cut", good.substr(0, 20)},
        {"fields cut", good.substr(0, 100)},
        {"record size wrong",
         [&] {
             std::string b = good;
             // Bytes 10 and 11 give the record length, low byte first. It must equal the deletion
             // mark plus the widths of the fields, and the changed value no longer does.
             b[10] = 0x37;
             return b;
         }()},
        {"unknown field type",
         [&] {
             std::string b = good;
             // Field descriptors start at byte 32, and the type letter is at offset 11 within
             // each, so this changes the type of the first field.
             b[32 + 11] = 'X';
             return b;
         }()},
        {"header size past the end",
         [&] {
             std::string b = good;
             // Byte 9 is the high byte of the header length, which becomes at least 0x7F00, or
             // 32512.
             b[9] = 0x7F;
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf([&] {
                      dao::drivers::ParseDbf(c.bytes, {}, dao::drivers::MemoKind::None, "T");
                  }),
                  3274);
    }
    // A record count larger than the file reads the records present.
    std::string longer = good;
    // Byte 4 is the low byte of the record count. Three rows come back and not 50, the deleted
    // record being left out as usual.
    longer[4] = 50;
    EXPECT_EQ(dao::drivers::ParseDbf(longer, {}, dao::drivers::MemoKind::None, "T").rows.size(),
              3u);
    // A memo block past the end of the memo file reads as Null.
    const auto t = dao::drivers::ParseDbf(good, "short", dao::drivers::MemoKind::DBase3, "T");
    // Column 5 of the first row is NOTE, which has a text when the real memo file is given; five
    // bytes of memo data cannot contain its block.
    EXPECT_EQ(t.rows[0][5].kind, dao::drivers::Cell::Kind::Null);
}

TEST(DriverConnect, DriversLinuxLacksAnswer3170) {
    kora::test::ScratchDir dir;
    // An empty string and a lone semicolon name no driver and get the same answer as a driver that
    // is not there: 3170, no installable driver found.
    for (const char* connect :
         {"Paradox 3.X;", "Paradox 4.X;", "Btrieve;", "Lotus WK3;", "", ";"}) {
        SCOPED_TRACE(connect);
        EXPECT_EQ(ErrorOf([&] { dao::drivers::OpenExternal(connect, dir.str(), false); }), 3170);
    }
    // This question is only whether the string names an external source. Paradox is one although
    // opening it fails above; an empty string and an ODBC string are not.
    EXPECT_TRUE(dao::drivers::IsExternalConnect("dBASE IV;"));
    EXPECT_TRUE(dao::drivers::IsExternalConnect("Paradox 4.X;"));
    EXPECT_FALSE(dao::drivers::IsExternalConnect(""));
    EXPECT_FALSE(dao::drivers::IsExternalConnect("ODBC;DSN=x"));
    EXPECT_NO_THROW(dao::drivers::OpenExternal("dbase iii;", dir.str(), false));
    // For DBF and text the path is a folder, and a missing one gives 3044; for a workbook it is a
    // file, and a missing one gives 3024. A file that exists without being a workbook gives 3274,
    // as the last case shows.
    EXPECT_EQ(ErrorOf([&] { dao::drivers::OpenExternal("dBASE IV;", dir.file("manca"), false); }),
              3044);
    EXPECT_EQ(ErrorOf([&] { dao::drivers::OpenExternal("Text;", dir.file("manca"), false); }),
              3044);
    EXPECT_EQ(
        ErrorOf([&] { dao::drivers::OpenExternal("Excel 5.0;", dir.file("manca.xls"), true); }),
        3024);
    WriteFile(dir.file("finto.xls"), "non sono un foglio");
    EXPECT_EQ(
        ErrorOf([&] { dao::drivers::OpenExternal("Excel 5.0;", dir.file("finto.xls"), true); }),
        3274);
}

TEST(DriverText, DelimitedFilesReadAndWrite) {
    kora::test::ScratchDir dir;
    // The second record has most of the hard cases: an accented letter as one 1252 byte, doubled
    // quotes, a line break inside quotes, and an empty field that must read as Null. The first has
    // a comma inside quotes.
    WriteFile(dir.file("clienti.txt"), "CODICE,NOME,SALDO,PEZZI\r\n"
                                       "\"001\",\"Rossi, Mario\",12.5,3\r\n"
                                       "\"002\",\"Citt\xE0 \"\"vecchia\"\"\nseconda riga\",,-4\r\n"
                                       "003,Verdi,7,\r\n");
    // The extension keeps this file out of the table list, and the load of "note.doc" near the end
    // is refused with 3078.
    WriteFile(dir.file("note.doc"), "non una tabella");
    auto source = dao::drivers::OpenExternal("Text;", dir.str(), false);
    const auto tables = source->Tables();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name, "clienti");
    // The types come from the contents: the quoted codes make CODICE text, so 001 keeps its zeros;
    // 12.5 makes SALDO a double; PEZZI has only whole numbers and a blank, so it is a long.
    const int types[] = {10, 10, 7, 4};
    ASSERT_EQ(tables[0].fields.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tables[0].fields[i].type, types[i]) << tables[0].fields[i].name;

    JetDb db;
    CreateLike(db, "C", tables[0].fields);
    // In a table name # stands for the dot of the file name, and case is ignored: CLIENTI#TXT is
    // clienti.txt.
    source->LoadInto(db.db(), "CLIENTI#TXT", "C");
    EXPECT_EQ(db.Rows("SELECT * FROM C ORDER BY rowid"),
              (std::vector<std::string>{"001|Rossi, Mario|12.5|3",
                                        "002|Città \"vecchia\"\nseconda riga|<null>|-4",
                                        "003|Verdi|7.0|<null>"}));
    db.Exec("UPDATE C SET SALDO = 8.25 WHERE CODICE = '003'");
    db.Exec("INSERT INTO C VALUES ('004', 'Nuovo', NULL, 1)");
    source->SaveFrom(db.db(), "clienti#txt", "C");

    JetDb other;
    auto again = dao::drivers::OpenExternal("Text;", dir.str(), true);
    CreateLike(other, "C", again->Tables()[0].fields);
    again->LoadInto(other.db(), "clienti#txt", "C");
    EXPECT_EQ(other.Rows("SELECT * FROM C ORDER BY rowid"),
              (std::vector<std::string>{"001|Rossi, Mario|12.5|3",
                                        "002|Città \"vecchia\"\nseconda riga|<null>|-4",
                                        "003|Verdi|8.25|<null>", "004|Nuovo|<null>|1"}));
    // This source was opened as read-only, so the save fails with 3027 although the table exists.
    EXPECT_EQ(ErrorOf([&] { again->SaveFrom(other.db(), "clienti#txt", "C"); }), 3027);
    EXPECT_EQ(ErrorOf([&] { again->LoadInto(other.db(), "manca#txt", "C"); }), 3078);

    // A new text table is a file with just its header line: quoted names and a line end.
    source->CreateTable("USCITA#CSV", {{"A", 10, 20, 0}, {"B", 4, 4, 0}});
    EXPECT_EQ(ReadFile(dir.file("USCITA.CSV")), "\"A\",\"B\"\r\n");
    // Two files now share the base name clienti, so both are listed with their extension; USCITA,
    // with no namesake, keeps the short name.
    source->CreateTable("clienti#csv", {{"A", 10, 20, 0}});
    std::vector<std::string> names;
    for (const auto& t : source->Tables())
        names.push_back(t.name);
    EXPECT_EQ(Joined(names), "USCITA,clienti#csv,clienti#txt");
    EXPECT_EQ(ErrorOf([&] { source->LoadInto(db.db(), "note.doc", "C"); }), 3078);
    // A name leading out of the folder is refused as invalid (3125) before it can become a file.
    EXPECT_EQ(ErrorOf([&] { source->CreateTable("../fuori#txt", {{"A", 10, 20, 0}}); }), 3125);
}

} // namespace

namespace {

TEST(DriverCodePages, LanguageBytesOfThe437And850FamiliesReadAndWriteTheirPage) {
    using dao::drivers::DbfTable;
    // à is 0x85 in both 437 and 850 and 0xE0 in 1252, so the stored byte shows which family was
    // used. It cannot tell 437 from 850, which is why the test ends by asking for the page numbers
    // directly.
    struct Case {
        std::uint8_t language;
        const char* stored; // "Città" as the page writes it
    } cases[] = {
        {0x01, "Citt\x85"}, {0x02, "Citt\x85"}, {0x11, "Citt\x85"}, {0x12, "Citt\x85"},
        {0x0F, "Citt\x85"}, {0x1B, "Citt\x85"}, {0x37, "Citt\x85"}, {0x00, "Citt\x85"},
        {0x03, "Citt\xE0"}, {0x57, "Citt\xE0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        DbfTable t;
        t.language = c.language;
        t.fields.push_back({"NOME", 'C', 10, 0});
        t.rows.push_back({dao::drivers::Cell::Text("Città")});
        const auto bytes = dao::drivers::WriteDbf(t, dao::drivers::MemoKind::None, 46377);
        // Searches the raw file bytes. The round trip below would also pass if writer and reader
        // agreed on a wrong page.
        EXPECT_NE(bytes.dbf.find(c.stored), std::string::npos)
            << "rows saved in the file's own page";
        const DbfTable back =
            dao::drivers::ParseDbf(bytes.dbf, {}, dao::drivers::MemoKind::None, "T");
        ASSERT_EQ(back.rows.size(), 1u);
        EXPECT_EQ(back.rows[0][0].text, "Città");
    }
    // The Italian bytes: 437 and 850.
    EXPECT_EQ(dao::drivers::CodePageOfLanguage(0x11), 437);
    EXPECT_EQ(dao::drivers::CodePageOfLanguage(0x12), 850);
}

TEST(DriverCodePages, APageTheLayerLacksIsRefusedByName) {
    const std::string good = [] {
        dao::drivers::DbfTable t;
        t.language = 0x12;
        t.fields.push_back({"NOME", 'C', 10, 0});
        t.rows.push_back({dao::drivers::Cell::Text("Città")});
        return dao::drivers::WriteDbf(t, dao::drivers::MemoKind::None, 46377).dbf;
    }();
    // For the first three language bytes the message must give the code page they stand for; 0xF0
    // is reported as the byte itself.
    for (const auto& [language, page] :
         std::vector<std::pair<char, std::string>>{{'\x26', "code page 866"},
                                                   {'\xC8', "code page 1250"},
                                                   {'\x13', "code page 932"},
                                                   {'\xF0', "0xF0"}}) {
        SCOPED_TRACE(page);
        std::string bytes = good;
        // Byte 29 of a DBF header is the language byte. Changing it alone leaves a well-formed
        // file, so nothing but the page can be refused.
        bytes[29] = language;
        // Reading the header needs no conversion of rows, so it succeeds where ParseDbf below
        // raises 3274 naming both table and page.
        EXPECT_EQ(dao::drivers::ParseDbfHeader(bytes, "T").fields.size(), 1u)
            << "the folder still lists it";
        try {
            dao::drivers::ParseDbf(bytes, {}, dao::drivers::MemoKind::None, "RUSSI");
            ADD_FAILURE() << "read as 1252";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), 3274);
            EXPECT_NE(e.Description().find("RUSSI"), std::string::npos) << e.Description();
            EXPECT_NE(e.Description().find(page), std::string::npos) << e.Description();
        }
    }
}

TEST(DriverCodePages, OemPagesOfDbfFiles) {
    using dao::drivers::CodePage;
    struct Case {
        CodePage page;
        std::string bytes;
        const char* utf8;
    } cases[] = {
        {CodePage::Oem850, "\x85\x8A\x82\x8D\x95\x97", "àèéìòù"},
        {CodePage::Oem850, "\xB7\xD4\x90\xDE\xE3\xEB", "ÀÈÉÌÒÙ"},
        {CodePage::Oem850, "\x87\x80\xA4\xF8\x9C", "çÇñ°£"},
        {CodePage::Oem437, "\x85\x8A\x82\x8D\x95\x97\x90", "àèéìòùÉ"},
        {CodePage::Oem437, "\xE1\xA5\x9C", "ßÑ£"},
        {CodePage::Ansi1252, "\xE0\xC8\x80", "àÈ€"},
    };
    // Both directions are checked, since a wrong entry in one table would not show in the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(dao::drivers::ToUtf8(c.bytes, c.page), c.utf8);
        EXPECT_EQ(dao::drivers::FromUtf8(c.utf8, c.page), c.bytes);
    }
    // Letters a page lacks become "?" rather than another letter.
    EXPECT_EQ(dao::drivers::FromUtf8("ÀÈ€", CodePage::Oem437), "???");
    // Plain ASCII letters have the same bytes in UTF-8 and in the page, so they pass through
    // unchanged.
    EXPECT_EQ(dao::drivers::FromUtf8("ab", CodePage::Oem850), "ab");
}

} // namespace

// What an open of a folder of tables takes is given back when it ends.
TEST(DriverDbfMemory, RepeatedOpensGiveBackWhatTheyTook) {
    kora::test::ScratchDir dir;
    for (const char* f : {"CLIENTI.DBF", "CLIENTI.DBT", "ARTICOLI.DBF", "ARTICOLI.FPT"})
        fs::copy_file(std::string(KORA_TEST_DATA) + "/dbf/" + f, dir.path() / f);
    auto ws = dao::engine().CreateWorkspace("dbfmemory", "admin", "");
    // The same tables are opened once through the driver alone and once through the engine, so
    // that growth can be traced to one of the two. The functions hold references to dir and ws, so
    // they must run before ws is closed.
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {
        {"source",
         [&] {
             auto source = dao::drivers::OpenExternal("dBASE III;", dir.str(), false);
             JetDb db;
             for (const auto& table : source->Tables()) {
                 CreateLike(db, table.name, table.fields);
                 source->LoadInto(db.db(), table.name, table.name);
             }
         }},
        {"database",
         [&] {
             auto db = ws->OpenDatabase(dir.str(), false, false, "dBASE III;");
             auto rs = db->OpenRecordset("SELECT * FROM CLIENTI", dao::dbOpenSnapshot);
             while (!rs->Eof())
                 rs->MoveNext();
             rs->Close();
             db->Close();
         }},
    };
    for (const auto& way : ways) {
        for (int i = 0; i < 50; ++i)
            way.open(); // caches and first allocations settle
        const std::size_t before = kora::test::HeapBytes();
        for (int i = 0; i < 1000; ++i)
            way.open();
        // Allows 262144 bytes of growth in total over 1000 opens: a steady loss of 263 bytes per
        // open is enough to fail, while small variations of the heap are not.
        EXPECT_LT(kora::test::HeapBytes(), before + (256u << 10)) << way.how;
    }
    ws->Close();
}
