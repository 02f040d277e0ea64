/*
 * Runs the printer end to end and checks what comes out: text printed into a PDF file is read back
 * through pdfinfo and pdftotext, and documents sent to a queue are followed through a CUPS
 * scheduler. Tests that need those tools or a scheduler are skipped where they are absent. A
 * printer gets its target, a file or a queue, before the first Print, and EndDoc must come before
 * the output is looked at. Errors are expected as vb::Error, and the printer must stay usable
 * after one.
 */
#include "platform/print/Printer.h"
#include "PdfText.h"
#include "TestSupport.h"
#include "platform/print/CupsScheduler.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

namespace print {
namespace {

using kora::test::ScratchDir;

TEST(PrinterTest, PagesGoToThePdfFileWithTheirText) {
    if (!kora::test::PdfToolsAvailable())
        GTEST_SKIP() << "pdftotext e pdfinfo mancano (poppler-utils)";
    ScratchDir dir;
    const std::string pdf = dir.file("lista.pdf");
    Printer printer;
    printer.SetPrintFile(pdf);
    printer.SetFontName("Courier New");
    printer.SetFontSize(10);
    EXPECT_GT(printer.ScaleHeight(), printer.ScaleWidth());
    // Page length as the list printing computes it.
    const int perPage = static_cast<int>(printer.ScaleHeight() / printer.TextHeight("fg"));
    ASSERT_GT(perPage, 20);
    const int lines = perPage + 5;
    for (int i = 1; i <= lines; ++i) {
        // The caller breaks the page itself: a line is printed here only if its whole height still
        // fits below CurrentY.
        if (printer.CurrentY() + printer.TextHeight("fg") > printer.ScaleHeight())
            printer.NewPage();
        // \xE0 is the single-byte code of the accented a; the PDF text is searched for the same
        // letter as UTF-8, C3 A0, so the conversion is tested too.
        printer.Print("Riga " + std::to_string(i) + " citt\xE0");
    }
    EXPECT_EQ(printer.Page(), 2);
    printer.EndDoc();
    // Page is 0 while no document is open.
    EXPECT_EQ(printer.Page(), 0);

    EXPECT_EQ(kora::test::PdfPages(pdf), 2);
    const auto pages = kora::test::PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Riga 1 citt\xC3\xA0"), std::string::npos) << pages[0];
    // The space after the number keeps it from matching as a prefix: "Riga 6 " is not found in
    // "Riga 60 ".
    EXPECT_NE(pages[0].find("Riga " + std::to_string(perPage) + " "), std::string::npos);
    EXPECT_EQ(pages[0].find("Riga " + std::to_string(perPage + 1) + " "), std::string::npos);
    EXPECT_NE(pages[1].find("Riga " + std::to_string(lines) + " "), std::string::npos);
}

// A text of several lines, however its lines end, is drawn line under line.
TEST(PrinterTest, ATextOfSeveralLinesIsDrawnLineByLine) {
    if (!kora::test::PdfToolsAvailable())
        GTEST_SKIP() << "pdftotext e pdfinfo mancano (poppler-utils)";
    ScratchDir dir;
    const std::string pdf = dir.file("righe.pdf");
    Printer printer;
    printer.SetPrintFile(pdf);
    const double line = printer.TextHeight("fg");
    printer.Print("Gentile utente,\r\n\r\nla informiamo\nche il libro");
    // Four lines: the greeting, the empty one and the two after it. \r\n and a lone \n each count
    // as one break, and Print itself ends the last line.
    EXPECT_DOUBLE_EQ(printer.CurrentY(), 4 * line);
    EXPECT_EQ(printer.CurrentX(), 0);
    printer.Print("scade\r\noggi", false);
    // With false only the break inside the text moves down, so the position goes from 4 to 5 lines
    // and stays on "oggi".
    EXPECT_DOUBLE_EQ(printer.CurrentY(), 5 * line);
    EXPECT_GT(printer.CurrentX(), 0) << "the last line leaves the position after it";
    printer.EndDoc();
    const auto pages = kora::test::PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = pages[0].find('\n', from)) != std::string::npos; from = at + 1) {
        std::string text = pages[0].substr(from, at - from);
        // -layout pads lines with spaces to keep their place on the page, so they are trimmed
        // before comparing. Blank lines are dropped as well, which leaves the CurrentY check above
        // as the proof of the empty line.
        while (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (!text.empty()) lines.push_back(text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Gentile utente,", "la informiamo", "che il libro",
                                               "scade", "oggi"}))
        << pages[0];
}

TEST(PrinterTest, ADocumentGoesToItsQueueAndARefusalReachesTheCaller) {
    kora::test::CupsScheduler cups;
    if (!cups.Available()) GTEST_SKIP() << cups.Reason();
    ScratchDir out;
    const std::string file = out.file("testi.bin");
    ASSERT_TRUE(cups.AddRawQueue("TESTI", file));
    ASSERT_TRUE(cups.AddRawQueue("RIFIUTA", out.file("rifiuta.bin")));
    ASSERT_TRUE(cups.RejectJobs("RIFIUTA"));
    Printer printer;
    printer.Select({"TESTI", "", "", 1});
    printer.Print("Pagina di prova");
    printer.EndDoc();
    // Five bytes are enough to know a PDF by its signature.
    EXPECT_EQ(kora::test::CupsScheduler::WaitForFile(file, 5).substr(0, 5), "%PDF-");
    EXPECT_EQ(kora::test::CupsScheduler::UnfinishedJobs("TESTI"), 0);

    // RIFIUTA exists but rejects jobs, NESSUNA was never added. In both cases the error must come
    // from EndDoc: Print stands outside the try, so an exception there would fail the test.
    for (const char* queue : {"RIFIUTA", "NESSUNA"}) {
        SCOPED_TRACE(queue);
        printer.Select({queue, "", "", 1});
        printer.Print("Pagina rifiutata");
        try {
            printer.EndDoc();
            FAIL() << "the refused document was taken for printed";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), 482);
            EXPECT_NE(e.Description().find(queue), std::string::npos) << e.Description();
        }
        // The same printer serves the next queue, so a failed EndDoc must close the document too.
        EXPECT_EQ(printer.Page(), 0) << "the document is over";
        EXPECT_EQ(kora::test::CupsScheduler::UnfinishedJobs(queue), 0);
    }
}

TEST(PrinterTest, MeasuresLandscapeAndRefusesWhatItCannotSet) {
    ScratchDir dir;
    Printer printer;
    printer.SetPrintFile(dir.file("x.pdf"));
    const double portraitWidth = printer.ScaleWidth();
    printer.SetOrientation(2);
    EXPECT_GT(printer.ScaleWidth(), portraitWidth);
    EXPECT_GT(printer.TextWidth("WWWW"), printer.TextWidth("ii"));
    EXPECT_DOUBLE_EQ(printer.TextHeight("a\nb"), 2 * printer.TextHeight("a"));
    printer.SetFontBold(true);
    EXPECT_TRUE(printer.FontBold());
    for (int bad : {0, 3})
        EXPECT_THROW(printer.SetOrientation(bad), vb::Error);
    EXPECT_THROW(printer.SetFontName("Carattere Inesistente"), vb::Error);
    // A refused name leaves the font as it was. No name was set before, so Arial is the one the
    // printer starts with.
    EXPECT_EQ(printer.FontName(), "Arial");
    EXPECT_THROW(printer.SetFontSize(0), vb::Error);
    printer.KillDoc();
}

TEST(PrinterTest, InstalledPrintersComeFromTheScheduler) {
    kora::test::CupsScheduler cups;
    if (!cups.Available()) GTEST_SKIP() << cups.Reason();
    ScratchDir out;
    ASSERT_TRUE(cups.AddRawQueue("TESTI", out.file("t.bin")));
    bool found = false;
    for (const InstalledPrinter& p : InstalledPrinters())
        if (p.DeviceName == "TESTI") {
            found = true;
            EXPECT_EQ(p.Port, "korafile:" + out.file("t.bin"));
        }
    EXPECT_TRUE(found);
    // A list set by hand replaces the scheduler's even while the scheduler is running. It is held
    // outside this test's objects, so the nullopt at the end gives it up again for the tests that
    // follow.
    SetInstalledPrinters(std::vector<InstalledPrinter>{{"HP", "drv", "LPT1:", 1}});
    ASSERT_EQ(InstalledPrinters().size(), 1u);
    EXPECT_EQ(InstalledPrinters()[0].DeviceName, "HP");
    SetInstalledPrinters(std::nullopt);
}

} // namespace
} // namespace print
