/*
 * Checks how the printer roles travel between the INI files and the process-wide settings record,
 * and how a role or a port name turns into an output. The tests write INI files into the scratch
 * folder, call LoadPrinterSettings, look at the record and often save it again to compare the
 * text. Two sources feed a load: the station's own profile first, then the database INI for roles
 * the station lacks. A save goes to the station's profile alone. The fixture copies both profiles
 * and the record before a test and restores them after it.
 */
#include "printing/PrinterSettings.h"

#include "PrintingFixture.h"
#include "common/IniProfile.h"
#include "data/definition/SupportRoutines.h"

namespace kora {
namespace {

class PrinterSettingsTest : public test::PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        m_profile = AppProfile();
        m_dbIni = DbIni();
        AppProfile().Path = dir.file("KORLIBRI.INI");
        // An empty profile leaves the station's file as the only source; a test that wants a
        // database INI sets its path itself.
        DbIni() = IniProfile{};
        m_record = PrinterSettings();
        PrinterSettings() = PrinterSettingsRecord{};
    }
    void TearDown() override {
        PrinterSettings() = m_record;
        AppProfile() = m_profile;
        DbIni() = m_dbIni;
        print::SetInstalledPrinters(std::nullopt);
        PrintingTest::TearDown();
    }
    // Read in binary, so the tests can also look for the CR LF at the end of an entry.
    std::string Ini() {
        std::ifstream in(AppProfile().Path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

private:
    IniProfile m_profile, m_dbIni;
    PrinterSettingsRecord m_record;
};

TEST_F(PrinterSettingsTest, RolesReadTheStoredFormsAndWriteThemBack) {
    // A role is stored as display name, device, driver, port, orientation and network path. The
    // text role adds font name, size and bold, where -1 reads as true.
    WriteFile("KORLIBRI.INI", "[SETTINGS]\r\n"
                              "TEXTPRINTER=HP su LPT1,HP,winspool,LPT1,2,,Courier New,10,-1\r\n"
                              "ETICPRINTER=Zebra su COM1,Zebra,drv,COM1,1,\\\\srv\\etic\r\n");
    LoadPrinterSettings();
    const PrinterSettingsRecord& r = PrinterSettings();
    EXPECT_EQ(r.Role(PrinterRoleKind::Text).Device, "HP");
    EXPECT_EQ(r.Role(PrinterRoleKind::Text).Orientation, 2);
    EXPECT_EQ(r.FontName, "Courier New");
    EXPECT_EQ(r.FontSize, 10);
    EXPECT_TRUE(r.FontBold);
    EXPECT_EQ(RoleOutput(PrinterRoleKind::Text), "HP");
    EXPECT_EQ(RoleOutput(PrinterRoleKind::Etic), "\\\\srv\\etic") << "the network path wins";
    EXPECT_EQ(RoleOutput(PrinterRoleKind::Users), "") << "a role never set has no output";
    EXPECT_EQ(r.Role(PrinterRoleKind::Users).Orientation, 0);
    // An empty name means the text role, a role's key is matched whatever its case, and other text
    // passes through as the output itself.
    EXPECT_EQ(ResolvePrinter(""), "HP");
    EXPECT_EQ(ResolvePrinter("etICPRINTER"), "\\\\srv\\etic");
    EXPECT_EQ(ResolvePrinter("COM2:"), "COM2:");

    SavePrinterSettings();
    const std::string ini = Ini();
    EXPECT_NE(ini.find("TEXTPRINTER=HP su LPT1,HP,winspool,LPT1,2,,Courier New,10,-1"),
              std::string::npos)
        << ini;
    // A role never set is still written, with empty fields and orientation 0. The line end in the
    // next check shows that nothing follows the network path, since the font fields belong to the
    // text role alone.
    EXPECT_NE(ini.find("USERSPRINTER=,,,,0,"), std::string::npos) << ini;
    EXPECT_NE(ini.find("REQUESTPRINTER=,,,,0,\r\n"), std::string::npos) << ini;
}

TEST_F(PrinterSettingsTest, ARoleTheStationDidNotSetComesFromTheDatabaseIni) {
    WriteFile("KORLIBRI.INI",
              "[SETTINGS]\r\nTEXTPRINTER=HP su LPT1,HP,winspool,LPT1,2,,Arial,9,0\r\n");
    WriteFile("CATALOGO.INI", "[SETTINGS]\r\n"
                              "TEXTPRINTER=Stampante testi,lp,,LPT1,0,,Courier New,10,N\r\n"
                              "ETICPRINTER=Etichette,zebra,,LPT2,0,\r\n");
    // Both files hold a text role and only this one a label role. The station's line wins as a
    // whole, font included, so Arial stays and Courier New is not mixed in.
    DbIni().Path = dir.file("CATALOGO.INI");
    LoadPrinterSettings();
    const PrinterSettingsRecord& r = PrinterSettings();
    EXPECT_EQ(r.Role(PrinterRoleKind::Text).Device, "HP") << "the station's own choice wins";
    EXPECT_EQ(r.FontName, "Arial");
    EXPECT_EQ(r.Role(PrinterRoleKind::Etic).Device, "zebra") << "the database gives the rest";
    EXPECT_EQ(RoleOutput(PrinterRoleKind::Etic), "zebra");
    EXPECT_EQ(RoleOutput(PrinterRoleKind::Users), "");
    // A save is the station's: the database INI stays as it was.
    SavePrinterSettings();
    std::ifstream in(DbIni().Path, std::ios::binary);
    std::string db((std::istreambuf_iterator<char>(in)), {});
    // The save writes the unset roles too, so a missing USERSPRINTER shows that this file was not
    // touched.
    EXPECT_EQ(db.find("USERSPRINTER"), std::string::npos) << db;
    // The role taken from the database is now in the station's own file.
    EXPECT_NE(Ini().find("ETICPRINTER=Etichette,zebra,,LPT2,0,"), std::string::npos) << Ini();
}

// Commas separate the stored fields, so a name that holds a comma or a quote must be written in a
// form the load can split correctly. Otherwise "Ufficio, piano 1" would push the port and the font
// into the wrong fields.
TEST_F(PrinterSettingsTest, ACommaOrQuoteInANameKeepsEveryField) {
    PrinterRole& text = PrinterSettings().Role(PrinterRoleKind::Text);
    text.Device = "Ufficio, piano 1";
    text.Display = "Ufficio, piano 1 su LPT1";
    text.Driver = "drv \"ps\"";
    text.Port = "LPT1";
    text.Orientation = 1;
    PrinterSettings().Role(PrinterRoleKind::Request).NetPath = "\\\\srv\\sala, banco";
    PrinterSettings().FontName = "Arial";
    PrinterSettings().FontSize = 12;
    SavePrinterSettings();
    // Emptied so that the values checked below can come only from the file.
    PrinterSettings() = PrinterSettingsRecord{};
    LoadPrinterSettings();
    EXPECT_EQ(PrinterSettings().Role(PrinterRoleKind::Text).Device, "Ufficio, piano 1");
    EXPECT_EQ(PrinterSettings().Role(PrinterRoleKind::Text).Display, "Ufficio, piano 1 su LPT1");
    EXPECT_EQ(PrinterSettings().Role(PrinterRoleKind::Text).Driver, "drv \"ps\"");
    EXPECT_EQ(PrinterSettings().Role(PrinterRoleKind::Text).Port, "LPT1");
    EXPECT_EQ(PrinterSettings().FontSize, 12);
    EXPECT_EQ(RoleOutput(PrinterRoleKind::Request), "\\\\srv\\sala, banco");
    // The definition layer's reading of a role output agrees.
    EXPECT_EQ(PrinterPortOf(PrinterRoleText(PrinterSettings(), PrinterRoleKind::Request)),
              "\\\\srv\\sala, banco");
}

TEST_F(PrinterSettingsTest, SelectPrinterMatchesNamesWithoutCaseOrTrailingBlanks) {
    print::SetInstalledPrinters(
        std::vector<print::InstalledPrinter>{{"HP", "winspool", "LPT1:", 1},
                                             {"Zebra", "zdrv", "COM1:", 2},
                                             {"Zebra", "zdrv", "LPT2:", 1}});
    const auto listed = ListPrinters();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].Port, "LPT1") << "ports are listed without the colon";
    // Two printers share name and driver, and only the port tells them apart. The result 0 means
    // found and is not a position: the match is the third in the list.
    EXPECT_EQ(SelectPrinter("zebra ", "ZDRV", "LPT2:"), 0);
    EXPECT_EQ(print::CurrentPrinter().Port(), "LPT2:");
    // A port that no Zebra has gives -1.
    EXPECT_EQ(SelectPrinter("Zebra", "zdrv", "LPT9"), -1);
    EXPECT_EQ(print::CurrentPrinter().Port(), "LPT2:") << "the current printer stays";
}

} // namespace
} // namespace kora
