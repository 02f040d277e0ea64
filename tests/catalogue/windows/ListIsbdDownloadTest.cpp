// "Scarico &Isbd" of the table list over a small catalogue of the example
// definition: the file written against the expected text, the selection,
// the holdings, appending, and a cancelled choice.
#include "ListCatalogue.h"
#include "catalogue/windows/TList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "platform/forms/Application.h"
#include "platform/vb/Strings.h"
#include "support/ScratchDir.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kora::lists {
namespace {

// Downloads the ISBD cards of a three-title catalogue through the table list and compares the file
// byte for byte or by its parts. The catalogue is built once per suite and its path kept in
// `s_path`. Each test opens its own `DbObj` and `TList` on it and writes into its own scratch
// folder. `Download` queues the dialog answers before it calls the menu handler, and `Written`
// reads the result back.
class IsbdDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new kora::test::ScratchDir();
        // The example definition with a see-also link from every record to
        // the first one.
        const std::filesystem::path examples = s_folder->path() / "examples";
        std::filesystem::create_directories(examples);
        for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            std::filesystem::copy_file(std::filesystem::path(KORA_SOURCE_DIR) / "examples" / f,
                                       examples / f);
        {
            // Binary mode keeps the CRLF line ends, so the inserted line is the only change. The
            // enclosing block closes both streams, which flushes the new text before
            // `MakeCatalogue` is given the folder.
            std::ifstream in(examples / "CATALOGO.Fld", std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            const std::string holdings = "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,";
            const std::size_t at = text.find(holdings);
            if (at == std::string::npos) throw std::runtime_error("no holdings link");
            // For record 2 the condition becomes UNK=1 AND UNK<>2 and finds the first title. For
            // record 1 it becomes UNK=1 AND UNK<>1 and finds nothing, so that card has no see-also
            // section.
            text.insert(at, "\t\tCATALOGO/LINKS/L=Vedi anche,SELECT * FROM CATALOGO WHERE "
                            "CATALOGO.UNK=1 AND CATALOGO.UNK<>$UNK$#\r\n");
            std::ofstream out(examples / "CATALOGO.Fld", std::ios::binary | std::ios::trunc);
            out << text;
        }
        s_path = test::MakeCatalogue(s_folder->path() / "cat", examples.string());
        kora::test::SortKeyMaker sortKey(s_path, "CATALOGO", "TITOLO");
        sqlite3* raw = nullptr;
        sqlite3_open(s_path.c_str(), &raw);
        dao::sql::RegisterJet(raw);
        const struct {
            int unk;
            const char *title, *author, *publisher, *place, *year;
        } books[] = {{1, "Il barone rampante", "Calvino, Italo", "Einaudi", "Torino", "1957"},
                     {2, "La coscienza di Zeno", "Svevo, Italo", "Cappelli", "Bologna", "1923"},
                     {3, "Fontamara", "Silone, Ignazio", "Mondadori", "Milano", "1949"}};
        // These rows go in by plain SQL, so the sort-key column must be filled here too. The
        // expected order rests on it: Barone, Coscienza, Fontamara. By the bare titles Fontamara
        // would come first.
        for (const auto& b : books)
            test::Exec(raw, ("INSERT INTO CATALOGO(UNK, TITOLO, AUTORE, EDITORE, LUOGO, ANNO, " +
                             sortKey.Column() + ") VALUES(" + std::to_string(b.unk) + ", '" +
                             b.title + "', '" + b.author + "', '" + b.publisher + "', '" + b.place +
                             "', '" + b.year + "', '" + sortKey(b.title) + "')")
                                .c_str());
        test::Exec(raw, "INSERT INTO POSSEDUTO(UNK, INV, COLLOCAZIONE, SEZIONE, MAINUNK) "
                        "VALUES(1, '000000101', 'N 853 CAL', 'NARR', 1)");
        sqlite3_close(raw);
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override {
        // Queued answers and the recorded error live outside the fixture, so leftovers of an
        // earlier test are dropped before anything can use them.
        ClearNextAnswers();
        ErrClear(true);
        db = std::make_unique<DbObj>();
        db->OpenDatabase(s_path);
        window = std::make_unique<TList>(db.get());
        window->SetMdiChild(false);
        window->Origine = "CATALOGO";
        window->tipo = 1;
        window->Indice = "TITOLO";
        window->MyCaption = "Catalogo";
        window->Load();
        window->Show();
        window->DoActivate();
        forms::DoEvents();
        // A failure here skips the test body, but `TearDown` still runs, which is why it checks
        // its pointers.
        ASSERT_EQ(window->List1.ListCount(), 3) << LastShownMessage().text;
        // The demo's catalogue option asks for the download; no main window here.
        window->MnuIsbd.SetVisible(true);
        file = (dir.path() / "schede.sca").string();
    }
    // The window was given a bare pointer to `db`, so it is unloaded and released before the
    // database shuts down.
    void TearDown() override {
        if (window) window->ForceUnload();
        window.reset();
        if (db) db->ShutDown();
        db.reset();
        ClearNextAnswers();
    }
    // Runs the download with the answers: file, abstract, links, holdings.
    void Download(bool holdings, int rewrite = 0, bool links = false) {
        // Answers are taken in the order they are queued. The rewrite question comes up only when
        // the file already exists, so `rewrite` stays 0 for a first download and nothing is queued
        // for it.
        SetNextFileName(file);
        if (rewrite != 0) SetNextAnswer(rewrite);
        SetNextAnswer(mb::IdNo);
        SetNextAnswer(links ? mb::IdYes : mb::IdNo);
        SetNextAnswer(holdings ? mb::IdYes : mb::IdNo);
        window->MnuIsbd_Click();
    }
    // A file that was never created reads as an empty string.
    std::string Written() const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts matches that do not overlap. `part` must not be empty, or the search would never
    // advance.
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + part.size()))
            ++n;
        return n;
    }

    static kora::test::ScratchDir* s_folder;
    static std::string s_path;
    // A fresh folder for each test, so the first download never meets an existing file.
    kora::test::ScratchDir dir;
    std::string file;
    // Declared before `window`, so it is destroyed after it.
    std::unique_ptr<DbObj> db;
    std::unique_ptr<TList> window;
};

kora::test::ScratchDir* IsbdDownload::s_folder = nullptr;
std::string IsbdDownload::s_path;

// Closes each card, so counting it counts the cards written.
const std::string Rule = std::string(50, '-') + "\r\n";

TEST_F(IsbdDownload, TheWholeListIsWrittenInItsOrderWithTheHoldingsAsked) {
    Download(true);
    // The list's order (titles without their article), each card as the
    // card window writes it, the one copy under its library.
    const std::string expected =
        "     Il barone rampante / Calvino, Italo. - Torino : Einaudi, 1957.\r\n"
        "\r\n"
        "Materiale posseduto:\r\n"
        "\r\n"
        "000\r\n"
        "    1) Inv. 000000101, Coll. NARR N 853 CAL\r\n" +
        Rule + "     La coscienza di Zeno / Svevo, Italo. - Bologna : Cappelli, 1923.\r\n" + Rule +
        "     Fontamara / Silone, Ignazio. - Milano : Mondadori, 1949.\r\n" + Rule;
    // Coll. joins SEZIONE "NARR" and COLLOCAZIONE "N 853 CAL" of the one copy. The other two
    // titles have no copies and get no holdings heading.
    EXPECT_EQ(Written(), expected);
    EXPECT_EQ(ReadIni("SETTINGS", "ISBDFILE", "", DbIni()), file);
}

TEST_F(IsbdDownload, TheLinksAskedForGoUnderTheirHeadings) {
    Download(false, 0, true);
    const std::string seeAlso = "\r\nVedi anche:\r\n\r\n"
                                "     Il barone rampante / Calvino, Italo. - Torino : Einaudi, "
                                "1957.\r\n";
    const std::string expected =
        "     Il barone rampante / Calvino, Italo. - Torino : Einaudi, 1957.\r\n" + Rule +
        "     La coscienza di Zeno / Svevo, Italo. - Bologna : Cappelli, 1923.\r\n" + seeAlso +
        Rule + "     Fontamara / Silone, Ignazio. - Milano : Mondadori, 1949.\r\n" + seeAlso + Rule;
    // The link is refused for none, yet only the second and third cards carry the heading: an
    // empty link result writes no heading at all.
    EXPECT_EQ(Written(), expected);
}

TEST_F(IsbdDownload, OnlyTheSelectedRecordsAndNoHoldingsWhenRefused) {
    // Rows count from 0, so this selects Fontamara and then La coscienza di Zeno, and leaves row 0
    // out.
    for (int row : {2, 1}) {
        window->Engine()->ClickRow(row);
        window->Engine()->ToggleSelection();
    }
    Download(false);
    const std::string text = Written();
    EXPECT_EQ(Count(text, Rule), 2) << text;
    EXPECT_EQ(text.find("Il barone rampante"), std::string::npos) << text;
    const std::size_t fontamara = text.find("Fontamara");
    const std::size_t zeno = text.find("La coscienza di Zeno");
    EXPECT_NE(fontamara, std::string::npos);
    EXPECT_NE(zeno, std::string::npos);
    EXPECT_EQ(text.find("Materiale posseduto:"), std::string::npos);
}

TEST_F(IsbdDownload, ASecondDownloadAppendsWhenTheFileIsKeptAndRewritesWhenNot) {
    Download(false);
    const std::string once = Written();
    // No to the rewrite question keeps the first card set and adds the same one after it.
    Download(false, mb::IdNo);
    EXPECT_EQ(Written(), once + once);
    Download(false, mb::IdYes);
    EXPECT_EQ(Written(), once);
}

TEST_F(IsbdDownload, ACancelledChoiceWritesNothingAndKeepsTheLastFile) {
    // A known value is stored first, so that a cancelled choice which overwrote the setting would
    // show.
    WriteIni("SETTINGS", "ISBDFILE", vb::Variant(std::string("/altrove/ultimo.sca")), DbIni());
    // An empty file name stands for the cancelled dialog.
    SetNextFileName("");
    window->MnuIsbd_Click();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(ReadIni("SETTINGS", "ISBDFILE", "", DbIni()), "/altrove/ultimo.sca");
    // Ctrl+I runs the same download.
    SetNextFileName(file);
    // Abstract, links and holdings. No rewrite answer is needed, because the cancelled run created
    // no file.
    for (int i = 0; i < 3; ++i)
        SetNextAnswer(mb::IdNo);
    QTest::keyClick(window->List1.Widget(), Qt::Key_I, Qt::ControlModifier);
    forms::DoEvents();
    // Nothing is selected, so all three titles are written.
    EXPECT_EQ(Count(Written(), Rule), 3) << LastShownMessage().text;
}

} // namespace
} // namespace kora::lists
