// The record card window opened by the record editor's ISBD display in the
// started program, on the demo catalogue with its loan service.
#include "catalogue/windows/Notizia.h"
#include "app/RecGridRegistration.h"
#include "catalogue/windows/ListWindows.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/Loans.h"
#include "circulation/engine/RequestLimits.h"
#include "common/Dialogs.h"
#include "common/FileAccess.h"
#include "common/FileNumberHolder.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "printing/CardLayout.h"
#include "shell/ShellWindowSupport.h"
#include "support/ListWindowHooks.h"
#include "support/RecordWindowDriver.h"
#include "support/ScratchDir.h"

#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kora::lists {
namespace {

using editor::RecGrid;

// Binary mode keeps the CRLF ends that the comparisons contain. A missing file gives an empty
// string, just as an empty file does.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search goes on one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa". `Dashes` ends in CRLF, so each rule still counts once.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The card of the record that `Record` saves: its title, indented, without a line end.
const std::string Card = "     Il nome della rosa.";
const std::string Dashes = std::string(50, '-') + "\r\n";

// A message nobody shows, so that the last one shown can be told apart.
void Mark() {
    SetNextAnswer(mb::IdOk);
    ShowMessage("-");
}

// Opens the card window the way an operator does, from the ISBD button of a record editor in the
// started program. `Record` saves a title, with a copy when asked, and `Display` clicks the button
// and runs a test's checks while the modal card is up. `Written` sends the card through
// `RecordDisplay` to a file and returns the text. Record windows are kept in `opened` and unloaded
// in `TearDown`, before the registrations made in `SetUp` are withdrawn.
class NotiziaWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before the program starts, so the record editor is known when a window is
        // asked for.
        editor::RegisterRecGrid();
        main = &program.Start();
        // The database is looked up at each call and not stored. The lambda holds `this`, so the
        // registration must not outlive the fixture.
        RegisterListWindows([this] { return main->Database(); });
        InstallRequestChecks();
    }
    void TearDown() override {
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        // Windows opened through the main window's option items may not be in `opened`, so they
        // are unloaded from there.
        for (const shell::CommandItemRef& item : main->OpenOptionItems())
            if (item->frm) item->frm->ForceUnload();
        // Events left by the unloading run now, while the windows' registrations are still in
        // place.
        forms::DoEvents();
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
        kora::test::UnregisterListWindows();
    }
    // A saved catalogue record whose card is its title, with one copy on
    // the shelf when asked.
    RecGrid* Record(bool withCopy) {
        RecGrid* g = test::OpenRecordWindow(opened, "CATALOGO");
        // A plain null goes back instead of an assertion, since this method returns a value. The
        // callers assert on it.
        if (!g) return nullptr;
        // Insert starts a new record and F2 saves it. The record must be saved before the copy is
        // added, because the copy refers to its number.
        test::PressKey(*g, Qt::Key_Insert);
        test::TypeText(*g, "Il nome della rosa");
        test::PressKey(*g, Qt::Key_F2);
        EXPECT_FALSE(g->Editing()) << LastShownMessage().text;
        g->Rules.Isbd = true;
        main->Database()->Isbd("5,5,,\r\n");
        if (withCopy) {
            // The number was given on saving, so it is read back from the window's recordset and
            // used as the copy's MAINUNK.
            const std::string unk = vb::CStr(main->Database()->FieldValue(g->MySet, "UNK"));
            main->Database()->SqlExecute(
                g->MyID, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, STATUS, MAINUNK) "
                         "VALUES ('BIB000123', 'SALA A 12', 'D', " +
                             unk + ")");
        }
        // The ISBD rule and the layout were changed behind the window's back, so the state of its
        // buttons is worked out again before the display button is checked.
        g->EnabledButtons();
        EXPECT_TRUE(g->CmdIsbd.Enabled());
        return g;
    }
    // The ISBD display with `act` run on the card while it is up; false
    // when no card came up.
    bool Display(RecGrid& g, const std::function<void(Notizia&)>& act) {
        bool shown = false;
        // The click below does not return while the card is up, so the checks are queued first and
        // run inside it.
        forms::QueueModalAction([&](forms::Form& f) {
            auto* card = dynamic_cast<Notizia*>(&f);
            // A failure here leaves only the lambda. `shown` then stays false, and the caller's
            // assertion on `Display` stops the test.
            ASSERT_TRUE(card);
            shown = true;
            forms::DoEvents();
            act(*card);
            // Ends the modal display when `act` left the card open. Without it the click below
            // would not return.
            if (card->IsLoaded()) card->Unload();
        });
        // The demo uses loans: no question about the links.
        EXPECT_TRUE(DbOptions().LoanOn);
        QTest::mouseClick(g.CmdIsbd.Widget(), Qt::LeftButton);
        forms::DoEvents();
        return shown;
    }
    static void Key(Notizia& card, Qt::Key key) {
        QTest::keyClick(card.Window(), key);
        forms::DoEvents();
    }
    // The card as RecordDisplay writes it to a new file.
    static std::string Written(Notizia& card, const std::string& path, bool withAbstract = false) {
        {
            // The block ends the file number's holder before the file is read back.
            FileNumberHolder file;
            std::int16_t length = 0;
            EXPECT_EQ(File_Open(path,
                                fileflag::Write | fileflag::MayCreate | fileflag::Truncate |
                                    fileflag::Text,
                                fileshare::Default, length, file.Number()),
                      0);
            EXPECT_EQ(card.RecordDisplay(file, withAbstract), 0);
        }
        return ReadAll(path);
    }

    // Declared first and so destroyed last: `main` and the windows in `opened` depend on the
    // running program.
    test::StartedProgram program;
    shell::MainWindow* main = nullptr;
    std::vector<FormRef> opened;
    test::ScratchDir scratch;
};

TEST_F(NotiziaWindow, TheIsbdDisplayOpensTheCardWithItsHoldingsAndEscClosesIt) {
    RecGrid* g = Record(true);
    ASSERT_TRUE(g);
    // The last message of an earlier test may still be the one recorded.
    const std::string before = LastShownMessage().text;
    // Set inside the action and checked after it, since the card may no longer exist once
    // `Display` has returned.
    bool closed = false;
    ASSERT_TRUE(Display(*g, [&](Notizia& card) {
        EXPECT_EQ(card.Mode(), 2);
        EXPECT_EQ(card.FatherForm(), g);
        EXPECT_EQ(card.Tag(), "NOTIZIA");
        EXPECT_EQ(card.WindowState(), forms::StateMaximized);
        EXPECT_NE(card.PosseBuf.find("SALA A 12"), std::string::npos) << card.PosseBuf;
        EXPECT_NE(card.GestBuffer().find("BIB000123"), std::string::npos) << card.GestBuffer();
        // The loan service runs: its two buttons and the main window's caption.
        ASSERT_TRUE(card.ActionButt.Exists(2));
        // \xE0 is one byte for the accented letter, in the 8-bit code page of the captions.
        EXPECT_EQ(card.ActionButt(1).Caption(), "Disponibilit\xE0 [F4]");
        EXPECT_EQ(card.ActionButt(1).Tag(), "115");
        EXPECT_EQ(card.ActionButt(2).Caption(), "Chiudi [Esc]");
        EXPECT_TRUE(card.ActionButt(1).Visible());
        EXPECT_TRUE(card.PicButts.Visible());
        EXPECT_EQ(card.Caption(), main->Caption());
        EXPECT_GT(card.Picture1.CurrentY(), 60) << "card and holdings drawn";
        EXPECT_FALSE(card.VScroll1.Visible()) << "a short card fits";
        test::SaveScreenshot(card.Window(), "notizia");

        const std::string text = Written(card, scratch.file("card.txt"));
        // `rfind` with position 0 can match only at the start, so a result of 0 means the text
        // begins with this string.
        EXPECT_EQ(text.rfind(Card + "\r\n\r\nMateriale posseduto:\r\n\r\n", 0), 0u) << text;
        EXPECT_NE(text.find("SALA A 12"), std::string::npos) << text;

        Key(card, Qt::Key_Escape);
        closed = !card.IsLoaded();
    }));
    EXPECT_TRUE(closed);
    // The check compares with the text noted at the start, so it holds whatever an earlier test
    // left there.
    EXPECT_EQ(LastShownMessage().text, before) << "nothing to report";
}

TEST_F(NotiziaWindow, WithoutTheLoanServiceTheCardHasNoButtonsAndF4DoesNothing) {
    RecGrid* g = Record(true);
    ASSERT_TRUE(g);
    // Makes the card find no loan service for the length of this test. The hook must be in place
    // before the card opens, because the buttons and the caption depend on it.
    ScopedHook noLoans(NotiziaLoansHook(), [] { return static_cast<Loans*>(nullptr); });
    int beeps = 0;
    ScopedHook beep(BeepHook(), [&] { ++beeps; });
    ASSERT_TRUE(Display(*g, [&](Notizia& card) {
        EXPECT_FALSE(card.ActionButt.Exists(1));
        EXPECT_FALSE(card.PicButts.Visible());
        EXPECT_EQ(card.Caption(), " ");
        // F4 must neither sound nor report. The marker still being the last message shows that
        // nothing was reported.
        Mark();
        Key(card, Qt::Key_F4);
        EXPECT_EQ(beeps, 0);
        EXPECT_EQ(LastShownMessage().text, "-");
        EXPECT_EQ(card.Availability(), "");
        EXPECT_TRUE(card.IsLoaded());
    }));
}

TEST_F(NotiziaWindow, AvailabilityNeedsTheHoldingsBufferAndShowsTheLoanServicesAnswer) {
    // No copy: the loan service has nothing to look at.
    RecGrid* bare = Record(false);
    ASSERT_TRUE(bare);
    int beeps = 0;
    ScopedHook beep(BeepHook(), [&] { ++beeps; });
    ASSERT_TRUE(Display(*bare, [&](Notizia& card) {
        // The holdings buffer is what the availability request works from. Empty, it leads to one
        // beep and an error message, and no answer is stored.
        EXPECT_EQ(card.GestBuffer(), "");
        Key(card, Qt::Key_F4);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(LastShownMessage().text, "INFORMAZIONI SUL POSSEDUTO NON DISPONIBILI");
        // Masked, so that other flags in the same value do not matter.
        EXPECT_EQ(LastShownMessage().flags & mb::Critical, mb::Critical);
        EXPECT_EQ(card.Availability(), "");
    }));
    // The record window without copies is closed before a second one is opened on the same table.
    for (FormRef& f : opened)
        if (f && f->IsLoaded()) f->ForceUnload();
    opened.clear();

    RecGrid* g = Record(true);
    ASSERT_TRUE(g);
    ASSERT_TRUE(Display(*g, [&](Notizia& card) {
        ASSERT_FALSE(card.GestBuffer().empty());
        Key(card, Qt::Key_F4);
        const std::string answer = card.Availability();
        ASSERT_NE(answer, "") << LastShownMessage().text;
        EXPECT_NE(answer.find("Inv. BIB000123"), std::string::npos) << answer;
        // One underlined entry per copy, each sounding when clicked.
        ASSERT_EQ(PosseHitAreas().size(), 1u);
        const HitArea a = PosseHitAreas().front();
        // The counter still holds the beep of the first half.
        beeps = 0;
        // The middle of the area: an area at left 10 and 100 wide is clicked at 60.
        QTest::mouseClick(card.Picture1.Widget(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(a.Left + a.Width / 2, a.Top + a.Height / 2));
        forms::DoEvents();
        EXPECT_EQ(beeps, 1);
        QTest::mouseClick(card.Picture1.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        forms::DoEvents();
        EXPECT_EQ(beeps, 1) << "outside the entries nothing sounds";
        test::SaveScreenshot(card.Window(), "notizia-availability");

        // The answer replaces the holdings text under its heading.
        const std::string text = Written(card, scratch.file("dispo.txt"));
        // The second search starts at the heading, so the entry must stand below it and not
        // somewhere in the card text.
        const std::size_t heading = text.find("Materiale posseduto:");
        ASSERT_NE(heading, std::string::npos) << text;
        EXPECT_NE(text.find("Inv. BIB000123", heading), std::string::npos) << text;
        EXPECT_EQ(text.find("SALA A 12 "), std::string::npos) << text;
        // A new holdings buffer puts the holdings text back.
        card.SetGestBuffer(card.GestBuffer());
        EXPECT_EQ(card.Availability(), "");
    }));
}

TEST_F(NotiziaWindow, ScaricaAppendsOrRewritesTheIsbdFileWithTheCardAndItsSections) {
    RecGrid* g = Record(true);
    ASSERT_TRUE(g);
    const std::string path = scratch.file("schede.sca");
    ASSERT_TRUE(Display(*g, [&](Notizia& card) {
        // These texts fill the sections Contiene, Vedi anche and Legame di, which the file must
        // hold in this order after the holdings.
        card.ChildBuf("Parte prima");
        card.ChildPBuf("");
        card.LinksBuf("Il pendolo di Foucault");
        card.LinkedBuf("Opere complete");
        // A cancelled dialog writes nothing and keeps the setting.
        WriteIni("SETTINGS", "ISBDFILE", vb::Variant(std::string()), DbIni());
        SetNextFileName("");
        card.MnuScarica.Click();
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(ReadIni("SETTINGS", "ISBDFILE", "", DbIni()), "");

        SetNextFileName(path);
        // The file does not exist yet, so the abstract is the only question.
        SetNextAnswer(mb::IdNo); // no abstract
        card.MnuScarica.Click();
        EXPECT_EQ(LastShownMessage().text, "Scarico con Abstract?");
        EXPECT_EQ(ReadIni("SETTINGS", "ISBDFILE", "", DbIni()), path);
        const std::string once = ReadAll(path);
        const std::string sections = "\r\n\r\nContiene:\r\n\r\nParte prima\r\n"
                                     "\r\nVedi anche:\r\n\r\nIl pendolo di Foucault\r\n"
                                     "\r\nLegame di:\r\n\r\nOpere complete\r\n";
        EXPECT_EQ(once.rfind(Card + "\r\n\r\nMateriale posseduto:\r\n\r\n", 0), 0u) << once;
        EXPECT_NE(once.find("SALA A 12"), std::string::npos) << once;
        EXPECT_NE(once.find(sections), std::string::npos) << once;
        // The rule closes the card, after its last section.
        EXPECT_TRUE(once.ends_with("Opere complete\r\n" + Dashes)) << once;

        // No to the question keeps what is there and appends.
        SetNextFileName(path);
        // Now that the file exists, the first answer is for the rewrite question and the second
        // for the abstract.
        SetNextAnswer(mb::IdNo);
        SetNextAnswer(mb::IdNo);
        card.MnuScarica.Click();
        EXPECT_EQ(ReadAll(path), once + once);
        // Yes rewrites it.
        SetNextFileName(path);
        SetNextAnswer(mb::IdYes);
        SetNextAnswer(mb::IdNo);
        card.MnuScarica.Click();
        EXPECT_EQ(ReadAll(path), once);
        EXPECT_TRUE(card.IsLoaded());
    }));
    // Looked at again after the card has closed: one rule means one card, so closing wrote nothing
    // more.
    EXPECT_EQ(Count(ReadAll(path), Dashes), 1u);
}

TEST_F(NotiziaWindow, ModeFourWritesTheCardTextOnly) {
    RecGrid* g = Record(true);
    ASSERT_TRUE(g);
    ASSERT_TRUE(Display(*g, [&](Notizia& card) {
        card.ChildBuf("Parte prima");
        card.ChildPBuf("");
        // In this mode the holdings and the section just added are left out of the file.
        card.SetMode(4);
        EXPECT_EQ(Written(card, scratch.file("mode4.txt")), Card + "\r\n");
        // Back in mode 2 the same card writes both again, so mode 4 only holds them back and does
        // not clear them.
        card.SetMode(2);
        const std::string full = Written(card, scratch.file("mode2.txt"));
        EXPECT_NE(full.find("Contiene:"), std::string::npos) << full;
        EXPECT_NE(full.find("Materiale posseduto:"), std::string::npos) << full;
    }));
}

TEST_F(NotiziaWindow, ATallCardScrollsWithTheKeys) {
    RecGrid* g = Record(true);
    ASSERT_TRUE(g);
    ASSERT_TRUE(Display(*g, [&](Notizia& card) {
        // Each call adds a line and does not replace the one before, which makes the card taller
        // than the window.
        for (int i = 1; i <= 150; ++i)
            card.LinksBuf("Scheda collegata numero " + std::to_string(i));
        // The lines were added after the card was laid out, so the layout is run again to bring up
        // the scroll bar.
        card.Form_Resize();
        ASSERT_TRUE(card.VScroll1.Visible());
        EXPECT_EQ(card.VScroll1.Tag(), "0");
        EXPECT_LT(card.Picture1.Width(), card.ScaleWidth()) << "drawn again beside the bar";
        EXPECT_GT(card.Picture1.Height(), card.ScaleHeight());
        EXPECT_EQ(card.VScroll1.Value(), 0);
        Key(card, Qt::Key_PageDown);
        // The bar starts at 0, so one page down gives `LargeChange`, or `Max` if that is smaller:
        // with 500 and 300 it stops at 300.
        EXPECT_EQ(card.VScroll1.Value(),
                  std::min(card.VScroll1.LargeChange(), card.VScroll1.Max()));
        // The picture moves up by exactly the bar's value.
        EXPECT_EQ(card.Picture1.Top(), -card.VScroll1.Value());
        Key(card, Qt::Key_Up);
        EXPECT_EQ(card.VScroll1.Value(),
                  std::max(0, std::min(card.VScroll1.LargeChange(), card.VScroll1.Max()) -
                                  card.VScroll1.SmallChange()));
        // After the step up the value is no more than one page, so the first key already reaches 0
        // and the second must not go below it.
        Key(card, Qt::Key_PageUp);
        Key(card, Qt::Key_PageUp);
        EXPECT_EQ(card.VScroll1.Value(), 0) << "bounded by Min";
    }));
}

} // namespace
} // namespace kora::lists
