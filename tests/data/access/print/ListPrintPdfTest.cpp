// A list printed on the paged printer into a PDF file.

#include "AccessTestSupport.h"
#include "PdfText.h"

#include "data/access/print/PrinterListSurface.h"
#include "platform/print/Printer.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

// The printer is reached through a process-wide accessor, so the test binds the list surface and
// print file for its own run and undoes both afterwards.
class ListPrintPdfTest : public AccessTest {};

TEST_F(ListPrintPdfTest, PagesCarryTheTitleAndEveryRecord) {
    if (!PdfToolsAvailable()) GTEST_SKIP() << "pdftotext e pdfinfo mancano (poppler-utils)";
    std::vector<std::pair<std::string, std::string>> titles;
    // The numbers run from 1000 to 1149, all four digits long, so sorting TITOLO as text gives the
    // numeric order the first and last page are checked for.
    for (int i = 0; i < 150; ++i)
        titles.emplace_back("Titolo " + std::to_string(1000 + i), "2001");
    AddTitles(titles);
    DbObj& db = Open();
    std::string set = db.OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    ScratchDir dir;
    const std::string pdf = dir.file("lista.pdf");
    print::Printer& printer = print::CurrentPrinter();
    printer.SetPrintFile(pdf);
    printer.SetFontName("Courier New");
    printer.SetFontSize(10);
    BindListPrintingToCurrentPrinter();
    db.ListPrint(set, "Catalogo");
    // The document is ended while the PDF is still the print file, and before its pages are read
    // back.
    printer.EndDoc();
    printer.SetPrintFile("");
    SetListPrintSurface(nullptr);
    db.CloseRecordset(set);

    const std::vector<std::string> pages = PdfPageTexts(pdf);
    // With a single page, front and back would be the same page.
    ASSERT_GE(pages.size(), 2u);
    for (const std::string& page : pages)
        EXPECT_NE(page.find("Catalogo"), std::string::npos);
    EXPECT_NE(pages.front().find("Titolo 1000"), std::string::npos);
    EXPECT_NE(pages.back().find("Titolo 1149"), std::string::npos);
}

} // namespace
} // namespace kora::test
