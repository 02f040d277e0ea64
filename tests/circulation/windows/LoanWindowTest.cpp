// The loans desk window driven by keys through the event loop on a copy of
// the demo catalogue.
#include "catalogue/windows/QList.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/LoanTestSupport.h"
#include "circulation/engine/RequestSlips.h"
#include "circulation/windows/GenericDisp.h"
#include "circulation/windows/Loan.h"
#include "common/ErrorNumbers.h"
#include "common/StringUtilities.h"
#include "data/definition/DbOptions.h"
#include "platform/forms/Application.h"
#include "platform/vb/Strings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kora::test {
namespace {

namespace fs = std::filesystem;

// Keeps every message; with a pause each answer takes a while and lets
// the event loop run meanwhile, as a message box would.
class SlowDialogs : public DefaultDialogBackend {
public:
    // The text is stored and the callback run before the pause, so the callback sees the desk as
    // it was when the message came up, not as later events left it.
    int ShowMessage(const std::string& text, int flags,
                    const std::optional<std::string>& title) override {
        shown.push_back(text);
        if (onMessage) onMessage(text);
        // This wait runs the event loop, so keys and timers can reach the desk while its call for
        // the message has not yet returned.
        if (pauseMs > 0) QTest::qWait(pauseMs);
        return DefaultDialogBackend::ShowMessage(text, flags, title);
    }
    std::vector<std::string> shown;
    std::function<void(const std::string&)> onMessage;
    // Milliseconds added to each answer; zero answers at once without running the event loop here.
    int pauseMs = 0;
};

// A test calls Open once the database is set up and then drives the window through the focused
// widget. Tests with a table of cases call TearDown and SetUp themselves to give each case a fresh
// start.
class LoanWindowTest : public DemoDatabase {
protected:
    void SetUp() override {
        DemoDatabase::SetUp();
        DialogBackendHook().Install(ServiceOf<DialogBackend>(m_dialogs));
    }
    void TearDown() override {
        // The desk is unloaded before it is destroyed, and pending events run while the dialogs
        // and the database are still in place. The check covers a TearDown with no desk opened, as
        // in the first round of a table of cases.
        if (m_window) m_window->ForceUnload();
        m_window.reset();
        QApplication::processEvents();
        DialogBackendHook().Reset();
        DemoDatabase::TearDown();
    }
    // The option is set before the window is shown and the desk started. Activating the window
    // lets its boxes take the keyboard focus, on which Type and Press depend. The reference
    // returned is good until TearDown or until a test replaces m_window.
    Loan& Open(const std::string& option) {
        Loans& loans = MainService();
        loans.OpenDatabase();
        // The demo's inventories have nine characters, its field twelve.
        DbOptions().InventoryLen = 9;
        m_window = std::make_unique<Loan>(loans);
        m_window->LoanOption = option;
        m_window->Show();
        forms::ActivateWindow(m_window->Window());
        QApplication::processEvents();
        m_window->StartDesk();
        QApplication::processEvents();
        return *m_window;
    }
    QWidget* Focus() {
        QWidget* w = QApplication::focusWidget();
        return w ? w : m_window->Window();
    }
    // Sends the keys without running the event loop afterwards. A caller that relies on the card
    // confirming itself must process events next; Press does so by itself.
    void Type(const std::string& text) { QTest::keyClicks(Focus(), QString::fromStdString(text)); }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Focus(), key, mods);
        QApplication::processEvents();
    }
    // The result of saving is not checked, so a picture that could not be written does not fail
    // the test.
    void Screenshot(const std::string& name) {
        const fs::path folder = fs::path(KORA_BINARY_DIR) / "screenshots";
        fs::create_directories(folder);
        m_window->Window()->grab().save(QString::fromStdString((folder / name).string()));
    }
    // The condition goes into the SQL as it stands, so "TRUE" counts the whole movement table.
    // COUNT(*) gives one row even for an empty table, hence no test for the end of the recordset.
    long Count(const std::string& where) {
        dao::RecordsetPtr rs = LoanDb()->WorkDb()->OpenRecordset(
            "SELECT COUNT(*) FROM Q_MOVIM WHERE " + where, dao::dbOpenSnapshot);
        const long n = rs->Fields(0)->Value().ToLong();
        rs->Close();
        return n;
    }

    // Declared before the window and so destroyed after it. It outlives a TearDown and SetUp made
    // inside a test, so messages of earlier cases stay until they are cleared.
    SlowDialogs m_dialogs;
    std::unique_ptr<Loan> m_window;
};

TEST_F(LoanWindowTest, ALoanFromCardScanToRegisteredMovementThroughKeys) {
    Loan& w = Open("LOAN2");
    EXPECT_EQ(w.Caption(), "CONSEGNA DIRETTA");
    ASSERT_NE(w.BoxOf("CARD"), nullptr);
    Screenshot("desk-01-card.png");
    // The card scan confirms itself at its full length.
    Type("00000001");
    QApplication::processEvents();
    ASSERT_NE(w.BoxOf("INV0"), nullptr);
    // The message area names the patron found for the card, which shows that the card was looked
    // up and not merely accepted for its length.
    EXPECT_NE(w.TextMsg.Text().find("UTENTE: 00000001 - ROSSI MARIA"), std::string::npos)
        << w.TextMsg.Text();
    Screenshot("desk-02-item.png");
    // The desk completes the number to nine characters: 1 is registered as INV000001, the value
    // counted after F4.
    Type("1");
    Press(Qt::Key_Return);
    ASSERT_NE(w.BoxOf("TIT"), nullptr) << (m_dialogs.shown.empty() ? "" : m_dialogs.shown.back());
    EXPECT_EQ(w.ActionButt(1).Caption(), "Prestito [F4]");
    EXPECT_TRUE(w.ActionButt(1).Visible());
    // A provisional copy handed over now: the cursor waits in the last box.
    ASSERT_NE(w.BoxOf("NOTE"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w.BoxOf("NOTE")->Widget());
    w.BoxOf("TIT")->SetFocus();
    Type("Il nome della rosa");
    Screenshot("desk-03-slip.png");
    // The patron's loans so far, in the information menu.
    EXPECT_TRUE(w.MnuUteTotPre.Visible());
    // rfind with position 0 matches only at the start, so the caption must begin with these words
    // while the figure after them is left open.
    EXPECT_EQ(w.MnuUteTotPre.Caption().rfind("Prestiti utente: ", 0), 0u)
        << w.MnuUteTotPre.Caption();
    EXPECT_FALSE(w.MnuTotPre.Visible());
    Press(Qt::Key_F4);
    EXPECT_EQ(Count("M_FLAG='4' AND M_CODICE='00000001' AND M_NINVENT='INV000001'"), 1);
    // After the loan, the loans of the request.
    EXPECT_TRUE(w.MnuTotPre.Visible());
    EXPECT_EQ(w.MnuTotPre.Caption().rfind("Prestiti: ", 0), 0u) << w.MnuTotPre.Caption();
    EXPECT_FALSE(w.MnuUteTotPre.Visible());
    // Ready for the same patron's next item.
    ASSERT_NE(w.BoxOf("CARD"), nullptr);
    EXPECT_EQ(w.BoxOf("CARD")->Text(), "00000001");
    Screenshot("desk-04-done.png");
    // The card shown offers itself whole: the next patron's card read
    // replaces it and the desk goes on with that patron.
    QLineEdit* card = w.BoxOf("CARD")->LineEdit();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), card);
    // With the whole text selected, the first digit typed replaces the old card. Were it not
    // selected, the new digits would be added to the eight already there.
    EXPECT_EQ(card->selectedText().toStdString(), "00000001");
    Type("00000002");
    QApplication::processEvents();
    EXPECT_EQ(w.Desk().Vars().XCOD, "00000002");
    EXPECT_NE(w.BoxOf("INV0"), nullptr);
    // Esc back to the first step, where it closes the desk.
    for (int i = 0; i < 3 && !w.Desk().Closed(); ++i) {
        Press(Qt::Key_Escape);
        QApplication::processEvents();
    }
    EXPECT_TRUE(w.Desk().Closed());
}

TEST_F(LoanWindowTest, ScansArrivingWhileTheDeskAnswersAreHandledInOrder) {
    Loan& w = Open("LOAN3");
    ASSERT_NE(w.BoxOf("INV0"), nullptr);
    // Each answer takes longer than the scans come; the answer names the
    // inventory the desk was handling.
    std::vector<std::string> answered;
    // Scans start 10 ms apart and each answer takes at least 25 ms. The twentieth scan is due at
    // 190 ms, while twenty answers need 500 ms or more, so keys must pile up.
    m_dialogs.pauseMs = 25;
    std::size_t mostWaiting = 0;
    m_dialogs.onMessage = [&](const std::string&) {
        // Recording the inventory at the moment of its message shows both the order and whether a
        // later scan overwrote the number being handled.
        answered.push_back(w.Desk().Vars().XINV);
        mostWaiting = std::max(mostWaiting, w.PendingKeys());
    };
    const int scans = 20;
    for (int i = 0; i < scans; ++i) {
        const std::string number = std::to_string(9001 + i);
        // The number is captured by value because the timer fires after this loop pass has ended.
        // The other locals are captured by reference and outlive the timers, since the test waits
        // for the answers below.
        QTimer::singleShot(i * 10, [&, number] {
            auto post = [&](QEvent::Type type, int key, const QString& text) {
                // Posted rather than sent, so the keys go through the queue as real ones do; the
                // queue takes ownership of the event. One scan makes ten events: press and release
                // for four digits and for Return.
                QCoreApplication::postEvent(Focus(),
                                            new QKeyEvent(type, key, Qt::NoModifier, text));
            };
            for (char c : number) {
                const QString text = QString(QChar(c));
                post(QEvent::KeyPress, Qt::Key_0 + (c - '0'), text);
                post(QEvent::KeyRelease, Qt::Key_0 + (c - '0'), text);
            }
            post(QEvent::KeyPress, Qt::Key_Return, QString("\r"));
            post(QEvent::KeyRelease, Qt::Key_Return, QString("\r"));
        });
    }
    QElapsedTimer clock;
    clock.start();
    // Stops at the expected number of answers or after 20 seconds, so a lost scan fails the size
    // check rather than hanging the run.
    while (static_cast<int>(answered.size()) < scans && clock.elapsed() < 20000)
        QTest::qWait(20);
    // Leaves time for a surplus answer to appear, which the size check would then catch.
    QTest::qWait(100);
    ASSERT_EQ(answered.size(), static_cast<std::size_t>(scans));
    for (int i = 0; i < scans; ++i)
        EXPECT_EQ(answered[static_cast<std::size_t>(i)], "INV00" + std::to_string(9001 + i));
    EXPECT_EQ(w.PendingKeys(), 0u);
    // The scans did come while the desk was answering.
    EXPECT_GT(mostWaiting, 5u);
    for (const std::string& text : m_dialogs.shown)
        EXPECT_EQ(text, "NESSUN MOVIMENTO");
}

TEST_F(LoanWindowTest, BadInputGetsItsMessageAndTheDeskWaitsAtTheRightStepWritingNothing) {
    struct Case {
        const char* what;
        const char* card;
        // The value with a control character is written as two adjoining literals, because a
        // hexadecimal escape would otherwise take the digits after it as part of itself.
        const char* inventory; // put into the top box, then Enter; "" none
        bool lend;             // F4 on the slip
        const char* message;
        const char* box; // the first box of the panel the desk then waits on (the slip: its date)
    } cases[] = {
        {"tessera sconosciuta", "99999999", "", false, "LA TESSERA 99999999 NON ESISTE IN ARCHIVIO",
         "CARD"},
        {"tessera smarrita", "00000003", "", false, "LA TESSERA 00000003 RISULTA SMARRITA", "CARD"},
        // A suspended patron is told at once, may still read, and is lent nothing.
        {"utente sospeso", "00000002", "1", true, "TESSERA 00000002 SOSPESA DAL PRESTITO FINO AL",
         "DATA"},
        {"inventario con caratteri di controllo", "00000001",
         "INV\x01"
         "00001",
         false, "INVENTARIO INCOMPLETO O ERRATO", "INV0"},
        {"inventario fuori maschera", "00000001", "XYZ000001", false,
         "INVENTARIO INCOMPLETO O ERRATO", "CARD"},
    };
    // The TearDown at the top of the first pass undoes the fixture's own SetUp. Clearing the
    // messages matters because the dialog object is shared by the cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        m_dialogs.shown.clear();
        Loan& w = Open("LOAN2");
        // The suspension is written after Open, which opens the loan database, and before the card
        // is typed, so that the desk already finds it when it reads the patron.
        if (std::string(c.what) == "utente sospeso")
            LoanDb()->WorkDb()->Execute("UPDATE Q_UTENTI SET U_GIOSOSP = 30, U_DATSOSP = Now() "
                                        "WHERE U_CODICE = '00000002'");
        Type(c.card);
        QApplication::processEvents();
        if (*c.inventory) {
            ASSERT_NE(w.BoxOf("INV0"), nullptr);
            w.BoxOf("INV0")->SetFocus();
            // The text is set whole instead of typed, so the control character arrives in the box
            // as it is; Enter then confirms it.
            w.BoxOf("INV0")->SetText(c.inventory);
            Press(Qt::Key_Return);
        }
        if (c.lend) {
            ASSERT_NE(w.BoxOf("TIT"), nullptr);
            Press(Qt::Key_F4);
        }
        QApplication::processEvents();
        std::string all;
        for (auto& t : m_dialogs.shown)
            all += t + " | ";
        // The messages of the case are joined and put in upper case, so the table holds upper-case
        // fragments and a match in one of several messages is enough.
        EXPECT_NE(vb::UCase(all).find(c.message), std::string::npos) << all;
        ASSERT_FALSE(w.BoxRoles().empty());
        // The two bad inventories end on different panels: the one with a control character stays
        // at INV0, while XYZ000001 goes back to CARD.
        EXPECT_EQ(w.BoxRoles().front(), c.box) << all;
        EXPECT_FALSE(w.Desk().Closed());
        // The database is fresh for each case, so a count of zero covers the refused F4 of the
        // suspended patron as well as the inputs stopped earlier.
        EXPECT_EQ(Count("TRUE"), 0) << all;
    }
}

TEST_F(LoanWindowTest, UpAndDownMoveBetweenThePanelsBoxesAndStayInside) {
    Loan& w = Open("LOAN2");
    Type("00000001");
    QApplication::processEvents();
    ASSERT_EQ(w.BoxRoles(), (std::vector<std::string>{"INV0", "INV1", "SHELF"}));
    ASSERT_EQ(QApplication::focusWidget(), w.BoxOf("INV0")->Widget());
    // Each step starts where the one before it ended. Up on the first box stays on INV0, two Downs
    // reach SHELF, a third stays there, and Up returns to INV1.
    struct Step {
        Qt::Key key;
        const char* box;
    } steps[] = {{Qt::Key_Up, "INV0"},
                 {Qt::Key_Down, "INV1"},
                 {Qt::Key_Down, "SHELF"},
                 {Qt::Key_Down, "SHELF"},
                 {Qt::Key_Up, "INV1"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.box);
        Press(s.key);
        EXPECT_EQ(QApplication::focusWidget(), w.BoxOf(s.box)->Widget());
    }
    // Nothing was confirmed on the way.
    EXPECT_EQ(w.BoxRoles().front(), "INV0");
}

TEST_F(LoanWindowTest, TheSlipIsPrintedFromItsMenuAndAFailedPrintMayBeTriedAgain) {
    struct Case {
        int answer; // to "Vuoi riprovare?" after the printer failed once
        std::size_t printed;
    } cases[] = {{mb::IdYes, 1}, {mb::IdNo, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TearDown();
        SetUp();
        Loan& w = Open("LOAN2");
        EXPECT_FALSE(w.MnuUser.Visible());
        Type("00000001");
        QApplication::processEvents();
        EXPECT_TRUE(w.MnuUser.Visible());
        EXPECT_FALSE(w.MnuPrintSche.Visible());
        Type("1");
        Press(Qt::Key_Return);
        ASSERT_NE(w.BoxOf("TIT"), nullptr);
        EXPECT_TRUE(w.MnuPrintSche.Visible());
        EXPECT_TRUE(w.MnuBook.Visible());
        // The template is written before printing, and the temporary stream closes at the end of
        // the statement, so the file is complete when it is read. The two marks are replaced by
        // the title and the card, giving "Guida alla biblioteca 00000001".
        std::ofstream(LoanParms().FSCHEDA, std::ios::binary) << "$$TI$ $$UC$";
        std::vector<std::string> printed;
        int failures = 1;
        ScopedHook slip(SlipPrinterHook(), [&](const std::string& text, const std::string&) {
            // The first call finds 1, raises the error and leaves 0; a second call finds 0 and
            // prints. Yes therefore ends with one printed text, and No, which makes no second
            // call, with none.
            if (failures-- > 0) vb::Raise(ErrPrinting, "PrintExecute", "Stampante non pronta");
            printed.push_back(text);
        });
        // Set before the menu is clicked, because the question about trying again comes up inside
        // that click.
        SetNextAnswer(c.answer);
        w.MnuPrintSche.OnClick();
        QApplication::processEvents();
        EXPECT_EQ(printed.size(), c.printed);
        if (!printed.empty()) {
            EXPECT_EQ(printed[0], "Guida alla biblioteca 00000001");
        }
        // Printing wrote no movement, and the slip is still there.
        EXPECT_EQ(Count("TRUE"), 0);
        EXPECT_NE(w.BoxOf("TIT"), nullptr);
    }
}

TEST_F(LoanWindowTest, ThePatronListOpensANewPatronsRecordWindowWhoseCancelBringsTheListBack) {
    Loan& w = Open("LOAN2");
    ASSERT_NE(w.BoxOf("NAME"), nullptr);
    w.BoxOf("NAME")->SetFocus();
    Type("Neri");
    // Values are copied out while the list is open, since the checks run after it has closed. One
    // record is for the list opened by Enter, the other for the list that comes back after the
    // cancel.
    struct Seen {
        std::string form, tag, row, newCaption;
        int mode = 0;
        bool showVisible = false;
    } first, again;
    // The form's name is stored before the cast, so if some other window opens, the check on it
    // reports which one.
    auto look = [](forms::Form& f, Seen& seen) {
        seen.form = f.Name();
        auto* list = dynamic_cast<lists::QList*>(&f);
        if (!list) return;
        seen.mode = list->Mode();
        seen.tag = list->Tag();
        // A negative index means that no row is selected; the row then stays empty and the search
        // for the name fails.
        const int row = list->List1.ListIndex();
        seen.row = row >= 0 ? list->List1.List(row) : std::string();
        seen.newCaption = list->CmdNew.Caption();
        seen.showVisible = list->CmdShow.Visible();
    };
    // Both actions are queued before Enter and are used in turn: this one presses the button for a
    // new patron, the next closes the list with Esc when it returns.
    forms::QueueModalAction([&](forms::Form& f) {
        look(f, first);
        if (auto* list = dynamic_cast<lists::QList*>(&f)) {
            Screenshot("desk-05-patrons.png");
            QTest::mouseClick(list->CmdNew.Widget(), Qt::LeftButton);
        }
    });
    forms::QueueModalAction([&](forms::Form& f) {
        look(f, again);
        if (auto* list = dynamic_cast<lists::QList*>(&f)) {
            int esc = 27;
            list->Form_KeyDown(esc, 0);
            esc = 27;
            list->Form_KeyUp(esc, 0);
        }
    });
    Press(Qt::Key_Return);
    EXPECT_EQ(first.form, "QList");
    EXPECT_EQ(first.mode, 9);
    EXPECT_EQ(first.tag, "SHOWUSERS");
    EXPECT_EQ(first.newCaption, "&Nuovo");
    EXPECT_TRUE(first.showVisible);
    EXPECT_NE(first.row.find("Neri Paolo"), std::string::npos) << first.row;
    // "&Nuovo": the patron's record window, a new record carrying the name.
    auto* grid = dynamic_cast<editor::RecGrid*>(w.ListRecordWindow());
    ASSERT_NE(grid, nullptr) << (m_dialogs.shown.empty() ? "" : m_dialogs.shown.back());
    EXPECT_TRUE(grid->mbAddNewFlag);
    EXPECT_EQ(grid->InsertValue, "Neri");
    EXPECT_EQ(grid->TableField, "U_NOME");
    EXPECT_EQ(grid->FatherForm(), &w);
    // The list's window still exists behind the record window, which is what allows it to come
    // back after the cancel.
    EXPECT_NE(w.ListWindow(), nullptr);
    // Abandoned: the list again, then closed; the desk back on its panel.
    SetNextAnswer(mb::IdYes);
    // The key goes to the grid's edit box when that is showing, otherwise to the window, so that
    // it reaches whichever is in use. The answer set just before is for the question about
    // abandoning the record.
    QTest::keyClick(grid->Text1.Visible() ? grid->Text1.Widget() : grid->Window(), Qt::Key_Escape);
    QTest::qWait(50);
    QApplication::processEvents();
    EXPECT_EQ(again.form, "QList");
    EXPECT_NE(again.row.find("Neri Paolo"), std::string::npos) << again.row;
    EXPECT_EQ(w.ListWindow(), nullptr);
    EXPECT_EQ(w.ListRecordWindow(), nullptr);
    ASSERT_FALSE(w.BoxRoles().empty());
    EXPECT_EQ(w.BoxRoles().front(), "CARD");
    // Closing the list without a choice must leave no patron on the desk, although a row for the
    // typed name was selected.
    EXPECT_EQ(w.Desk().Vars().XCOD, "");
    EXPECT_FALSE(w.Desk().Closed());
    // The record window held the desk's layout only while it hid itself.
    EXPECT_FALSE(w.NoResize());
}

TEST_F(LoanWindowTest, TheSlipOffersItsNatureLocksWhatIsFixedAndScrollsWhenTall) {
    Loan& w = Open("LOAN2");
    // A small desk: the slip is taller than its work area.
    w.Move(0, 0, 9000, 4200);
    QApplication::processEvents();
    Type("00000001");
    QApplication::processEvents();
    Type("1");
    Press(Qt::Key_Return);
    ASSERT_NE(w.BoxOf("TIT"), nullptr);
    for (const char* fixed : {"DATA", "COLL", "INV", "STATO"}) {
        SCOPED_TRACE(fixed);
        ASSERT_NE(w.BoxOf(fixed), nullptr);
        EXPECT_TRUE(w.BoxOf(fixed)->Locked());
        EXPECT_NE(QApplication::focusWidget(), w.BoxOf(fixed)->Widget());
    }
    EXPECT_EQ(w.BoxOf("INV")->Text(), "INV000001");
    ASSERT_TRUE(w.ScrollScheda.Visible());
    // Ctrl+Page Down and Up page the slip.
    {
        const int before = w.ScrollScheda.Value();
        Press(Qt::Key_PageDown, Qt::ControlModifier);
        const int down = w.ScrollScheda.Value();
        // A page moves the bar by LargeChange but never past its end. From 0 with a page of 200
        // and an end of 150 the value becomes 150, and Page Up then stops at the lower end in the
        // same way.
        EXPECT_EQ(down, std::min(w.ScrollScheda.Max(), before + w.ScrollScheda.LargeChange()));
        EXPECT_GT(down, before);
        Press(Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(w.ScrollScheda.Value(),
                  std::max(w.ScrollScheda.Min(), down - w.ScrollScheda.LargeChange()));
    }
    forms::TextBox& last = *w.BoxOf("NOTE");
    // The box with the focus was brought into view; the bar moves the rows.
    const double top = last.Top() + w.ScrollScheda.Value();
    w.ScrollScheda.SetValue(w.ScrollScheda.Max());
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(last.Top(), top - w.ScrollScheda.Max());
    EXPECT_LE(last.Top() + last.Height(), w.MainPicture.ScaleHeight() + 6) << "the last row shows";
    EXPECT_LE(w.ScrollScheda.SmallChange(), 24 + 6) << "a step is at most one row";
    Screenshot("banco-prestiti-scheda-scorre.png");

    // The copy is not in the catalogue: it may be told a serial.
    ASSERT_TRUE(w.OptNat(0).Visible());
    EXPECT_TRUE(w.OptNat(0).Value());
    ASSERT_TRUE(w.OptNat(1).Enabled());
    w.OptNat(1).SetValue(true);
    QApplication::processEvents();
    // Choosing the second option changes the desk's own state as well as the rows: an issue row
    // appears and the author row goes.
    EXPECT_EQ(w.Desk().Vars().Nat, "S");
    ASSERT_NE(w.BoxOf("ISSUE0"), nullptr);
    EXPECT_EQ(w.BoxOf("AUT"), nullptr) << "a serial has no author row";
    // Yearly (what the service answers for no periodicity): the year typed.
    EXPECT_FALSE(w.BoxOf("ISSUE0")->Locked());
    EXPECT_FALSE(w.CmdSerial(0).Visible());
    // A monthly one, or one whose periodicity the slip was given empty: the
    // issue picked with the row's button, with its note.
    for (const char* period : {"", "M"}) {
        SCOPED_TRACE(period);
        w.Desk().Vars().Period = period;
        // The slip is already on the second option, so it is switched to the first and back to
        // have the rows laid out again with the new period.
        w.OptNat(0).SetValue(true);
        QApplication::processEvents();
        w.OptNat(1).SetValue(true);
        QApplication::processEvents();
        ASSERT_NE(w.BoxOf("ISSUE0"), nullptr);
        EXPECT_TRUE(w.BoxOf("ISSUE0")->Locked());
        // Checked first, because the lines below ask for button 0, which needs at least one button
        // to be there.
        ASSERT_GT(w.CmdSerial.Count(), 0);
        EXPECT_TRUE(w.CmdSerial(0).Visible());
        EXPECT_EQ(w.CmdSerial(0).Caption(), "NUMERO");
    }
    ASSERT_NE(w.BoxOf("ISSUENOTE0"), nullptr);
    // The text set in the box must reach the desk's variables at once, with no key to confirm it,
    // and the window must read back the same note.
    w.BoxOf("ISSUENOTE0")->SetText("Vol. 3");
    EXPECT_EQ(w.Desk().Vars().NOTESER(0), "Vol. 3");
    EXPECT_EQ(w.IssueNote(0), "Vol. 3");
    EXPECT_TRUE(w.OptNat(1).Value());
    Screenshot("banco-prestiti-scheda-periodico.png");
    EXPECT_EQ(Count("TRUE"), 0);
}

TEST_F(LoanWindowTest, TheStationsMenusShowOnlyAtTheProgramsOwnDesk) {
    Open("LOAN2");
    // The pointers are gathered anew on each call from the current m_window. A list kept from the
    // first desk would point into a destroyed window after the second one is made.
    auto menus = [&] {
        return std::vector<forms::Menu*>{&m_window->MnuConfig,  &m_window->MnuInfo,
                                         &m_window->M_PrintCfg, &m_window->MnuActiveDb,
                                         &m_window->M_Login,    &m_window->M_Lock};
    };
    for (forms::Menu* m : menus())
        EXPECT_TRUE(m->Visible()) << m->Caption();
    EXPECT_EQ(m_window->MnuConfig.Caption(), "&Configura");
    EXPECT_EQ(m_window->MnuInfo.Caption(), "&Informazioni");
    m_dialogs.shown.clear();
    m_window->MnuActiveDb.Click();
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back(), "Nessun database attivo");
    // An outside program's desk has none of them.
    m_window->ForceUnload();
    // The host mode is changed after the first desk is unloaded and before the second is built and
    // shown, so the new desk starts under it. Open is not used, as the loan database is already
    // open.
    LoanHostMode() = HostOutside;
    m_window = std::make_unique<Loan>(*m_loans);
    m_window->LoanOption = "LOAN8";
    m_window->Show();
    QApplication::processEvents();
    m_window->StartDesk();
    QApplication::processEvents();
    for (forms::Menu* m : menus())
        EXPECT_FALSE(m->Visible()) << m->Caption();
}

TEST_F(LoanWindowTest, TheMessageAreaGrowsWithItsRowsHeadlinesFirst) {
    Loan& w = Open("LOAN2");
    const double before = w.TextMsg.Height();
    ASSERT_FALSE(w.MessageLayout().Rows.empty());
    Type("00000001");
    QApplication::processEvents();
    const desk::MessageAreaLayout& area = w.MessageLayout();
    ASSERT_GE(area.Rows.size(), 2u);
    EXPECT_TRUE(area.Rows.front().Headline);
    EXPECT_EQ(area.Rows[1].Caption, "UTENTE");
    EXPECT_GT(w.TextMsg.Height(), before);
    // The work area starts where the message area ends.
    EXPECT_DOUBLE_EQ(w.MainPicture.Top(), w.TextMsg.Height());
    const std::string text = w.TextMsg.Text();
    EXPECT_EQ(text.find("CONSEGNA"), 0u) << text;
}

TEST_F(LoanWindowTest, ThePatronCardStandsBesideTheDeskAndGoesWithIt) {
    Loan& w = Open("LOAN2");
    Type("00000001");
    QApplication::processEvents();
    w.Desk().ShowUser("00000001");
    QApplication::processEvents();
    ASSERT_NE(w.UserDisp(), nullptr);
    // The reference serves the comparison of addresses further down, which proves that the same
    // card window is used again. It must not be touched after the desk is unloaded.
    GenericDisp& card = *w.UserDisp();
    EXPECT_TRUE(card.Visible());
    EXPECT_TRUE(card.DeskCard);
    EXPECT_EQ(card.Left(), 0);
    EXPECT_EQ(card.Top(), 0);
    EXPECT_EQ(card.Picture1.BackColor(), 0xC0C0C0);
    EXPECT_TRUE(w.Window()->isEnabled()) << "the desk goes on";
    // A list over the desk minimised takes the card off the screen, and back.
    w.LinkLabel("HIDEUSER");
    // The card is moved far off to the left rather than unloaded, so SHOWUSER can put the same
    // window back at 0.
    EXPECT_EQ(card.Left(), -32000);
    w.LinkLabel("SHOWUSER");
    EXPECT_EQ(card.Left(), 0);
    // The same patron again only brings it back.
    w.Desk().ShowUser("00000001");
    EXPECT_EQ(w.UserDisp(), &card);
    Screenshot("banco-prestiti-scheda-utente.png");
    card.Window()->grab().save(QString::fromStdString(
        (fs::path(KORA_BINARY_DIR) / "screenshots" / "banco-prestiti-scheda-utente-finestra.png")
            .string()));
    w.ForceUnload();
    QApplication::processEvents();
    // Unloading the desk has to give up its card too, and events are processed first so that the
    // closing is finished.
    EXPECT_EQ(w.UserDisp(), nullptr);
}

TEST_F(LoanWindowTest, AtTheSiteThatSearchesByNameTheSurnameBoxTakesTheKeys) {
    struct Case {
        const char* site;
        const char* box;
    } cases[] = {{"PRIMENZO", "NAME"}, {"DEMO", "CARD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        TearDown();
        SetUp();
        Loan& w = Open("LOAN2");
        DbOptions().Person = c.site;
        // Open has already started the desk with the former setting, so the desk is started again
        // to choose the box that takes the focus for this site.
        w.Desk().Start();
        QApplication::processEvents();
        ASSERT_NE(w.BoxOf(c.box), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), w.BoxOf(c.box)->Widget());
    }
}

} // namespace
} // namespace kora::test
