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

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace kora {
namespace {

namespace fs = std::filesystem;

class LabelWindowsTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        if (s_master) return;
        s_master = std::make_unique<test::ScratchDir>();
        for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            fs::copy_file(test::ExampleFile(f), s_master->file(f));
        ErrClear(true);
        auto db = std::make_shared<DbObj>();
        db->CreateDataBase(s_master->file("CATALOGO.Fld"));
        ASSERT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
        db->ShutDown();
    }

protected:
    void SetUp() override {
        ErrClear(true);
        vb::Err().Clear();
        ClearNextAnswers();
        m_options = DbOptions();
        m_item = CurrentItem();
        for (const char* f : {"CATALOGO.MDB", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            fs::copy_file(s_master->file(f), dir.file(f), fs::copy_options::overwrite_existing);
        fs::create_directory(dir.file("etichette"));
        fs::create_directory(dir.file("tessere"));
        // The two roles print to files in folders of their own.
        IniProfile ini;
        ini.Path = dir.file("CATALOGO.INI");
        WriteIni("SETTINGS", "ETICPRINTER", vb::Variant(",,,,0," + dir.file("etichette")), ini);
        WriteIni("SETTINGS", "USERSPRINTER", vb::Variant(",,,,0," + dir.file("tessere")), ini);
        std::ofstream(dir.file("ETICHE.TXT"), std::ios::binary)
            << "<$$NI$|$$AU$|$$TI$|$$SE$|$$C1$|$$C2$>\r\n";
        std::ofstream(dir.file("TESSERA.TXT"), std::ios::binary)
            << "<$$<U_CODICE>$|$$<U_NOME>$|$$<U_PASS>$>\r\n";
        // A few items in the catalogue table the inventory batch reads; the
        // demo names its class column M_DEWEY, the batches read DEWEY.
        dao::DatabasePtr db = dao::engine().OpenDatabase(dir.file("CATALOGO.MDB"));
        dao::TableDefPtr items = db->TableDefs("Q_LIBRI");
        items->Fields().Append(items->CreateField("DEWEY", dao::dbText, 20));
        db->Execute("DELETE FROM Q_LIBRI");
        db->Execute("INSERT INTO Q_LIBRI (M_NINVENT, M_SEGNAT, M_AUT, M_TIT, DEWEY) VALUES "
                    "('INV000001', 'B 2', 'Verga', 'I Malavoglia', '853')");
        db->Execute("INSERT INTO Q_LIBRI (M_NINVENT, M_SEGNAT, M_AUT, M_TIT) VALUES "
                    "('INV000002', 'A 1', 'Manzoni', 'I promessi sposi')");
        db->Execute("INSERT INTO Q_LIBRI (M_NINVENT, M_SEGNAT, M_AUT, M_TIT) VALUES "
                    "('INV000009', 'C 3', 'Svevo', 'Senilita')");
        db->Execute("UPDATE Q_PARBIB SET FETICHE='ETICHE.TXT', FTESSERA='TESSERA.TXT'");
        db->Close();

        LoanHostMode() = HostMain;
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(dir.file("CATALOGO.MDB"));
        Loans::ShareDatabase(m_db);
        m_loans = std::make_unique<Loans>();
        m_handle = m_loans->InitLoans();
        DbOptions().QPrint = -1;
        setup = LoanLabelSetup(*m_loans, *m_db);
    }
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
    static void Type(forms::TextBox& box, const char* text) {
        box.SetFocus();
        box.SetText("");
        QTest::keyClicks(box.Widget(), text);
    }

    test::ScratchDir dir;
    LabelSetup setup;

private:
    static inline std::unique_ptr<test::ScratchDir> s_master;
    DbObjRef m_db;
    std::unique_ptr<Loans> m_loans;
    std::string m_handle;
    DbOptionsRecord m_options;
    CurrentItemRecord m_item;
};

TEST_F(LabelWindowsTest, SetupComesFromTheLoanDatabase) {
    EXPECT_EQ(setup.Sign, "DEMO");
    EXPECT_EQ(setup.LibraryCode, "INV");
    EXPECT_EQ(setup.CodeLength, 8);
    EXPECT_EQ(setup.InventoryLength, 12);
    EXPECT_EQ(setup.PartsInv, "Serie\tINV\t3\t10\r\nNumero\t\t6\t10\r\n");
    EXPECT_EQ(setup.FormatInv({"INV", "7"}), "INV000007");
    EXPECT_EQ(setup.Labels.TemplatePath, dir.file("ETICHE.TXT"));
    EXPECT_EQ(setup.Cards.Port, dir.file("tessere"));
}

} // namespace
} // namespace kora
