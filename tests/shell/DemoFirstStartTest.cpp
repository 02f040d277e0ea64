// What the first start makes: the loan catalogue filled from the shipped
// archive with a copy of each title, the catalogue without loans beside it,
// both in the database list, the station's operator code; the records print
// through the templates their masks name, and a copy never lent gets its
// label and its place in the inventory batch from the catalogue.
#include "ShellTestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "data/definition/StoredProperties.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"
#include "platform/win/Profile.h"
#include "printing/LabelBatches.h"
#include "printing/PrinterSettings.h"
#include "printing/RecordLayerPrinting.h"
#include "printing/TemplatePrinting.h"
#include "shell/Station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kora;

namespace {

namespace fs = std::filesystem;

// Makes a whole demo installation for each test and looks at what is in it: tables through SQL,
// settings through the INI files, printed pages through the files in the printer folders. Rows()
// reads a query into plain strings, with Null and Empty both turned into "" here so that whole
// tables can be compared at once. The printing tests empty a folder, print, and collect the result
// with Printed(). The options, current item and INI profiles are global, so the fixture keeps
// copies and puts them back.
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

// Opens and closes its own connection at each call, so it sees what is stored in the file. Rows
// come in the order of the query, which needs an ORDER BY where order matters. No match gives an
// empty list; callers that take [0][0] at once ask for a COUNT(*), which has one row even for an
// empty table.
std::vector<std::vector<std::string>> Rows(const std::string& mdb, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    dao::DatabasePtr db = dao::engine().OpenDatabase(mdb);
    dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    // A recordset just opened already stands on its first record, or at Eof when it is empty, so
    // no MoveFirst is needed.
    for (; !rs->Eof(); rs->MoveNext()) {
        std::vector<std::string> row;
        for (int c = 0; c < rs->Fields().Count(); ++c)
            row.push_back(Text(rs->Fields().Item(c)->Value()));
        rows.push_back(row);
    }
    rs->Close();
    db->Close();
    return rows;
}

// The print files of a folder, in the order they were written.
std::vector<std::string> Printed(const std::string& folder) {
    // directory_iterator promises no order, so the paths are gathered first and sorted afterwards.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    // File names are compared as numbers: 10 comes after 9, where a comparison as text would put
    // it before. stoll throws on a name that does not begin with a number, so the folder may hold
    // nothing but print files.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoll(a.stem().string()) < std::stoll(b.stem().string());
    });
    std::vector<std::string> jobs;
    for (const fs::path& f : files)
        jobs.push_back(test::ReadFile(f.string()));
    return jobs;
}

// Removes the entries and keeps the folder itself, which the printing needs as its target.
void EmptyFolder(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove(entry.path());
}

class DemoFirstStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        // The copies are taken before the demo is made, so TearDown has the right values to put
        // back even if the ASSERT below ends SetUp.
        m_options = DbOptions();
        m_item = CurrentItem();
        m_appIni = AppProfile();
        m_dbIni = DbIni();
        ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
        m_mdb = m_install.HomeFile("CATALOGO.MDB");
    }
    void TearDown() override {
        DbOptions() = m_options;
        CurrentItem() = m_item;
        AppProfile() = m_appIni;
        DbIni() = m_dbIni;
        ErrClear(true);
    }

    test::Installation m_install;
    std::string m_mdb;
    DbOptionsRecord m_options;
    CurrentItemRecord m_item;
    IniProfile m_appIni;
    IniProfile m_dbIni;
};

// Seven copies but six authors, because Marcovaldo and Palomar are both by Calvino.
TEST_F(DemoFirstStartTest, TheLoanCatalogueHoldsTheArchivesTitlesEachWithACopyTheDeskKnows) {
    // The LEFT JOIN keeps a holding that has no row in Q_CTRINV: it would show two empty columns
    // and fail the comparison, where an inner join would drop it. Series and number joined as text
    // must give the whole inventory number of the holding.
    const std::vector<std::vector<std::string>> copies =
        Rows(m_mdb, "SELECT C.TITOLO, C.AUTORE, P.INV, P.COLLOCAZIONE, I.IN_COLL, I.IN_CONTROL "
                    "FROM (CATALOGO AS C INNER JOIN POSSEDUTO AS P ON P.MAINUNK=C.UNK) "
                    "LEFT JOIN Q_CTRINV AS I ON I.IN_SERIE & I.IN_NUMERO=P.INV ORDER BY P.INV");
    const std::vector<std::vector<std::string>> expected = {
        {"Fontamara", "Silone, Ignazio", "INV000011", "C.1.1", "C.1.1", "D"},
        {"Senilita", "Svevo, Italo", "INV000012", "C.1.2", "C.1.2", "D"},
        {"Ossi di seppia", "Montale, Eugenio", "INV000013", "C.1.3", "C.1.3", "D"},
        {"Marcovaldo", "Calvino, Italo", "INV000014", "C.1.4", "C.1.4", "D"},
        {"Palomar", "Calvino, Italo", "INV000015", "C.1.5", "C.1.5", "D"},
        {"Canne al vento", "Deledda, Grazia", "INV000016", "C.1.6", "C.1.6", "D"},
        {"Lessico famigliare", "Ginzburg, Natalia", "INV000017", "C.1.7", "C.1.7", "D"},
    };
    std::vector<std::vector<std::string>> shown;
    for (std::vector<std::string> row : copies) {
        // A stored title can carry marks for its article, as "\Il \\nome della rosa" does further
        // down; DisplayPart gives the form meant for reading. The row is a copy, so the query's
        // result stays as read.
        row[0] = DisplayPart(row[0]);
        shown.push_back(row);
    }
    EXPECT_EQ(shown, expected);
    // The loader filed each author in the authority and each title by its
    // search keys: the catalogue finds them as a typed record is found.
    EXPECT_EQ(Rows(m_mdb, "SELECT COUNT(*) FROM AUTORI")[0][0], "6");
    // A title without its sort form would be counted here, so 0 means that each record has one.
    EXPECT_EQ(Rows(m_mdb, "SELECT COUNT(*) FROM CATALOGO WHERE TITOLOSORT IS NULL")[0][0], "0");
}

TEST_F(DemoFirstStartTest, ACatalogueWithoutLoansStandsBesideItInTheListWithTheOperatorCode) {
    const std::string appIni = m_install.HomeFile("KORLIBRI.INI");
    const std::string second = m_install.HomeFile("catalogazione/CATALOGO.MDB");
    ASSERT_TRUE(fs::is_regular_file(second));
    // The list is a single string: name, comma, path, and a semicolon after each entry, the last
    // one included.
    EXPECT_EQ(win::ProfileString("DATABASES", "ACTIVEDB", "", appIni),
              "Catalogo dimostrativo," + m_mdb + ";Catalogazione senza prestiti," + second + ";");
    {
        // The block ends this connection with ShutDown before Rows opens the same file below.
        auto db = std::make_shared<DbObj>();
        db->OpenDataBase(second);
        // The property is put in upper case because this is a check for absence: the option must
        // not be there in any spelling.
        EXPECT_EQ(vb::UCase(GetDbProperty(db->WorkDb(), "General")).find("/LOAN=S"),
                  std::string::npos);
        EXPECT_NE(GetDbProperty(db->WorkDb(), "General").find("/QPRINT=S"), std::string::npos);
        db->ShutDown();
    }
    // Empty, for an import to fill; its INI knows the comparison archives
    // and the printer folders of the loan catalogue's.
    EXPECT_EQ(Rows(second, "SELECT COUNT(*) FROM CATALOGO")[0][0], "0");
    const std::string ini = m_install.HomeFile("catalogazione/CATALOGO.INI");
    // Position 0 is asked for, so the demo archive must be the first entry of the list; for the
    // printer folder below any position will do.
    EXPECT_EQ(win::ProfileString("NOVERUM", "ACTIVEDB", "", ini)
                  .find("Archivio dimostrativo," + m_install.Home() + "/archivio/,DEMO,3.0"),
              0u);
    EXPECT_NE(win::ProfileString("SETTINGS", "TEXTPRINTER", "", ini)
                  .find(m_install.HomeFile("stampe/testi")),
              std::string::npos);

    // The access code is checked against the profile given, so the path has to be set before the
    // calls. TearDown puts the earlier profile back.
    AppProfile().Path = appIni;
    // The code must match letter for letter: the same word in capitals is refused, and so is an
    // empty entry.
    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {{"oper62", true}, {"OPER62", false}, {"", false}, {"manut62", false}};
    for (const Case& c : cases)
        EXPECT_EQ(shell::IsOperatorAccessCode(c.typed, AppProfile()), c.accepted) << c.typed;
}

TEST_F(DemoFirstStartTest, ARecordPrintsThroughTheTemplateItsMaskNames) {
    auto db = std::make_shared<DbObj>();
    db->OpenDataBase(m_mdb);
    // The printer roles of the catalogue's INI: the text role is a folder.
    DbIni().Path = m_install.HomeFile("CATALOGO.INI");
    // LoadPrinterSettings replaces the global printer settings with those of the INI set just
    // above. The copy is put back at the end of this test, as the fixture does not cover these.
    const PrinterSettingsRecord printers = PrinterSettings();
    LoadPrinterSettings();
    // Each case picks one record by table and condition, and names the template to print it with
    // and lines that must occur somewhere in the output.
    struct Case {
        const char* table;
        const char* where;
        const char* printFile;
        std::vector<std::string> lines; // lines the print holds
    } cases[] = {
        {"CATALOGO",
         "TITOLO='Marcovaldo'",
         "CATALOGO.STP",
         {"Titolo:       Marcovaldo\r\n", "Autore:       Calvino, Italo\r\n",
          "Editore:      Einaudi\r\n", "Anno:         1963\r\n"}},
        {"CATALOGO",
         "AUTORE='Rossi, Marta'",
         "CATALOGO.STP",
         {"Titolo:       Il nome della rosa\r\n"}},
        {"POSSEDUTO",
         "INV='INV000014'",
         "POSSEDUTO.STP",
         {"Inventario:     INV000014\r\n", "Collocazione:   C.1.4\r\n"}},
        {"AUTORI", "NOME='Calvino, Italo'", "AUTORI.STP", {"Nome:  Calvino, Italo\r\n"}},
        {"Q_UTENTI", "U_CODICE='00000001'", "UTENTI.STP", {"Nominativo:      Rossi Maria\r\n"}},
    };
    // A title with its article, as the record window stores it.
    {
        // OpenRecordset hands back a name for the set; the mask, the update and the closing all
        // refer to the set by it.
        std::string set = db->OpenRecordset("DEMO", "CATALOGO", 1, "TITOLO");
        std::shared_ptr<MaskCollection> mask = db->MFIELDS(set);
        // Clears each field of the mask first, so that the new record holds the two values given
        // below and nothing left from another record.
        for (const MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        (*mask->Find("TITOLO"))->FieldValue = vb::Variant(std::string("\\Il \\\\nome della rosa"));
        (*mask->Find("AUTORE"))->FieldValue = vb::Variant(std::string("Rossi, Marta"));
        // The last argument asks for a new record instead of a change to the current one.
        db->RecUpdate(set, *mask, true);
        db->CloseRecordset(set);
    }
    const std::string folder = m_install.HomeFile("stampe/testi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Emptied for each case, otherwise the count of one job below would include the pages of
        // the cases before.
        EmptyFolder(folder);
        // The option of the table's mask names the template.
        EXPECT_NE(
            GetDbProperty(db->WorkDb(), "MenuItems").find(std::string("/PRINTFILE=") + c.printFile),
            std::string::npos);
        std::string set =
            db->OpenRecordset("DEMO", std::string("SELECT * FROM ") + c.table + " WHERE " + c.where,
                              2, "", false, c.table);
        // Stops here when the condition finds nothing, since there would be no record to load into
        // the mask.
        ASSERT_FALSE(db->TbEmpty(set)) << c.where;
        std::shared_ptr<MaskCollection> mask = db->MFIELDS(set);
        db->LoadRecord(set, *mask, 2);
        {
            // PrintStp is not handed the database. The object made from it has to be alive during
            // the call, and the block ends it before the set is closed.
            RecordLayerPrinting printing(*db);
            PrintStp(*mask, m_install.HomeFile(c.printFile), "", true);
        }
        // Looks in the shared error state as well, since a failure can be kept there without an
        // exception.
        EXPECT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
        db->CloseRecordset(set);
        const std::vector<std::string> jobs = Printed(folder);
        ASSERT_EQ(jobs.size(), 1u);
        for (const std::string& line : c.lines)
            EXPECT_NE(jobs[0].find(line), std::string::npos) << line << " in " << jobs[0];
        // The page must end in a form feed, with nothing after it.
        EXPECT_EQ(jobs[0].back(), '\f');
    }
    PrinterSettings() = printers;
    db->ShutDown();
}

// Covers both sources of a label: one copy at a time through LookupCatalogueItem, then a whole
// range through the batch.
TEST_F(DemoFirstStartTest, ACopyNeverLentTakesItsLabelAndItsBatchRowFromTheCatalogue) {
    dao::DatabasePtr db = dao::engine().OpenDatabase(m_mdb);
    // The loan books keep their own; a catalogued copy comes from its holding.
    struct Case {
        const char* inventory;
        const char* shelf;
        const char* author;
        const char* title;
    } cases[] = {
        {"INV000002", "A.1.2", "Rossi Mario", "Storia della citta"},
        {"INV000013", "C.1.3", "Montale, Eugenio", "Ossi di seppia"},
        {"INV000099", "", "", ""},
    };
    // The first copy is known from the loan books, the second only from its holding. INV000099 is
    // in neither, and the lookup answers with an empty item, not with an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inventory);
        const CurrentItemRecord item = LookupCatalogueItem(*db, c.inventory);
        EXPECT_EQ(item.ShelfMark, c.shelf);
        EXPECT_EQ(item.Author, c.author);
        EXPECT_EQ(DisplayPart(item.Title), c.title);
    }

    // The console's batch: the loan books' two and the seven catalogued
    // copies of the range, by inventory, each label with its shelf mark.
    class Answers : public BatchProgress {
    public:
        // Stands in for the operator: it keeps the text of each message and answers Yes, so the
        // batch goes on without a window.
        int Message(const std::string& text, int, const std::string&) override {
            said.push_back(text);
            return mb::IdYes;
        }
        std::vector<std::string> said;
    } progress;
    const std::string labels = m_install.HomeFile("stampe/etichette");
    EmptyFolder(labels);
    // The range is typed as bare numbers. With the code INV and a length of 9, 1 becomes INV000001
    // and 20 becomes INV000020, which is the form stored in the catalogue.
    InventoryBatch batch;
    batch.From = "1";
    batch.To = "20";
    batch.Order = InventoryOrder::Inventory;
    batch.PauseEvery = 0;
    batch.LibraryCode = "INV";
    batch.InventoryLength = 9;
    const BatchTarget target{m_install.HomeFile("ETICHETTA.STP"), labels};
    // Nine labels: INV000001 and INV000002 from the loan books, and INV000011 to INV000017 from
    // the holdings. Numbers in the range that belong to no copy get no label here.
    EXPECT_EQ(RunInventoryBatch(*db, batch, target, progress), 9);
    ASSERT_FALSE(progress.said.empty());
    // The first message is the question before printing, and it already states the count.
    EXPECT_EQ(progress.said.front(), "Inventari trovati: 9 confermi Stampa?");
    const std::vector<std::string> jobs = Printed(labels);
    ASSERT_EQ(jobs.size(), 9u);
    // The jobs follow the inventory order: index 0 is INV000001, index 2 is INV000011, the first
    // after the two of the loan books, and index 8 is INV000017.
    EXPECT_NE(jobs[0].find("A.1.1\r\n"), std::string::npos) << jobs[0];
    EXPECT_NE(jobs[2].find("C.1.1\r\n"), std::string::npos) << jobs[2];
    EXPECT_NE(jobs[2].find("Silone, Ignazio\r\n"), std::string::npos) << jobs[2];
    EXPECT_NE(jobs[2].find("*INV000011*"), std::string::npos) << jobs[2];
    EXPECT_NE(jobs[8].find("*INV000017*"), std::string::npos) << jobs[8];
    db->Close();
}

} // namespace
