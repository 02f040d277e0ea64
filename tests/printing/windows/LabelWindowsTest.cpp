// The label and card windows on a copy of the demo catalogue, driven by
// keys and clicks, printing to files.
#include "printing/windows/FrmEtics.h"
#include "printing/windows/stpinv.h"
#include "printing/windows/stptess.h"

#include "TestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Err.h"
#include "printing/TemplatePrinting.h"
#include "support/Fixtures.h"

#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace kora {
namespace {

namespace fs = std::filesystem;

// Each test works on its own copy of a catalogue that is built once for the suite. The Loans
// object and the windows' setup both read that copy, and printed jobs arrive as files in two of
// its folders.
class LabelWindowsTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // The built catalogue is kept in a static member, so a second call of the suite setup
        // finds it and skips the work.
        if (s_master) return;
        s_master = std::make_unique<test::ScratchDir>();
        for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            fs::copy_file(test::ExampleFile(f), s_master->file(f));
        ErrClear(true);
        auto db = std::make_shared<DbObj>();
        // Creates CATALOGO.MDB from the field definition; SetUp later copies it from the same
        // folder.
        db->CreateDataBase(s_master->file("CATALOGO.Fld"));
        ASSERT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
        // Closed so that the tests copy a finished file that is not in use.
        db->ShutDown();
    }

protected:
    void SetUp() override {
        ErrClear(true);
        vb::Err().Clear();
        ClearNextAnswers();
        // Saved before the database is opened and QPrint is changed below; TearDown puts both
        // records back.
        m_options = DbOptions();
        m_item = CurrentItem();
        for (const char* f : {"CATALOGO.MDB", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            fs::copy_file(s_master->file(f), dir.file(f), fs::copy_options::overwrite_existing);
        fs::create_directory(dir.file("etichette"));
        fs::create_directory(dir.file("tessere"));
        // The two roles print to files in folders of their own.
        IniProfile ini;
        ini.Path = dir.file("CATALOGO.INI");
        // The sixth comma-separated value of a role is its path. The first four are left empty, so
        // the folder becomes the port of the role.
        WriteIni("SETTINGS", "ETICPRINTER", vb::Variant(",,,,0," + dir.file("etichette")), ini);
        WriteIni("SETTINGS", "USERSPRINTER", vb::Variant(",,,,0," + dir.file("tessere")), ini);
        std::ofstream(dir.file("ETICHE.TXT"), std::ios::binary)
            << "<$$NI$|$$AU$|$$TI$|$$SE$|$$DW$|$$C1$|$$C2$|$$NE$>";
        std::ofstream(dir.file("TESSERA.TXT"), std::ios::binary)
            << "<$$<U_CODICE>$|$$<U_NOME>$|$$<U_PASS>$|$$NE$>";
        // A few items in the catalogue table the inventory batch reads.
        dao::DatabasePtr db = dao::engine().OpenDatabase(dir.file("CATALOGO.MDB"));
        // Removes the rows that came with the catalogue, so the batch finds exactly the three
        // inserted below.
        db->Execute("DELETE FROM Q_LIBRI");
        db->Execute("INSERT INTO Q_LIBRI (M_NINVENT, M_SEGNAT, M_AUT, M_TIT, DEWEY) VALUES "
                    "('INV000001', 'B 2', 'Verga', 'I Malavoglia', '853')");
        db->Execute("INSERT INTO Q_LIBRI (M_NINVENT, M_SEGNAT, M_AUT, M_TIT) VALUES "
                    "('INV000002', 'A 1', 'Manzoni', 'I promessi sposi')");
        // The gap between 2 and 9 shows that a range from 1 to 9 prints the records found and not
        // every number in it.
        db->Execute("INSERT INTO Q_LIBRI (M_NINVENT, M_SEGNAT, M_AUT, M_TIT) VALUES "
                    "('INV000009', 'C 3', 'Svevo', 'Senilita')");
        // Patrons of this library's sign; the stored passwords are hashes.
        db->Execute("INSERT INTO Q_UTENTI (U_CODICE, U_NOME, U_PASS) VALUES ('DEMO0001', 'Rossi "
                    "Mario', 's1$abcdef$0123456789')");
        db->Execute("INSERT INTO Q_UTENTI (U_CODICE, U_NOME) VALUES ('DEMO0002', 'Bianchi Anna')");
        db->Execute("INSERT INTO Q_UTENTI (U_CODICE, U_NOME) VALUES ('DEMO0005', 'Verdi Carlo')");
        // Must be stored before LoanLabelSetup runs, which takes the template names from the loan
        // database.
        db->Execute("UPDATE Q_PARBIB SET FETICHE='ETICHE.TXT', FTESSERA='TESSERA.TXT'");
        // The direct connection is closed before DbObj opens the same file.
        db->Close();

        LoanHostMode() = HostMain;
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(dir.file("CATALOGO.MDB"));
        // Shared before the Loans object is made, so that InitLoans works on the database already
        // open here.
        Loans::ShareDatabase(m_db);
        m_loans = std::make_unique<Loans>();
        m_handle = m_loans->InitLoans();
        DbOptions().QPrint = -1;
        // Comes last, as it reads the loan parameters and the printer roles prepared above.
        setup = LoanLabelSetup(*m_loans, *m_db);
    }
    // Runs in the reverse order of SetUp: the loan session ends while its database is still open,
    // and then the database closes. The tests on pointers and handle let it run after a setup that
    // stopped halfway.
    void TearDown() override {
        if (m_loans && !m_handle.empty()) m_loans->EndLoans(m_handle);
        m_loans.reset();
        if (m_db) m_db->ShutDown();
        m_db.reset();
        Loans::ShareDatabase(nullptr);
        LoanHostMode() = 0;
        DbOptions() = m_options;
        CurrentItem() = m_item;
        ClearNextAnswers();
        ErrClear(true);
        vb::Err().Clear();
    }

    // The jobs printed to a folder, in the order they were written.
    std::vector<std::string> Printed(const std::string& folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir.file(folder)))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return std::stoll(a.stem().string()) < std::stoll(b.stem().string());
        });
        std::vector<std::string> jobs;
        for (const fs::path& f : files)
            jobs.push_back(test::ReadBytes(f.string()));
        return jobs;
    }
    void Screenshot(forms::Form& form, const std::string& name) {
        const fs::path folder = fs::path(KORA_BINARY_DIR) / "screenshots";
        fs::create_directories(folder);
        form.Window()->grab().save(QString::fromStdString((folder / name).string()));
    }
    // Empties the box and then sends real key presses, so the window's own key and change handling
    // runs. Setting the text directly would not test that.
    static void Type(forms::TextBox& box, const char* text) {
        box.SetFocus();
        box.SetText("");
        QTest::keyClicks(box.Widget(), text);
    }

    test::ScratchDir dir;
    LabelSetup setup;
    DbObjRef m_db;

private:
    static inline std::unique_ptr<test::ScratchDir> s_master;
    std::unique_ptr<Loans> m_loans;
    std::string m_handle;
    DbOptionsRecord m_options;
    CurrentItemRecord m_item;
};

TEST_F(LabelWindowsTest, SetupComesFromTheLoanDatabase) {
    EXPECT_EQ(setup.Sign, "DEMO");
    EXPECT_EQ(setup.LibraryCode, "INV");
    // Four characters of sign and four digits make 8; below, three of series and six digits make
    // 9.
    EXPECT_EQ(setup.CodeLength, 8);
    EXPECT_EQ(setup.InventoryLength, 9);
    // One line for each part of an inventory, with name, fixed text and width in the first three
    // columns. The widths 3 and 6 are why FormatInv turns 7 into 000007.
    EXPECT_EQ(setup.PartsInv, "Serie\tINV\t3\t10\r\nNumero\t\t6\t10\r\n");
    EXPECT_EQ(setup.FormatInv({"INV", "7"}), "INV000007");
    EXPECT_EQ(setup.Labels.TemplatePath, dir.file("ETICHE.TXT"));
    EXPECT_EQ(setup.Cards.Port, dir.file("tessere"));
}

TEST_F(LabelWindowsTest, InventoryBatchPrintsTheRangeInShelfMarkOrder) {
    m_db->ShutDown(); // the console has the catalogue closed meanwhile
    stpinv form(setup);
    form.Show();
    EXPECT_EQ(form.Caption(), "Stampa Multipla Inventari");
    EXPECT_TRUE(form.ByShelfMark.Value());
    EXPECT_EQ(form.PauseBox.Text(), "100");
    // The bounds are typed in two forms on purpose: a bare number is completed to INV000001, and a
    // whole inventory is accepted in small letters.
    Type(form.FromBox, "1");
    Type(form.ToBox, "inv000009");
    Screenshot(form, "stpinv.png");
    // Answers are queued before the key press because the message boxes open while that key is
    // being handled. They are used in order: first the confirmation, then the closing message.
    SetNextAnswer(mb::IdYes); // "Inventari trovati: 3 confermi Stampa?"
    SetNextAnswer(mb::IdOk);  // "Stampa Effettuata"
    QTest::keyClick(form.ToBox.Widget(), Qt::Key_Return);
    // Shelf marks A 1, B 2, C 3 give the order 2, 1, 9 of the inventories. The second record is
    // the one with a Dewey number, 853.
    EXPECT_EQ(Printed("etichette"),
              (std::vector<std::string>{"<INV000002|Manzoni|I promessi sposi|A 1||||1>",
                                        "<INV000001|Verga|I Malavoglia|B 2|853|||1>",
                                        "<INV000009|Svevo|Senilita|C 3||||1>"}));
    EXPECT_EQ(form.Progress.Caption(), "Stampati: 3");

    // A bound without a number stops before the query, on its box.
    SetNextAnswer(mb::IdOk); // "Indicare numero inventario iniziale"
    Type(form.FromBox, "INV");
    QTest::mouseClick(form.Confirm.Widget(), Qt::LeftButton);
    EXPECT_EQ(form.ActiveControl(), &form.FromBox);
    // Still the three jobs from before, so nothing was added.
    EXPECT_EQ(Printed("etichette").size(), 3u);

    QTest::keyClick(form.FromBox.Widget(), Qt::Key_Escape);
    EXPECT_FALSE(form.IsLoaded());
}

TEST_F(LabelWindowsTest, CardBatchNeverPrintsThePassword) {
    m_db->ShutDown();
    stptess form(setup);
    form.Show();
    EXPECT_EQ(form.Caption(), "Stampa Multipla Tessere");
    EXPECT_TRUE(form.InProgress.Value());
    EXPECT_TRUE(form.ByName.Value());
    // Typing a range chooses the selection by card.
    Type(form.FromBox, "1");
    Type(form.ToBox, "DEMO0002");
    EXPECT_TRUE(form.ByCard.Value());
    Screenshot(form, "stptess.png");
    SetNextAnswer(mb::IdYes);
    SetNextAnswer(mb::IdOk);
    QTest::mouseClick(form.Confirm.Widget(), Qt::LeftButton);
    // DEMO0002 comes first because the order is by name, and DEMO0005 lies outside the range. The
    // third value is empty although DEMO0001 has a stored password.
    EXPECT_EQ(Printed("tessere"),
              (std::vector<std::string>{"<DEMO0002|Bianchi Anna||1>", "<DEMO0001|Rossi Mario||1>"}))
        << "by name, and the stored password (a hash) stays off the card";
    EXPECT_EQ(form.Progress.Caption(), "Stampati: 2");

    // A date that is none stops on its box.
    Type(form.AfterBox, "domani");
    EXPECT_TRUE(form.LastLoan.Value());
    SetNextAnswer(mb::IdOk); // "Indicare data ultimo prestito"
    QTest::mouseClick(form.Confirm.Widget(), Qt::LeftButton);
    EXPECT_EQ(form.ActiveControl(), &form.AfterBox);
    EXPECT_EQ(Printed("tessere").size(), 2u);
    QTest::mouseClick(form.CancelButton.Widget(), Qt::LeftButton);
    EXPECT_FALSE(form.IsLoaded());
}

TEST_F(LabelWindowsTest, TypedCodesAndInventoriesPrintTheirRuns) {
    FrmEtics form(setup);
    form.Show();
    EXPECT_EQ(form.Caption(), "Stampa etichette");
    EXPECT_EQ(form.CancelButton.Caption(), "Ann&ulla");
    ASSERT_EQ(form.Tabs.Tab(), 0);
    // The running number first, with room for a whole inventory, then the series.
    EXPECT_EQ(form.InvLabel(0).Caption(), "Numero");
    EXPECT_EQ(form.InvBox(0).MaxLength(), 9);
    EXPECT_EQ(form.InvLabel(1).Caption(), "Serie");
    EXPECT_EQ(form.InvBox(1).Text(), "INV");
    EXPECT_EQ(form.InvBox(1).MaxLength(), 3);
    // Six characters, as the last number of a run is given without its series.
    EXPECT_EQ(form.InvFinal.MaxLength(), 6);
    EXPECT_EQ(form.InvCopies.Text(), "1");

    // Inventories 1 to 2, two copies, a text on the first line; the arrows
    // walk through the boxes.
    form.InvBox(0).SetFocus();
    // Typed without clearing the box first, as it is still empty in a new form.
    QTest::keyClicks(form.InvBox(0).Widget(), "1");
    QTest::keyClick(form.InvBox(0).Widget(), Qt::Key_Down);
    QTest::keyClick(form.InvBox(1).Widget(), Qt::Key_Down);
    EXPECT_EQ(form.ActiveControl(), &form.InvFinal);
    QTest::keyClicks(form.InvFinal.Widget(), "2");
    QTest::keyClick(form.InvFinal.Widget(), Qt::Key_Down);
    Type(form.InvCopies, "2");
    Type(form.Text1, "Sala 1");
    QTest::keyClick(form.Text1.Widget(), Qt::Key_Up);
    EXPECT_EQ(form.ActiveControl(), &form.InvCopies);
    Screenshot(form, "label-inventories.png");
    QTest::keyClick(form.InvCopies.Widget(), Qt::Key_Return);
    // One job for each inventory, in number order, and not one for each copy: the 2 copies appear
    // as the $$NE$ value at the end. The text typed in Text1 fills $$C1$.
    EXPECT_EQ(Printed("etichette"),
              (std::vector<std::string>{"<INV000001|Verga|I Malavoglia|B 2|853|Sala 1||2>",
                                        "<INV000002|Manzoni|I promessi sposi|A 1||Sala 1||2>"}));
    EXPECT_EQ(form.ActiveControl(), &form.InvCopies) << "the focus stays on the current box";

    // A whole inventory in the first box is cut into its parts.
    Type(form.InvBox(0), "INV000009");
    // Without a final number the run is a single label.
    form.InvFinal.SetText("");
    QTest::mouseClick(form.Confirm.Widget(), Qt::LeftButton);
    ASSERT_EQ(Printed("etichette").size(), 3u);
    EXPECT_EQ(Printed("etichette").back(), "<INV000009|Svevo|Senilita|C 3||Sala 1||2>");

    // The card tab, reset to its defaults.
    auto* bar = qobject_cast<QTabBar*>(form.Tabs.Widget());
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(form.Tabs.Tab(), 1);
    EXPECT_TRUE(form.CodeBox.Widget()->isVisible());
    EXPECT_FALSE(form.InvFinal.Widget()->isVisible()) << "the other page is hidden";
    EXPECT_EQ(form.CodeBox.MaxLength(), 8);
    // Four digits, the part of an eight-character code that follows the sign DEMO.
    EXPECT_EQ(form.CodeFinal.MaxLength(), 4);
    EXPECT_EQ(form.CodeCopies.Text(), "1");
    // 12 is completed with sign and zeros to DEMO0012; with 14 as the final number the run gives
    // three cards.
    Type(form.CodeBox, "12");
    QTest::keyClick(form.CodeBox.Widget(), Qt::Key_Down);
    QTest::keyClicks(form.CodeFinal.Widget(), "14");
    Type(form.CodeCopies, "3");
    Screenshot(form, "label-cards.png");
    QTest::keyClick(form.CodeCopies.Widget(), Qt::Key_Return);
    // Name and password stay empty: a run of typed codes prints the code and the number of copies.
    EXPECT_EQ(Printed("tessere"),
              (std::vector<std::string>{"<DEMO0012|||3>", "<DEMO0013|||3>", "<DEMO0014|||3>"}));

    // A code too long is told and prints nothing.
    SetNextAnswer(mb::IdOk); // "Codice DEMO12345 errato"
    // Sign and five digits make nine characters, one more than the code length of 8.
    Type(form.CodeBox, "12345");
    form.CodeFinal.SetText("");
    QTest::mouseClick(form.Confirm.Widget(), Qt::LeftButton);
    EXPECT_EQ(Printed("tessere").size(), 3u);
    EXPECT_EQ(ErrState().SavedNumber, 0) << "shown and cleared";

    QTest::keyClick(form.CodeBox.Widget(), Qt::Key_Escape);
    EXPECT_FALSE(form.IsLoaded());
}

} // namespace
} // namespace kora
