/*
 * Runs PrintList against a stub window and a hook that takes the place of the record layer, and
 * checks what reaches the printer, the file or the message box. The tests queue the answers to the
 * coming dialogs with SetNextAnswer and SetNextFileName before they call PrintList: IdNo leads to
 * the printer, IdYes to a file whose name is asked next, IdCancel to nothing. The hook gets the
 * set, the title and the file name, and an empty file name means printer output. Settings and
 * profile are process-wide, so the fixture copies them before a test changes them and puts them
 * back afterwards.
 */
#include "printing/ListPrinting.h"

#include "PrintingFixture.h"
#include "common/IniProfile.h"
#include "platform/print/CupsScheduler.h"
#include "platform/print/PdfText.h"
#include "platform/print/Printer.h"
#include "printing/PrinterSettings.h"

namespace kora {
namespace {

// MySet's value must turn up as the hook's first argument. The tests expect focused to grow by one
// for each call that goes through to printing, even when the printing fails.
class ListWindow : public ListPrintWindow {
public:
    std::string MySet() const override { return "SET1"; }
    void FocusList() override { ++focused; }
    int focused = 0;
};

// The record layer's list printing as far as paging goes: a head line on
// every page and a new page when the next line no longer fits.
void PagedLines(int count, const std::optional<std::string>& title) {
    print::Printer& p = print::CurrentPrinter();
    // Measured with the font current at the call, so it has to run while the role's font is on the
    // printer. The cast drops a last line that would fit only in part.
    const int perPage = static_cast<int>(p.ScaleHeight() / p.TextHeight("fg"));
    int j = 0;
    int page = 0;
    auto head = [&] {
        p.Print(title.value_or("") + " - pagina " + std::to_string(++page));
        j = 1;
    };
    head();
    for (int i = 1; i <= count; ++i) {
        if (++j > perPage) {
            p.NewPage();
            head();
            ++j;
        }
        p.Print("Titolo " + std::to_string(i));
    }
}

class ListPrintingTest : public test::PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        m_profile = AppProfile();
        AppProfile().Path = dir.file("KORLIBRI.INI");
        AppProfile().AppPath = dir.str() + "/";
        m_record = PrinterSettings();
        PrinterSettings() = PrinterSettingsRecord{};
        print::SetInstalledPrinters(
            std::vector<print::InstalledPrinter>{{"TESTI", "drv", "LPT1:", 1}});
        PrinterRole& text = PrinterSettings().Role(PrinterRoleKind::Text);
        // In order: display name, device, driver, port, orientation, network path. The device must
        // equal the installed printer's name above, or printing stops with a message.
        text = {"TESTI su LPT1", "TESTI", "drv", "LPT1", 2, ""};
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone by now, so no
        // hook may stay behind.
        SetListPrintHook(nullptr);
        print::SetInstalledPrinters(std::nullopt);
        print::CurrentPrinter().SetPrintFile("");
        PrinterSettings() = m_record;
        AppProfile() = m_profile;
        PrintingTest::TearDown();
    }

    ListWindow window;

private:
    IniProfile m_profile;
    PrinterSettingsRecord m_record;
};

TEST_F(ListPrintingTest, PrinterGetsTheRoleFontAndOrientationAndPagesInThePdf) {
    if (!test::PdfToolsAvailable()) GTEST_SKIP() << "pdftotext e pdfinfo mancano (poppler-utils)";
    PrinterSettings().FontName = "Courier New";
    PrinterSettings().FontSize = 12;
    PrinterSettings().FontBold = true;
    const std::string pdf = dir.file("lista.pdf");
    print::Printer& printer = print::CurrentPrinter();
    printer.SetPrintFile(pdf);
    const std::string fontBefore = printer.FontName();
    int perPage = 0;
    SetListPrintHook([&](const std::string& set, const std::optional<std::string>& title,
                         const std::string& file) {
        // The printer is checked in here because PrintList puts the old font back before it
        // returns.
        EXPECT_EQ(set, "SET1");
        EXPECT_TRUE(file.empty());
        EXPECT_EQ(printer.DeviceName(), "TESTI");
        EXPECT_EQ(printer.FontName(), "Courier New");
        EXPECT_TRUE(printer.FontBold());
        EXPECT_EQ(printer.Orientation(), 2);
        perPage = static_cast<int>(printer.ScaleHeight() / printer.TextHeight("fg"));
        // Page one takes the head and perPage - 1 titles, which leaves 11 titles for page two.
        PagedLines(perPage + 10, title);
    });
    SetNextAnswer(mb::IdNo);
    PrintList(window, "Elenco titoli");
    EXPECT_EQ(window.focused, 1);
    EXPECT_EQ(printer.FontName(), fontBefore) << "the role's font is not left on the printer";
    EXPECT_FALSE(printer.FontBold());

    EXPECT_EQ(test::PdfPages(pdf), 2);
    const auto pages = test::PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Elenco titoli - pagina 1"), std::string::npos);
    // The newline ends the number: without it "Titolo 5" would also be found in "Titolo 50".
    EXPECT_NE(pages[0].find("Titolo " + std::to_string(perPage - 1) + "\n"), std::string::npos);
    EXPECT_EQ(pages[0].find("Titolo " + std::to_string(perPage) + "\n"), std::string::npos);
    EXPECT_NE(pages[1].find("Elenco titoli - pagina 2"), std::string::npos);
    EXPECT_NE(pages[1].find("Titolo " + std::to_string(perPage + 10) + "\n"), std::string::npos);
}

TEST_F(ListPrintingTest, AQueueThatRefusesTheListIsShownToTheLibrarian) {
    test::CupsScheduler cups;
    if (!cups.Available()) GTEST_SKIP() << cups.Reason();
    ASSERT_TRUE(cups.AddRawQueue("TESTI", dir.file("testi.pdf")));
    ASSERT_TRUE(cups.RejectJobs("TESTI"));
    SetListPrintHook([](const std::string&, const std::optional<std::string>& title,
                        const std::string&) { PagedLines(3, title); });
    // The refusal comes back as a shown message, not as an error raised to the caller, and the
    // focus still returns to the list.
    SetNextAnswer(mb::IdNo);
    PrintList(window, "Elenco titoli");
    EXPECT_NE(LastShownMessage().text.find("TESTI"), std::string::npos) << LastShownMessage().text;
    EXPECT_EQ(print::CurrentPrinter().Page(), 0) << "the document is ended";
    EXPECT_EQ(test::CupsScheduler::UnfinishedJobs("TESTI"), 0);
    EXPECT_EQ(window.focused, 1);
}

TEST_F(ListPrintingTest, FileOutputRemembersItsFolderAndAWriteFailureIsShown) {
    std::string written;
    SetListPrintHook(
        [&](const std::string&, const std::optional<std::string>&, const std::string& file) {
            written = file;
            std::ofstream(file) << "riga\r\n";
        });
    std::filesystem::create_directory(dir.file("scarichi"));
    const std::string chosen = dir.file("scarichi") + "/lista.prn";
    SetNextAnswer(mb::IdYes);
    SetNextFileName(chosen);
    PrintList(window, "");
    EXPECT_EQ(written, chosen);
    // Only the folder of the chosen file is stored, with its closing slash.
    EXPECT_EQ(ReadIni("SETTINGS", "SAVEPATH", "", AppProfile()), dir.file("scarichi") + "/");

    SetListPrintHook([](const std::string&, const std::optional<std::string>&, const std::string&) {
        // The hook itself raises the error, so the path chosen below need not exist.
        vb::Raise(75, "ListSeek", "Errore di accesso al percorso/file");
    });
    SetNextAnswer(mb::IdYes);
    SetNextFileName(dir.file("sola-lettura/lista.prn"));
    PrintList(window, "Lista");
    EXPECT_NE(LastShownMessage().text.find("Errore di accesso al percorso/file"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(window.focused, 2);
}

TEST_F(ListPrintingTest, NoPrinterOrCancelPrintsNothing) {
    int calls = 0;
    SetListPrintHook([&](const std::string&, const std::optional<std::string>&,
                         const std::string&) { ++calls; });
    SetNextAnswer(mb::IdCancel);
    PrintList(window, "Lista");
    // ALTRA is not in the installed list, so the printer answer ends in the message before the
    // hook is reached.
    PrinterSettings().Role(PrinterRoleKind::Text).Device = "ALTRA";
    SetNextAnswer(mb::IdNo);
    PrintList(window, "Lista");
    EXPECT_EQ(LastShownMessage().text, "CONFIGURARE LA STAMPANTE");
    SetNextAnswer(mb::IdYes);
    // An empty name stands for a file dialog left without a choice.
    SetNextFileName("");
    PrintList(window, "Lista");
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace kora
