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
        if (printer.CurrentY() + printer.TextHeight("fg") > printer.ScaleHeight())
            printer.NewPage();
        printer.Print("Riga " + std::to_string(i) + " citt\xE0");
    }
    EXPECT_EQ(printer.Page(), 2);
    printer.EndDoc();
    EXPECT_EQ(printer.Page(), 0);

    EXPECT_EQ(kora::test::PdfPages(pdf), 2);
    const auto pages = kora::test::PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Riga 1 citt\xC3\xA0"), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Riga " + std::to_string(perPage) + " "), std::string::npos);
    EXPECT_EQ(pages[0].find("Riga " + std::to_string(perPage + 1) + " "), std::string::npos);
    EXPECT_NE(pages[1].find("Riga " + std::to_string(lines) + " "), std::string::npos);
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
    SetInstalledPrinters(std::vector<InstalledPrinter>{{"HP", "drv", "LPT1:", 1}});
    ASSERT_EQ(InstalledPrinters().size(), 1u);
    EXPECT_EQ(InstalledPrinters()[0].DeviceName, "HP");
    SetInstalledPrinters(std::nullopt);
}

} // namespace
} // namespace print
