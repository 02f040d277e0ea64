/*
 * Checks the measuring and printing of reminder letters through TextRolePrinter and
 * PrintReminderLetter. Select makes the text role's printer current, UseRoleFont and RestoreFont
 * put the role's font on and take it off, and the line counts are taken between those two.
 * PrintReminderLetter is then run into a PDF file and onto a scheduler queue, and the resulting
 * pages are read back. Both the settings record and the current printer are process-wide, so the
 * fixture resets them.
 */
#include "printing/ReminderPrinting.h"

#include "PrintingFixture.h"
#include "platform/print/CupsScheduler.h"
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
        // Ends output to the PDF file a test may have set on the shared printer.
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
    // The empty third line counts as a line too.
    EXPECT_EQ(printer.CountLines("Uno\r\nDue\r\n\r\nQuattro"), 4);
    std::string longLine;
    for (int i = 0; i < 60; ++i)
        longLine += "parola ";
    EXPECT_GT(printer.CountLines(longLine), 1) << "a line wider than the page wraps";
    // Taken before RestoreFont, because the number of lines depends on the font in use.
    const int perPage = printer.LinesPerPage();
    EXPECT_GT(perPage, 20);
    printer.RestoreFont();
    EXPECT_EQ(device.FontName(), fontBefore);

    // The measurements above need no PDF tools and are checked even where the rest is skipped.
    if (!test::PdfToolsAvailable()) GTEST_SKIP() << "pdftotext e pdfinfo mancano (poppler-utils)";
    const std::string pdf = dir.file("lettera.pdf");
    device.SetPrintFile(pdf);
    std::string letter = "Gentile utente,";
    // With the greeting the letter has perPage + 6 lines, so six go over to the second page.
    for (int i = 1; i <= perPage + 5; ++i)
        letter += "\r\nRiga " + std::to_string(i);
    PrintReminderLetter(printer, letter);
    EXPECT_EQ(test::PdfPages(pdf), 2);
    // PrintReminderLetter was called with the font restored and must leave it that way.
    EXPECT_EQ(device.FontName(), fontBefore);

    PrinterSettings().Role(PrinterRoleKind::Text).Device = "ALTRA";
    EXPECT_FALSE(printer.Select()) << "a role printer that is not installed";
}

// The non-empty lines of a page's text, trimmed.
std::vector<std::string> PageLines(const std::string& page) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Each turn needs a newline, so text after the last one is left out. "  Cuore \n\n" gives the
    // single entry "Cuore".
    for (std::size_t at; (at = page.find('\n', from)) != std::string::npos; from = at + 1) {
        std::string text = page.substr(from, at - from);
        while (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (!text.empty()) lines.push_back(text);
    }
    return lines;
}

// A letter of one page on the role's queue, as the scheduler passes it on:
// line under line. On a queue that refuses it the failure reaches the caller.
TEST_F(ReminderPrintingTest, AOnePageLetterPrintsLineByLineAndARefusalIsReported) {
    if (!test::PdfToolsAvailable()) GTEST_SKIP() << "pdftotext e pdfinfo mancano (poppler-utils)";
    test::CupsScheduler cups;
    if (!cups.Available()) GTEST_SKIP() << cups.Reason();
    const std::string device = dir.file("testi.pdf");
    ASSERT_TRUE(cups.AddRawQueue("TESTI", device));
    TextRolePrinter printer;
    ASSERT_TRUE(printer.Select());
    // The empty line and the indents are there for the printing; PageLines drops them, so five
    // lines come back as four.
    const std::string letter = "Gentile utente,\r\n\r\n    Cuore\r\n    De Amicis\r\nSaluti";
    PrintReminderLetter(printer, letter);
    // Five bytes show only that the PDF has begun to arrive; the pause below gives the rest time
    // to follow before the file is read.
    ASSERT_EQ(test::CupsScheduler::WaitForFile(device, 5).substr(0, 5), "%PDF-");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto pages = test::PdfPageTexts(device);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(PageLines(pages[0]),
              (std::vector<std::string>{"Gentile utente,", "Cuore", "De Amicis", "Saluti"}))
        << pages[0];

    ASSERT_TRUE(cups.RejectJobs("TESTI"));
    // Cleared so that the Source checked below comes from this failure.
    ErrClear(true);
    std::string text;
    // Unlike PrintList, which shows a message, the letter raises the error to its caller, with the
    // queue's name in the text.
    EXPECT_EQ(ErrorOf([&] { PrintReminderLetter(printer, letter); }, &text), 482);
    EXPECT_NE(text.find("TESTI"), std::string::npos) << text;
    EXPECT_NE(ErrState().Source.find("PrintSolle"), std::string::npos) << ErrState().Source;
    // The refused letter must leave neither a waiting job nor an open document, or the next print
    // would continue it.
    EXPECT_EQ(test::CupsScheduler::UnfinishedJobs("TESTI"), 0);
    EXPECT_EQ(print::CurrentPrinter().Page(), 0) << "the document is ended";
}

} // namespace
} // namespace kora
