// Databases reached through installable drivers: a folder of DBF files read
// and written through "dBASE III;"-style connect texts, and the drivers this
// platform lacks.

#include <gtest/gtest.h>

#include <filesystem>

#include "DaoTestSupport.h"
#include "platform/vb/DateTime.h"

using kora::test::ErrorOf;

namespace {

// Exercises the database layer against folders of DBF and text files, where the folder is the
// database and the files in it are its tables. The tests work on scratch copies made in SetUp, so
// edits and deletes leave the source data as it was. Write checks share one path: change records
// through a recordset or SQL, close the database, open the same folder again and compare what was
// read back. One workspace per test carries the opens and the transactions, and is closed in
// TearDown.
class DbfFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.file("dbf");
        std::filesystem::create_directories(folder);
        // The DBT and FPT files hold the memo text of the DBF with the same name, so each pair has
        // to be copied together. copy_file throws if a source is absent, which fails the test
        // before any database is opened.
        for (const char* name : {"CLIENTI.DBF", "CLIENTI.DBT", "ARTICOLI.DBF", "ARTICOLI.FPT"})
            std::filesystem::copy_file(std::string(KORA_TEST_DATA) + "/dbf/" + name,
                                       folder + "/" + name);
        // The fixture's own address goes into the name, so two fixtures alive at once can't ask
        // the shared engine for the same workspace name.
        ws = dao::engine().CreateWorkspace(
            "dbf" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), "admin", "");
    }
    void TearDown() override { ws->Close(); }

    // Returns the codes in the order the query sorts them; an empty table gives an empty vector,
    // as Eof is already true before the first pass.
    std::vector<std::string> Codes(const dao::DatabasePtr& db) {
        std::vector<std::string> codes;
        auto rs =
            db->OpenRecordset("SELECT CODICE FROM CLIENTI ORDER BY CODICE", dao::dbOpenSnapshot);
        while (!rs->Eof()) {
            codes.push_back(rs->Value("CODICE").ToString());
            rs->MoveNext();
        }
        return codes;
    }

    // Members are destroyed in reverse order, so declaring dir first keeps it alive until ws is
    // gone.
    kora::test::ScratchDir dir;
    std::string folder;
    dao::WorkspacePtr ws;
};

TEST_F(DbfFolder, HandMadeFilesReadThroughTheObjectModel) {
    auto db = ws->OpenDatabase(folder, false, false, "dBASE III;");
    EXPECT_TRUE(db->TableDefs().Contains("CLIENTI"));
    EXPECT_TRUE(db->TableDefs().Contains("ARTICOLI"));
    auto rs = db->OpenRecordset("CLIENTI", dao::dbOpenDynaset);
    EXPECT_EQ(rs->RecordCount(), 3) << "deleted records stay out";
    // The file stores this code as "c004", so the match has to ignore case.
    rs->FindFirst("CODICE='C004'");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Value("NOME").ToString(), "bianchi");
    EXPECT_DOUBLE_EQ(rs->Value("NATO").ToDate(), vb::DateSerial(2026, 12, 31));
    EXPECT_EQ(rs->Value("NOTE").ToString(), "Nota breve");
    rs->FindFirst("NOME LIKE 'citt*'");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Value("NOME").ToString(), vb::Ansi("Città di Castello"));
    rs->MoveFirst();
    EXPECT_TRUE(rs->Value("ATTIVO").ToBool());
    EXPECT_DOUBLE_EQ(rs->Value("SALDO").ToDouble(), 123.45);
    auto articles = db->OpenRecordset("SELECT * FROM ARTICOLI WHERE COD='A1'", dao::dbOpenSnapshot);
    EXPECT_EQ(articles->Value("DESCR").ToString(), vb::Ansi("Descrizione lunga è completa"));
}

// Starting from C001, C003 and c004, the first block adds C005 and deletes C003, which leaves
// three records again.
TEST_F(DbfFolder, ChangesAreWrittenBackAtCloseAndCommitNotAtRollback) {
    {
        auto db = ws->OpenDatabase(folder, false, false, "dBASE III;");
        auto rs = db->OpenRecordset("CLIENTI", dao::dbOpenDynaset);
        rs->FindFirst("CODICE='C001'");
        rs->Edit();
        rs->SetValue("NOME", "Rossi Maria");
        rs->Update();
        rs->AddNew();
        rs->SetValue("CODICE", "C005");
        rs->SetValue("NOME", "Nuovo");
        rs->Update();
        db->Execute("DELETE FROM CLIENTI WHERE CODICE='C003'");
        db->Close();
    }
    auto db = ws->OpenDatabase(folder, false, false, "dBASE III;");
    // The order also shows a sort that ignores case: by byte value "C005" would come before
    // "c004".
    EXPECT_EQ(Codes(db), (std::vector<std::string>{"C001", "c004", "C005"}));
    auto rs =
        db->OpenRecordset("SELECT NOME FROM CLIENTI WHERE CODICE='C001'", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Value("NOME").ToString(), "Rossi Maria");

    // The rollback must bring back all three records before the UPDATE runs. Had the DELETE stuck,
    // the UPDATE would find nothing to change and both counts below would be 0.
    ws->BeginTrans();
    db->Execute("DELETE FROM CLIENTI");
    ws->Rollback();
    ws->BeginTrans();
    db->Execute("UPDATE CLIENTI SET NOME='Tutti'");
    ws->CommitTrans();
    db->Close();
    db = ws->OpenDatabase(folder, false, false, "dBASE III;");
    EXPECT_EQ(Codes(db).size(), 3u);
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM CLIENTI WHERE NOME='Tutti'")->RecordCount(), 3);
}

TEST_F(DbfFolder, TablesCreatedThroughTheLayerReadBackInEveryFlavour) {
    int folderNumber = 0;
    for (const char* connect :
         {"dBASE III;", "dBASE IV;", "FoxPro 2.0;", "FoxPro 2.5;", "FoxPro 2.6;"}) {
        // Each flavour gets its own folder, "new1" to "new5", so a LIBRI left by one can't be read
        // by the next.
        std::string target = dir.file("new" + std::to_string(++folderNumber));
        std::filesystem::create_directories(target);
        {
            auto db = ws->OpenDatabase(target, false, false, connect);
            auto table = db->CreateTableDef("LIBRI");
            table->Fields().Append(table->CreateField("TITOLO", dao::dbText, 30));
            table->Fields().Append(table->CreateField("ANNO", dao::dbLong));
            table->Fields().Append(table->CreateField("PRESO", dao::dbBoolean));
            table->Fields().Append(table->CreateField("QUANDO", dao::dbDate));
            table->Fields().Append(table->CreateField("NOTE", dao::dbMemo));
            db->TableDefs().Append(table);
            auto rs = db->OpenRecordset("LIBRI", dao::dbOpenTable);
            rs->AddNew();
            rs->SetValue("TITOLO", vb::Ansi("Perché no"));
            rs->SetValue("ANNO", 1999);
            rs->SetValue("PRESO", true);
            rs->SetValue("QUANDO", vb::Variant(vb::Date{vb::DateSerial(2026, 3, 1)}));
            // Far longer than the 254 characters a dBASE character field can hold, so the text has
            // to travel through the memo storage.
            rs->SetValue("NOTE", std::string(3000, 'n'));
            rs->Update();
            db->Close();
        }
        auto db = ws->OpenDatabase(target, false, false, connect);
        auto rs = db->OpenRecordset("LIBRI", dao::dbOpenSnapshot);
        ASSERT_EQ(rs->RecordCount(), 1) << connect;
        EXPECT_EQ(rs->Value("TITOLO").ToString(), vb::Ansi("Perché no")) << connect;
        EXPECT_EQ(rs->Value("ANNO").ToLong(), 1999) << connect;
        EXPECT_TRUE(rs->Value("PRESO").ToBool()) << connect;
        EXPECT_DOUBLE_EQ(rs->Value("QUANDO").ToDate(), vb::DateSerial(2026, 3, 1)) << connect;
        EXPECT_EQ(rs->Value("NOTE").ToString(), std::string(3000, 'n')) << connect;
        db->Close();
    }
}

TEST_F(DbfFolder, TextFilesAreTablesToo) {
    std::string texts = dir.file("testi");
    std::filesystem::create_directories(texts);
    {
        // Binary mode keeps the line ends exactly as written; text mode on Windows would turn
        // "\r\n" into "\r\r\n".
        std::FILE* f = std::fopen((texts + "/ELENCO.TXT").c_str(), "wb");
        std::fputs("CODICE,NOME\r\nA1,Rossi\r\nB2,Bianchi\r\n", f);
        std::fclose(f);
    }
    {
        auto db = ws->OpenDatabase(texts, false, false, "Text;");
        // The table name is the file name without its extension and the first line supplies the
        // column names, so two data lines remain. The lower-case 'b2' must still find B2.
        auto rs = db->OpenRecordset("SELECT * FROM ELENCO WHERE CODICE='b2'", dao::dbOpenDynaset);
        ASSERT_EQ(rs->RecordCount(), 1);
        EXPECT_EQ(rs->Value("NOME").ToString(), "Bianchi");
        rs->Edit();
        rs->SetValue("NOME", "Verdi");
        rs->Update();
        db->Close();
    }
    auto db = ws->OpenDatabase(texts, false, false, "Text;");
    auto rs = db->OpenRecordset("SELECT NOME FROM ELENCO WHERE CODICE='B2'", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Value("NOME").ToString(), "Verdi");
}

TEST_F(DbfFolder, ReadOnlyAndMissingDrivers) {
    auto db = ws->OpenDatabase(folder, false, true, "dBASE III;");
    // 3027 is the DAO error for a read-only database or object; SQL and recordset edits must both
    // raise it.
    EXPECT_EQ(ErrorOf([&] { db->Execute("DELETE FROM CLIENTI"); }), 3027);
    EXPECT_EQ(ErrorOf([&] { db->OpenRecordset("CLIENTI")->Edit(); }), 3027);
    db->Close();
    // 3170 is the DAO error for an installable driver that can't be found. A made-up name gets the
    // same answer as the real formats.
    for (const char* connect : {"Paradox 3.X;", "Paradox 4.X;", "Btrieve;", "Nessuno 1.0;"})
        EXPECT_EQ(ErrorOf([&] { ws->OpenDatabase(folder, false, false, connect); }), 3170)
            << connect;
    auto again = ws->OpenDatabase(folder, false, false, "dBASE III;");
    EXPECT_EQ(Codes(again).size(), 3u) << "nothing was written";
}

} // namespace
