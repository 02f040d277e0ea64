// The printer settings dialog driven by clicks and keys.
#include "printing/windows/ParmsFrm.h"

#include "TestSupport.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/windows/OptionWindows.h"
#include "data/definition/DbOptions.h"
#include "data/definition/SupportRoutines.h"
#include "printing/windows/LabelDialogRegistration.h"

#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace kora {
namespace {

// Works on a settings file in a scratch folder and on a fixed list of printers, so results do not
// depend on the machine. Profile and options are global and are put back after each test.
class ParmsFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_profile = AppProfile();
        // Redirected before a form exists, because the dialog reads its roles from this file and
        // writes them back to it.
        AppProfile().Path = dir.file("KORLIBRI.INI");
        m_options = DbOptions();
        // Loans on, which makes the dialog show the circulation roles.
        DbOptions().LoanOn = -1;
        std::ofstream(AppProfile().Path)
            << "[SETTINGS]\r\nTEXTPRINTER=HP su "
               "LPT1,HP,drv,LPT1,0,,Arial,10,0\r\nETICPRINTER=,,,,0,\\\\srv\\etic\r\n";
        // The first name holds a comma, the separator of the settings file, and the ports end in a
        // colon that the dialog leaves out.
        print::SetInstalledPrinters(std::vector<print::InstalledPrinter>{
            {"Ufficio, piano 1", "ps", "LPT2:", 1}, {"Zebra", "zpl", "COM1:", 1}});
    }
    void TearDown() override {
        // An empty optional takes the fixed list away again; an empty vector would mean that no
        // printer is installed.
        print::SetInstalledPrinters(std::nullopt);
        DbOptions() = m_options;
        AppProfile() = m_profile;
        ErrClear(true);
    }
    // Reads the file as raw bytes, so comparisons see it just as it was written.
    std::string Ini() {
        std::ifstream in(AppProfile().Path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    test::ScratchDir dir;

private:
    IniProfile m_profile;
    DbOptionsRecord m_options;
};

TEST_F(ParmsFrmTest, ChoosingAndClearingRolesWritesTheIni) {
    ParmsFrm form;
    form.Show();
    EXPECT_EQ(form.RoleBox(0).Text(), "HP su LPT1");
    EXPECT_EQ(form.FontBox.Text(), "Arial (10)");
    EXPECT_TRUE(form.Vertical.Value()) << "orientation 0 shows as portrait";
    EXPECT_EQ(form.LanPath(1).Text(), "\\\\srv\\etic");
    EXPECT_TRUE(form.RoleBox(3).Visible()) << "a loan database shows the circulation roles";

    // Labels: the list opens over the role, the second printer is chosen.
    QTest::mouseClick(form.RoleButton(1).Widget(), Qt::LeftButton);
    ASSERT_TRUE(form.List1.Visible());
    // Choosing a row fills the role the list was opened for and closes the list, so it has to be
    // opened again for the next role.
    form.List1.SetListIndex(1);
    EXPECT_FALSE(form.List1.Visible());
    EXPECT_EQ(form.RoleBox(1).Text(), "Zebra su COM1");
    // Cards: the first printer, whose name holds a comma.
    QTest::mouseClick(form.RoleButton(2).Widget(), Qt::LeftButton);
    form.List1.SetListIndex(0);
    // Requests: cleared with the Delete key.
    QTest::keyClick(form.RoleBox(3).Widget(), Qt::Key_Delete);
    form.LanPath(3).SetText("\\\\srv\\richieste");
    QTest::mouseClick(form.Horizontal.Widget(), Qt::LeftButton);

    const std::filesystem::path folder = std::filesystem::path(KORA_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    form.Window()->grab().save(QString::fromStdString((folder / "printer-settings.png").string()));

    QTest::mouseClick(form.Confirm.Widget(), Qt::LeftButton);
    EXPECT_FALSE(form.IsLoaded());
    const std::string ini = Ini();
    // The fifth value went from 0 to 2 with the click on Horizontal; the font values were not
    // touched and are written back unchanged.
    EXPECT_NE(ini.find("TEXTPRINTER=HP su LPT1,HP,drv,LPT1,2,,Arial,10,0"), std::string::npos)
        << ini;
    // Choosing a printer keeps the network path that was already there.
    EXPECT_NE(ini.find("ETICPRINTER=Zebra su COM1,Zebra,zpl,COM1,0,\\\\srv\\etic"),
              std::string::npos)
        << ini;
    // Caption and device are quoted because of the comma in the name; the record in memory,
    // checked below, holds the plain name.
    EXPECT_NE(ini.find("USERSPRINTER=\"Ufficio, piano 1 su LPT2\",\"Ufficio, piano 1\",ps,LPT2,0,"),
              std::string::npos)
        << ini;
    EXPECT_NE(ini.find("REQUESTPRINTER=,,,,0,\\\\srv\\richieste"), std::string::npos) << ini;
    EXPECT_EQ(PrinterSettings().Role(PrinterRoleKind::Users).Device, "Ufficio, piano 1");
}

TEST_F(ParmsFrmTest, NoInstalledPrinterDisablesConfirmAndCancelWritesNothing) {
    // Set before the form is made, replacing the two printers from SetUp.
    print::SetInstalledPrinters(std::vector<print::InstalledPrinter>{});
    const std::string before = Ini();
    ParmsFrm form;
    form.Show();
    EXPECT_FALSE(form.Confirm.Enabled());
    QTest::mouseClick(form.CancelButton.Widget(), Qt::LeftButton);
    EXPECT_FALSE(form.IsLoaded());
    // Compares the whole file, so even a rewrite with the same roles in another layout would be
    // noticed.
    EXPECT_EQ(Ini(), before);
}

TEST_F(ParmsFrmTest, StampanteMenuOpensTheDialogAndTheChosenRolesReachTheRawOutput) {
    RegisterPrinterSetup();
    shell::OptionRequest request;
    request.Kind = shell::KindPrinter;
    shell::OptionWindow dialog = shell::CreateOptionWindow(request);
    // An empty entry takes the registration back at once, so it does not reach other tests; the
    // window already made is not affected.
    shell::RegisterOptionWindow(shell::KindPrinter, {});
    // The pointer is borrowed: `dialog` owns the window and has to outlive its use.
    auto* form = dynamic_cast<ParmsFrm*>(dialog.Window.get());
    ASSERT_NE(form, nullptr);
    form->Show();
    EXPECT_EQ(form->Caption(), "Parametri");
    QTest::mouseClick(form->RoleButton(3).Widget(), Qt::LeftButton);
    form->List1.SetListIndex(1);
    QTest::mouseClick(form->Confirm.Widget(), Qt::LeftButton);
    // Request slips and labels print where the dialog put them.
    EXPECT_EQ(RequestPrinterPort(), "Zebra");
    EXPECT_EQ(EticPrinterPort(), "\\\\srv\\etic");
}

} // namespace
} // namespace kora
