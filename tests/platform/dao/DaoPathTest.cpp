// Databases, IN files and driver folders under folders with accented
// letters. The program names them in 1252, with "\" or "/", a drive letter
// and any letter case; the disk holds their UTF-8 names.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "DaoTestSupport.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/win/FilePath.h"

using kora::test::ErrorOf;

namespace {

namespace fs = std::filesystem;

// The folders on disk, as UTF-8 (this source file's own encoding).
constexpr const char* kDiskFolder = "Città/Società";

// One spelling of the single accented folder on disk. Each test of the suite runs once per
// spelling, so every expectation has to hold whichever way the program writes the path.
struct PathCase {
    const char* what;
    const char* folder; // how the program names kDiskFolder (UTF-8 here, 1252 when given)
    const char* separator;
    bool drive; // a stored path with "C:" in front
};

// The folder column must already use the same slash as the separator column, because Given
// converts the slashes of the scratch root alone and copies this text as it stands.
const PathCase kPathCases[] = {
    {"AsOnDisk", "Città/Società", "/", false},
    {"UpperCaseBackslashes", "CITTÀ\\SOCIETÀ", "\\", false},
    {"LowerCaseWithDrive", "città\\società", "\\", true},
    {"MixedCase", "cITTà/SOCietÀ", "/", false},
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// label, not as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.what;
}

// Lists the bare names directly inside the folder, without descending. A set makes the comparison
// independent of the order in which the disk returns them, and the exact letter case is kept.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Two workspaces stand for two users of the same files, so a lock taken through one can be tested
// from the other. Given builds the path as the program would write it and Found builds the path
// expected back; the tests open by the first and compare with the second.
class AccentedFolder : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        disk = dir.path() / kDiskFolder;
        fs::create_directories(disk);
        // The address of the fixture goes into both workspace names, so fixtures alive at the same
        // time do not share a name.
        ws = dao::engine().CreateWorkspace(
            "path" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), "admin", "");
        other = dao::engine().CreateWorkspace(
            "other" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), "admin", "");
    }
    void TearDown() override {
        other->Close();
        ws->Close();
    }

    // The program's name of a file of the folder, as this case writes it.
    std::string Given(const std::string& file) const {
        const PathCase& c = GetParam();
        std::string root = win::ProgramPath(dir.str());
        // The root comes with forward slashes, so a backslash case converts it too and the whole
        // path uses one separator. If the root were /tmp/x, LowerCaseWithDrive would give
        // C:\tmp\x\città\società\catalogo.mdb for catalogo.mdb.
        if (std::string(c.separator) == "\\")
            for (auto& ch : root)
                if (ch == '/') ch = '\\';
        // Just the folder part is converted to 1252 here; the file name is added as passed, so an
        // accented one would have to be converted by the caller. An empty file name yields the
        // folder itself with no trailing separator.
        return (c.drive ? "C:" : "") + root + c.separator + vb::Ansi(c.folder) +
               (file.empty() ? "" : c.separator + file);
    }
    // The name the layer hands back for a file found on disk.
    std::string Found(const std::string& file) const {
        // Always forward slashes, no drive letter and the letter case of the disk, whatever
        // spelling the current case uses. The file name must therefore be given exactly as it is
        // stored.
        return win::ProgramPath(dir.str()) + "/" + vb::Ansi(kDiskFolder) + "/" + file;
    }

    // A database of the folder made under its name on disk, with two users.
    void MakeCatalogue(const std::string& file) {
        auto db = ws->CreateDatabase(Found(file));
        kora::test::MakeTable(db, "UTENTI",
                              {{"CODICE", dao::dbText, 8}, {"NOME", dao::dbText, 30}});
        db->Execute("INSERT INTO UTENTI (CODICE, NOME) VALUES ('ROSSI', 'Mario Rossi')");
        // The whole statement is converted because the accented code and name must reach the table
        // as 1252 text.
        db->Execute(
            vb::Ansi("INSERT INTO UTENTI (CODICE, NOME) VALUES ('NICCOLÒ', 'Niccolò Verdi')"));
        // Closing here leaves the file unlocked; the exclusive opening and the compaction in the
        // tests would otherwise meet this connection.
        db->Close();
    }

    long Users(const dao::DatabasePtr& db) {
        return db->OpenRecordset("UTENTI", dao::dbOpenTable)->RecordCount();
    }

    // Members are destroyed in reverse order, so the scratch folder, declared first, outlives the
    // workspace pointers that use files in it.
    kora::test::ScratchDir dir;
    fs::path disk;
    dao::WorkspacePtr ws;
    dao::WorkspacePtr other;
};

TEST_P(AccentedFolder, DatabaseOpensLocksAndIsNamedAsFound) {
    MakeCatalogue("CATALOGO.MDB");
    // The file was made in capitals and is asked for in small letters, so the lookup has to ignore
    // case in the file name as well as in the folders.
    auto db = ws->OpenDatabase(Given("catalogo.mdb"));
    EXPECT_EQ(db->Name(), Found("CATALOGO.MDB")) << "1252, every name as found";
    EXPECT_EQ(Users(db), 2);
    EXPECT_TRUE(fs::exists(disk / "CATALOGO.LDB")) << "the lock file lies beside the database";
    // The second argument asks for exclusive use. It is refused while the first workspace holds
    // the database open, even though the two spell the file name differently.
    EXPECT_EQ(ErrorOf([&] { other->OpenDatabase(Given("CATALOGO.MDB"), true); }), 3045)
        << "another case of the name is the same file and the same lock";
    db->Close();
    EXPECT_FALSE(fs::exists(disk / "CATALOGO.LDB")) << "the last user removes the lock file";

    // The opposite order: an exclusive holder keeps out a later shared opening, which reports a
    // different error from the one above.
    auto exclusive = ws->OpenDatabase(Given("Catalogo.Mdb"), true);
    EXPECT_EQ(ErrorOf([&] { other->OpenDatabase(Found("CATALOGO.MDB")); }), 3356);
    exclusive->Close();

    EXPECT_EQ(ErrorOf([&] { ws->CreateDatabase(Given("catalogo.MDB")); }), 3204)
        << "a file in another letter case already exists";
    // A new file takes its name as given, while its folders are matched to those on disk. A folder
    // created from the given spelling would appear as a second entry beside Città in the check
    // below.
    auto created = ws->CreateDatabase(Given("NUOVO.MDB"));
    EXPECT_EQ(created->Name(), Found("NUOVO.MDB"));
    created->Close();
    EXPECT_TRUE(fs::exists(disk / "NUOVO.MDB")) << "made in the folder already there";
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"Città"}))
        << "no folder made under another name";
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabase(Given("MANCANTE.MDB")); }), 3024);
}

TEST_P(AccentedFolder, InFileAttachFindsTheFile) {
    MakeCatalogue("CATALOGO.MDB");
    // The archive is made and closed first, so the IN clauses below reach a file that no workspace
    // has open.
    auto archive = ws->CreateDatabase(Found("ARCHIVIO.MDB"));
    kora::test::MakeTable(archive, "ESTERNI", {{"CODICE", dao::dbText, 8}});
    archive->Close();
    auto db = ws->OpenDatabase(Given("CATALOGO.MDB"));
    // The same clause serves both directions: after the column list it names the target of the
    // INSERT, and after FROM it names the source of the SELECT.
    const std::string in = " IN '" + Given("archivio.mdb") + "'";
    db->Execute("INSERT INTO ESTERNI (CODICE)" + in + " SELECT CODICE FROM UTENTI");
    EXPECT_EQ(db->RecordsAffected(), 2);
    auto rs = db->OpenRecordset("SELECT CODICE FROM ESTERNI" + in + " ORDER BY CODICE",
                                dao::dbOpenSnapshot);
    ASSERT_EQ(rs->RecordCount(), 2);
    // The snapshot starts on its first row, and NICCOLÒ sorts before ROSSI. The value must come
    // back in 1252 after passing through the other file.
    EXPECT_EQ(rs->Value("CODICE").ToString(), vb::Ansi("NICCOLÒ"));
    EXPECT_EQ(ErrorOf([&] {
                  db->OpenRecordset("SELECT * FROM ESTERNI IN '" + Given("ALTRO.MDB") + "'");
              }),
              3024);
    EXPECT_FALSE(fs::exists(disk / "ALTRO.MDB")) << "a missing IN file is not created";
}

TEST_P(AccentedFolder, CompactAndRepairThere) {
    MakeCatalogue("CATALOGO.MDB");
    dao::engine().CompactDatabase(Given("catalogo.mdb"), Given("COMPATTO.MDB"));
    EXPECT_TRUE(fs::exists(disk / "COMPATTO.MDB")) << "the copy lies in the folder on disk";
    // The destination exists in capitals and is named in small letters; it must count as the same
    // file and not be overwritten.
    EXPECT_EQ(ErrorOf([&] {
                  dao::engine().CompactDatabase(Given("CATALOGO.MDB"), Given("compatto.mdb"));
              }),
              3204);
    EXPECT_EQ(
        ErrorOf([&] { dao::engine().CompactDatabase(Given("MANCANTE.MDB"), Given("COPIA.MDB")); }),
        3024);
    EXPECT_EQ(ErrorOf([&] { dao::engine().CompactDatabase(Given("CATALOGO.MDB"), ""); }), 3044)
        << "no destination is an error, not a copy made nowhere";
    {
        // The database stays open just for this block. It has to be closed before the final
        // listing, which expects no lock file.
        auto open = ws->OpenDatabase(Found("CATALOGO.MDB"));
        EXPECT_EQ(ErrorOf([&] {
                      dao::engine().CompactDatabase(Given("catalogo.mdb"), Given("COPIA.MDB"));
                  }),
                  3045)
            << "an open database cannot be compacted, whatever the case of its name";
        open->Close();
    }
    // COPIA.MDB was the destination of two refused calls, one with no source file and one with an
    // open source. Neither may leave a partial copy.
    EXPECT_FALSE(fs::exists(disk / "COPIA.MDB"));

    // A healthy file, then one whose index no longer matches its rows.
    dao::engine().RepairDatabase(Given("Compatto.mdb"));
    // SQLite takes file names in UTF-8, so the raw connection uses the name on disk and not the
    // 1252 name of the program.
    const std::string native = (disk / "COMPATTO.MDB").string();
    // Runs SQL on a connection of its own, outside the layer, and returns the first column of the
    // rows joined together, or the error text. Each call opens and closes the file, so a later
    // call reads the schema afresh and no handle is left open when RepairDatabase runs.
    auto Sql = [&](const char* text) {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(native.c_str(), &raw), SQLITE_OK);
        // SQLite functions and collations belong to a connection, so this one needs the Jet
        // additions registered before it runs any statement.
        dao::sql::RegisterJet(raw);
        std::string answer;
        // It captures nothing, so it converts to the plain function pointer sqlite3_exec expects;
        // the string travels through the void pointer. Returning 0 lets the statement go on.
        auto keep = [](void* to, int, char** values, char**) {
            *static_cast<std::string*>(to) += values[0] ? values[0] : "";
            return 0;
        };
        if (sqlite3_exec(raw, text, keep, &answer, nullptr) != SQLITE_OK)
            answer = sqlite3_errmsg(raw);
        sqlite3_close(raw);
        return answer;
    };
    EXPECT_EQ(Sql("PRAGMA integrity_check"), "ok");
    // The index is built in ascending order, then its stored definition is changed to descending
    // without touching its entries. The two user names differ, so the entries now lie in the wrong
    // order for the definition; with a single row the two orders would agree and nothing would be
    // damaged.
    Sql("CREATE INDEX NOMI ON UTENTI(NOME);"
        "PRAGMA writable_schema=ON;"
        "UPDATE sqlite_schema SET sql='CREATE INDEX NOMI ON UTENTI(NOME DESC)' WHERE name='NOMI';");
    // An assertion that stops the test: if the damage did not take, the check after the repair
    // would prove nothing.
    ASSERT_NE(Sql("PRAGMA integrity_check"), "ok") << "the index is damaged";
    dao::engine().RepairDatabase(Given("COMPATTO.MDB"));
    EXPECT_EQ(Sql("PRAGMA integrity_check"), "ok") << "the file was rebuilt in place";
    auto copy = ws->OpenDatabase(Given("compatto.mdb"));
    EXPECT_EQ(Users(copy), 2);
    copy->Close();
    EXPECT_EQ(Entries(disk), (std::set<std::string>{"CATALOGO.MDB", "COMPATTO.MDB"}))
        << "no repair file, lock file or copy left behind";
}

TEST_P(AccentedFolder, DriverFoldersNameTablesIn1252) {
    // The same sample table is copied under two names. The accented copy has its data file and
    // memo file in different letter case, so pairing them by exact name would fail.
    const fs::path dbf = disk / "Dbf";
    fs::create_directories(dbf);
    const std::string data = std::string(KORA_TEST_DATA) + "/dbf/";
    fs::copy_file(data + "CLIENTI.DBF", dbf / "CLIENTI.DBF");
    fs::copy_file(data + "CLIENTI.DBT", dbf / "CLIENTI.DBT");
    fs::copy_file(data + "CLIENTI.DBF", dbf / "Società.dbf");
    fs::copy_file(data + "CLIENTI.DBT",
                  dbf / "SOCIETÀ.DBT"); // the memo file, found whatever its case

    const std::string folder = Given("DBF");
    auto db = ws->OpenDatabase(folder, false, false, "dBASE III;");
    // Unlike a database file, whose Name takes the spelling on disk, a driver folder reports the
    // path exactly as the caller wrote it.
    EXPECT_EQ(db->Name(), folder) << "a driver folder keeps the name it was given";
    EXPECT_EQ(db->TableDefs(vb::Ansi("SOCIETÀ"))->Name(), vb::Ansi("Società"))
        << "as the file is named";
    auto rs = db->OpenRecordset(vb::Ansi("Società"), dao::dbOpenDynaset);
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->FindFirst("CODICE='C004'");
    ASSERT_FALSE(rs->NoMatch());
    rs->Edit();
    rs->SetValue("NOME", vb::Ansi("Società nuova"));
    rs->SetValue("NOTE", vb::Ansi("Nota più lunga"));
    rs->Update();
    // The new table has one text field, so the listing below expects a DBF file for it and no DBT
    // file.
    auto table = db->CreateTableDef(vb::Ansi("Città"));
    table->Fields().Append(table->CreateField("CODICE", dao::dbText, 8));
    db->TableDefs().Append(table);
    db->Close();
    EXPECT_EQ(Entries(dbf), (std::set<std::string>{"CLIENTI.DBF", "CLIENTI.DBT", "Città.DBF",
                                                   "SOCIETÀ.DBT", "Società.dbf"}))
        << "written back over the file found, new tables under their UTF-8 names";

    // A second, read-only opening reads the tables back from the files, so the values cannot come
    // from the state of the first connection.
    auto again = ws->OpenDatabase(Given("dbf"), false, true, "dBASE III;");
    EXPECT_TRUE(again->TableDefs().Contains(vb::Ansi("CITTÀ")));
    auto check = again->OpenRecordset(
        vb::Ansi("SELECT NOME, NOTE FROM [Società] WHERE CODICE='C004'"), dao::dbOpenSnapshot);
    EXPECT_EQ(check->Value("NOME").ToString(), vb::Ansi("Società nuova"));
    EXPECT_EQ(check->Value("NOTE").ToString(), vb::Ansi("Nota più lunga"));
    again->Close();

    const fs::path text = disk / "Testi";
    fs::create_directories(text);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the driver opens it. Binary mode keeps the line ends as written, and the accented
    // value is stored as 1252 bytes.
    std::ofstream(text / "Città.txt", std::ios::binary)
        << "CODICE,NOME\r\nA1," << vb::Ansi("\"Forlì\"") << "\r\n";
    auto texts = ws->OpenDatabase(Given("TESTI"), false, true, "Text;");
    EXPECT_EQ(texts->TableDefs(vb::Ansi("CITTÀ"))->Name(), vb::Ansi("Città"));
    auto row = texts->OpenRecordset(vb::Ansi("SELECT NOME FROM [Città]"), dao::dbOpenSnapshot);
    EXPECT_EQ(row->Value("NOME").ToString(), vb::Ansi("Forlì"));
    texts->Close();

    // A driver folder that does not exist gives another error than a database file that does not
    // exist, which is 3024 in the tests above.
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabase(Given("MANCANTE"), false, false, "dBASE III;"); }),
              3044);
}

INSTANTIATE_TEST_SUITE_P(Paths, AccentedFolder, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             // The label becomes part of the test name, so labels must be unique
                             // and made of letters, digits or underscores.
                             return std::string(info.param.what);
                         });

} // namespace
