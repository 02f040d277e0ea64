// The foreign database chooser over a DBF folder, a folder of text files
// and a Jet database, through the engine's installable drivers, with the
// file dialog's answers given in advance.
#include "catalogue/lists/ForeignDatabase.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/SharedResults.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/Workspace.h"
#include "platform/vb/Strings.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace kora::lists {
namespace {

namespace fs = std::filesystem;

// Every test starts with the same three sources below one scratch folder: a dBase folder, a text
// folder and a Jet file holding an empty LETTORI table. OpenForeignDb fills database, and TearDown
// closes whatever a test leaves open in it.
class ForeignDb : public ::testing::Test {
protected:
    void SetUp() override {
        // Queued dialog answers and the error state live outside the fixture, so they are cleared
        // before and after a test; a leftover answer would be taken by the next dialog.
        ClearNextAnswers();
        ErrClear(true);
        dbf = dir.file("dbf");
        fs::create_directories(dbf);
        // The DBT holds the memo texts of the DBF and has to lie beside it under the same name.
        for (const char* f : {"CLIENTI.DBF", "CLIENTI.DBT"})
            fs::copy_file(std::string(KORA_TEST_DATA) + "/dbf/" + f, fs::path(dbf) / f);
        texts = dir.file("testi");
        fs::create_directories(texts);
        Write(texts + "/ELENCO.txt", "CODICE,NOME\r\nA1,Rossi\r\nB2,Bianchi\r\n");
        jet = dir.file("ALTRO.mdb");
        dao::DatabasePtr created = dao::engine().CreateDatabase(jet);
        auto table = created->CreateTableDef("LETTORI");
        // DAO accepts a new table only once it has a field, so the field is appended before the
        // table.
        table->Fields().Append(table->CreateField("NOME", dao::dbText, 20));
        created->TableDefs().Append(table);
        created->Close();
    }
    void TearDown() override {
        // The pointer is null after a refused or cancelled open, and after a test has reset it.
        if (database) database->Close();
        ClearNextAnswers();
        ErrClear(true);
    }
    static void Write(const std::string& path, const std::string& text) {
        // Binary mode writes the \r\n of the texts unchanged; text mode on Windows would add a
        // second carriage return.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    // Declared first and so destroyed last: the folder object outlives the database handle.
    kora::test::ScratchDir dir;
    std::string dbf, texts, jet;
    dao::DatabasePtr database;
};

TEST_F(ForeignDb, AFileOfAOneTableKindOpensItsFolderAndNamesItsTable) {
    // No dialog answer is queued, and an unanswered dialog counts as cancelled, so a result of 0
    // also shows that kind and path were enough without asking.
    std::string connect = "Dbase III;";
    ASSERT_EQ(OpenForeignDb(database, &connect, dbf + "/CLIENTI.DBF"), 0)
        << LastShownMessage().text;
    EXPECT_EQ(ResultText(), "CLIENTI");
    // A DAO snapshot counts just the records visited so far, hence the test for more than zero and
    // not for an exact number.
    EXPECT_GT(database->OpenRecordset("CLIENTI", dao::dbOpenSnapshot)->RecordCount(), 0);
    EXPECT_EQ(connect, "Dbase III;");
}

TEST_F(ForeignDb, TheFullDialogsEntrySetsTheKind) {
    // The field table is the expected ResultText, opened a table the database must contain. They
    // differ for the Jet file, which is a whole database and names no single table.
    const struct {
        std::string file;
        int entry;
        std::string connect, table, opened;
    } cases[] = {
        {texts + "/ELENCO.txt", 11, "Text;", "ELENCO", "ELENCO"},
        {dbf + "/CLIENTI.DBF", 3, "Dbase IV;", "CLIENTI", "CLIENTI"},
        // "Tutti i file (*.*)" names no kind: the file opens as Jet.
        {jet, 12, "", "", "LETTORI"},
    };
    for (const auto& c : cases) {
        SetNextFileName(c.file, c.entry);
        // Starts empty in each pass, so the kind found afterwards can come only from the dialog
        // entry.
        std::string connect;
        ASSERT_EQ(OpenForeignDb(database, &connect), 0) << c.file << LastShownMessage().text;
        EXPECT_EQ(connect, c.connect) << c.file;
        EXPECT_EQ(ResultText(), c.table) << c.file;
        EXPECT_TRUE(database->TableDefs().Find(c.opened)) << c.file;
        database->Close();
        // The next pass must begin with a null pointer, as the first one did.
        database.reset();
    }
}

TEST_F(ForeignDb, AMissingFileAsksWithTheKindsEntryOnlyAndACancelOpensNothing) {
    std::string connect = "Text;";
    // An old text is put in so that the empty result below proves the cancelled call cleared it.
    ResultText() = "vecchio";
    // No answer given: the dialog comes up and is cancelled.
    EXPECT_EQ(OpenForeignDb(database, &connect, texts + "/MANCA.txt"), -1);
    EXPECT_EQ(CurrentFileDialog().filter, "File di testo (*.txt)|*.txt|Tutti i file (*.*)|*.*");
    EXPECT_EQ(CurrentFileDialog().title, "Apre database di testo");
    EXPECT_FALSE(database);
    EXPECT_EQ(ResultText(), "");
    // Without a connect string the dialog offers the full list of kinds; it is cancelled again,
    // and just its title and filter matter.
    OpenForeignDb(database);
    EXPECT_EQ(CurrentFileDialog().title, "Apre database");
    // Forty characters reach into the second entry, which fixes the order of the first two.
    EXPECT_EQ(CurrentFileDialog().filter.substr(0, 40), "MDB del modulo Jet (*.mdb)|*.mdb|DB Dbas");
}

TEST_F(ForeignDb, AFolderWithoutTheTableOrABrokenFileGivesAClearMessage) {
    const std::string empty = dir.file("vuota");
    fs::create_directories(empty);
    // The file exists and has the right extension, so it is its content that gets refused.
    Write(empty + "/NOTE.dbf", "non sono una tabella");
    std::string connect = "Dbase III;";
    ClearNextAnswers();
    EXPECT_EQ(OpenForeignDb(database, &connect, empty + "/NOTE.dbf"), -1);
    EXPECT_FALSE(database);
    EXPECT_EQ(ResultText(), "");
    EXPECT_FALSE(LastShownMessage().text.empty());
    EXPECT_NE(vb::UCase(LastShownMessage().text).find("FORMATO PREVISTO"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(connect, "Dbase III;");
    // A folder where the text driver finds no table of that name.
    const std::string other = dir.file("altri");
    fs::create_directories(other);
    Write(other + "/LEGGIMI.md", "niente\r\n");
    // Entry 11 makes this a text database although the extension is md; the table name sought is
    // the file name without it.
    SetNextFileName(other + "/LEGGIMI.md", 11);
    std::string chosen;
    EXPECT_EQ(OpenForeignDb(database, &chosen), -1);
    EXPECT_FALSE(database);
    EXPECT_NE(vb::UCase(LastShownMessage().text).find("NESSUNA TABELLA LEGGIMI"), std::string::npos)
        << LastShownMessage().text;
}

} // namespace
} // namespace kora::lists
