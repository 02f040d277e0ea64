#include "printing/ReminderPrinting.h"

#include "PrintingFixture.h"
#include "platform/print/PdfText.h"
#include "platform/print/Printer.h"
#include "printing/PrinterSettings.h"

namespace kora {
namespace {

class ReminderPrintingTest : public test::PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        m_record = PrinterSettings();
        PrinterSettings() = PrinterSettingsRecord{};
        print::SetInstalledPrinters(
            std::vector<print::InstalledPrinter>{{"TESTI", "drv", "LPT1:", 1}});
        PrinterSettings().Role(PrinterRoleKind::Text) = {"TESTI su LPT1", "TESTI", "drv",
                                                         "LPT1",          1,       ""};
    }
    void TearDown() override {
        print::SetInstalledPrinters(std::nullopt);
        print::CurrentPrinter().SetPrintFile("");
        PrinterSettings() = m_record;
        PrintingTest::TearDown();
    }

private:
    PrinterSettingsRecord m_record;
};

TEST_F(ReminderPrintingTest, LinesAreMeasuredAtTheRoleFontAndALongLetterTakesTwoPages) {
    TextRolePrinter printer;
    ASSERT_TRUE(printer.Select());
    print::Printer& device = print::CurrentPrinter();
    const std::string fontBefore = device.FontName();
    PrinterSettings().FontName = "Courier New";
    PrinterSettings().FontSize = 12;
    printer.UseRoleFont();
    EXPECT_EQ(device.FontName(), "Courier New");
    EXPECT_EQ(printer.CountLines("Uno\r\nDue\r\n\r\nQuattro"), 4);
    std::string longLine;
    for (int i = 0; i < 60; ++i)
        longLine += "parola ";
    EXPECT_GT(printer.CountLines(longLine), 1) << "a line wider than the page wraps";
    const int perPage = printer.LinesPerPage();
    EXPECT_GT(perPage, 20);
    printer.RestoreFont();
    EXPECT_EQ(device.FontName(), fontBefore);

    if (!test::PdfToolsAvailable()) GTEST_SKIP() << "pdftotext e pdfinfo mancano (poppler-utils)";
    const std::string pdf = dir.file("lettera.pdf");
    device.SetPrintFile(pdf);
    std::string letter = "Gentile utente,";
    for (int i = 1; i <= perPage + 5; ++i)
        letter += "\r\nRiga " + std::to_string(i);
    PrintReminderLetter(printer, letter);
    EXPECT_EQ(test::PdfPages(pdf), 2);
    EXPECT_EQ(device.FontName(), fontBefore);

    PrinterSettings().Role(PrinterRoleKind::Text).Device = "ALTRA";
    EXPECT_FALSE(printer.Select()) << "a role printer that is not installed";
}

} // namespace
} // namespace kora
