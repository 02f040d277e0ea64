// The generic record list of the existence check on the offscreen platform:
// shown modally by the record window's check and by hand, answering through
// the dialog result code.
#include "catalogue/windows/QList.h"
#include "ListCatalogue.h"
#include "ListTestSupport.h"
#include "catalogue/windows/FrmVerify.h"
#include "catalogue/windows/ListWindows.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/LoanState.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindow.h"
#include "common/windows/OptionWindows.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "support/ListWindowHooks.h"
#include "support/RecordWindowDriver.h"
#include "support/ScratchDir.h"

#include <QTest>
#include <gtest/gtest.h>

namespace kora::lists {
namespace {

// The order here is the insertion order, not the alphabetical one: Moravia, Montale and Ginzburg
// come last. The tests lean on the sorted neighbours, so in name order Morante must be followed
// directly by Moravia, and the first names not below "Manz" and "Calv" must be Manzoni and
// Calvino. The names go into quoted SQL text as they are, so they must hold no apostrophe.
const char* const Authors[] = {"Calvino, Italo",      "Eco, Umberto",     "Fenoglio, Beppe",
                               "Manzoni, Alessandro", "Morante, Elsa",    "Pavese, Cesare",
                               "Sciascia, Leonardo",  "Svevo, Italo",     "Verga, Giovanni",
                               "Moravia, Alberto",    "Montale, Eugenio", "Ginzburg, Natalia"};

// The scratch catalogue is built once for the suite and shared through the static path, while each
// test gets its own database object, sets and windows. QListDesk inherits the suite hooks too, so
// its suite builds a catalogue of its own.
class QListCheck : public ::testing::Test {
protected:
    // The rows are written over a plain SQLite handle, before any test opens the same path through
    // DbObj.
    static void SetUpTestSuite() {
        s_folder = new kora::test::ScratchDir();
        s_path = test::MakeCatalogue(s_folder->path() / "cat",
                                     std::string(KORA_SOURCE_DIR) + "/examples");
        sqlite3* raw = nullptr;
        sqlite3_open(s_path.c_str(), &raw);
        // The registration is made on this handle and must come before the inserts run on it: what
        // SQLite registers this way belongs to a connection, not to the database file.
        dao::sql::RegisterJet(raw);
        // Numbers run from 1 in array order, so Calvino gets 1 and Ginzburg 12, although Ginzburg
        // sorts fourth by name.
        long unk = 1;
        for (const char* name : Authors)
            test::Exec(raw, ("INSERT INTO AUTORI(UNK, NOME) VALUES(" + std::to_string(unk++) +
                             ", '" + name + "')")
                                .c_str());
        sqlite3_close(raw);
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    // Answers and errors live outside the fixture, so they are cleared before the database opens.
    // The registered lambda reads db at each call and captures this, which is why TearDown has to
    // unregister it before the fixture goes away.
    void SetUp() override {
        ClearNextAnswers();
        ErrClear(true);
        db = std::make_unique<DbObj>();
        db->OpenDatabase(s_path);
        RegisterListWindows([this] { return db.get(); });
    }
    // The order matters: the windows' access to db is withdrawn first, the sets are closed while
    // the database is still there, and the record window, which holds a raw pointer to db, is
    // unloaded before db is destroyed.
    void TearDown() override {
        kora::test::UnregisterListWindows();
        for (std::string& set : sets)
            db->CloseRecordset(set);
        // Only the record window's test fills owner. An assertion that ends that test early can
        // leave the window loaded, so it is forced out here.
        if (owner && owner->IsLoaded()) owner->ForceUnload();
        owner.reset();
        db->ShutDown();
        db.reset();
        ClearNextAnswers();
        // The dialog result is shared by all the windows, so a code left unread would otherwise
        // reach the next test.
        SetDialogResult(0);
        ErrClear(true);
    }
    // The authors' table as the check opens it, sought on text.
    std::string CandidateSet(const std::string& table, const std::string& seek) {
        // The set's name is kept in sets so that TearDown closes it; neither the test nor the list
        // has to.
        std::string set = db->OpenRecordset("QTEST", table, 1, "-1", true);
        sets.push_back(set);
        // The seek stops on the first name not below the key: "Mor" lands on Morante, Elsa, since
        // Montale sorts before it and Moravia after. An empty key skips the seek and leaves the
        // set where opening put it.
        if (!seek.empty()) db->RsSeek(set, {seek}, ">=");
        return set;
    }
    // The set must already be open, because its order is read from the database here. The list
    // gets a raw database pointer, so it has to be released before TearDown destroys db; the tests
    // keep it in a local variable.
    std::shared_ptr<QList> MakeList(const std::string& set, const std::string& table, int mode) {
        auto list = std::make_shared<QList>(db.get());
        list->SetMode(mode);
        list->MySet = set;
        list->Origine = table;
        list->SetName = table;
        list->tipo = 1;
        list->Indice = db->Order(set);
        return list;
    }
    // With no row selected this gives an empty string, so a later search for a name in it fails as
    // a plain expectation instead of reading row -1.
    static std::string CurrentRow(QList& list) {
        const int row = list.List1.ListIndex();
        return row >= 0 ? list.List1.List(row) : std::string();
    }
    // A key click is a press and a release together, which the list needs to see as a pair. The
    // events it queues are then run before the caller looks at the result.
    static void Press(QList& list, Qt::Key key) {
        QTest::keyClick(list.List1.Widget(), key);
        forms::DoEvents();
    }
    // Reads the record the set stands on now, so after a list has closed it shows where the list
    // left the shared set.
    std::string Name(const std::string& set) { return vb::CStr(db->FieldValue(set, "NOME")); }

    static kora::test::ScratchDir* s_folder;
    static std::string s_path;
    std::unique_ptr<DbObj> db;
    std::vector<std::string> sets;
    std::shared_ptr<editor::RecGrid> owner;
};

kora::test::ScratchDir* QListCheck::s_folder = nullptr;
std::string QListCheck::s_path;

// One Insert key drives two modal windows in turn, the typed key's and then the list, so both
// actions are queued before the key is pressed. Each runs while its window is open and must end
// it, or the key press would not return.
TEST_F(QListCheck, TheRecordWindowsCheckShowsTheCandidatesOnTheTypedKeyAndTakesTheAnswer) {
    owner = std::make_shared<editor::RecGrid>();
    owner->Db = db.get();
    owner->Origine = "AUTORI";
    owner->SetName = "AUTORI";
    owner->Indice = "NOME";
    owner->MyCaption = "Autori";
    owner->SetMdiChild(false);
    owner->Load();
    owner->Show();
    owner->DoActivate();
    forms::DoEvents();
    ASSERT_FALSE(owner->MySet.empty()) << LastShownMessage().text;
    // The mark is put on the field by hand, so the verify fields have to be collected again
    // afterwards; the count of one confirms that no other field is checked.
    owner->Mask().Item(vb::Variant(1))->Verify = -1;
    owner->Parts.InitVerifyFields();
    ASSERT_EQ(owner->Parts.VerifyFields.size(), 1u);
    // The order of the cases counts. Enter leaves the window on Manzoni, and the Escape case
    // expects that same record still there after the added one has been cancelled.
    const struct {
        Qt::Key key;
        bool adding;
        const char* firstRow;
    } cases[] = {
        {Qt::Key_Return, false, "Manzoni, Alessandro"}, // the existing record is shown
        {Qt::Key_Insert, true, "Manz"},                 // a new record with the typed key
        {Qt::Key_Escape, false, "Manzoni, Alessandro"}, // nothing starts
    };
    for (const auto& c : cases) {
        forms::QueueModalAction([](forms::Form& f) {
            auto* dialog = dynamic_cast<editor::FrmVerify*>(&f);
            ASSERT_TRUE(dialog);
            dialog->Text1(1).SetText("Manz");
            QTest::mouseClick(dialog->CmdOk.Widget(), Qt::LeftButton);
        });
        std::string shown, caption;
        int mode = 0;
        bool topLevel = false;
        // The captures by reference are sound because the action runs inside the key press below,
        // while these locals still exist. A failed assertion leaves only the lambda, so mode stays
        // 0 and the checks after the key press fail as well.
        forms::QueueModalAction([&](forms::Form& f) {
            auto* list = dynamic_cast<QList*>(&f);
            ASSERT_TRUE(list);
            mode = list->Mode();
            caption = list->Caption();
            topLevel = !list->HostedInMdi();
            shown = CurrentRow(*list);
            EXPECT_EQ(list->CmdConfirm.Caption(), "&Conferma");
            EXPECT_EQ(list->CmdNew.Caption(), "&Assente");
            EXPECT_EQ(list->CmdShow.Caption(), "&Mostra");
            // All twelve authors are listed although "Manz" was typed: the key chooses the
            // starting row and does not filter.
            EXPECT_EQ(list->Recs, static_cast<std::int32_t>(std::size(Authors)));
            if (c.key == Qt::Key_Return) test::Screenshot(list->Window(), "qlist-check");
            QTest::keyClick(list->List1.Widget(), c.key);
        });
        kora::test::PressKey(*owner, Qt::Key_Insert);
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(caption, "VERIFICA ESISTENZA SU: AUTORI");
        EXPECT_TRUE(topLevel);
        EXPECT_NE(shown.find("Manzoni, Alessandro"), std::string::npos) << shown;
        EXPECT_EQ(owner->mbAddNewFlag, c.adding) << c.firstRow;
        EXPECT_EQ(owner->Rows().Row(0).Text, c.firstRow);
        // Only the Insert case is left editing. The Yes must be set before Escape, which asks for
        // it, and the window has to be browsing again before the next case presses Insert.
        if (owner->mbAddNewFlag) {
            SetNextAnswer(mb::IdYes);
            kora::test::PressKey(*owner, Qt::Key_Escape);
            ASSERT_FALSE(owner->Editing());
        }
    }
}

// Each case starts on Morante and moves down to Moravia before answering, so the row taken differs
// from the row first sought.
TEST_F(QListCheck, ButtonsAndKeysAnswerByModeAndTheSetStaysOnTheChosenRow) {
    const struct {
        int mode;
        const char* caption;
        bool byKey;
        Qt::Key key; // by key
        int button;  // else by button: 1 take, 2 absent, 0 close
        int code;
    } cases[] = {
        {2, "VERIFICA ESISTENZA SU: AUTORI", false, Qt::Key_unknown, 1, 3},
        {2, "VERIFICA ESISTENZA SU: AUTORI", false, Qt::Key_unknown, 2, 1},
        {2, "VERIFICA ESISTENZA SU: AUTORI", false, Qt::Key_unknown, 0, 2},
        {10, "CATALOGA SU: AUTORI", true, Qt::Key_Return, 0, 3},
        {10, "CATALOGA SU: AUTORI", true, Qt::Key_Insert, 0, 1},
        {10, "CATALOGA SU: AUTORI", true, Qt::Key_Escape, 0, 2},
    };
    for (const auto& c : cases) {
        const std::string set = CandidateSet("AUTORI", "Mor");
        ASSERT_EQ(Name(set), "Morante, Elsa");
        std::shared_ptr<QList> list = MakeList(set, "AUTORI", c.mode);
        std::string first, chosen, caption;
        forms::QueueModalAction([&](forms::Form&) {
            caption = list->Caption();
            first = CurrentRow(*list);
            Press(*list, Qt::Key_Down);
            chosen = CurrentRow(*list);
            // A key answer ends the list at once, so the action returns before the button part;
            // the button column of those rows is not read.
            if (c.byKey) {
                Press(*list, c.key);
                return;
            }
            // The array order matches the button column: 0 closes, 1 takes, 2 answers absent. The
            // first case therefore clicks CmdConfirm and expects code 3.
            forms::CommandButton* b[] = {&list->CmdClose, &list->CmdConfirm, &list->CmdNew};
            QTest::mouseClick(b[c.button]->Widget(), Qt::LeftButton);
            forms::DoEvents();
        });
        // Zero is none of the expected codes, so a showing that gives no answer cannot pass on an
        // older result.
        SetDialogResult(0);
        list->Show(1);
        const std::string what = std::to_string(c.mode) + "/" + std::to_string(c.code);
        EXPECT_EQ(caption, c.caption) << what;
        EXPECT_NE(first.find("Morante, Elsa"), std::string::npos) << first;
        EXPECT_NE(chosen.find("Moravia, Alberto"), std::string::npos) << chosen;
        EXPECT_EQ(TakeDialogResult(), c.code) << what;
        // Every final choice unloads the list; the set stays its opener's.
        EXPECT_FALSE(list->IsLoaded()) << what;
        // The set's position is part of the answer only when a row is taken; for absent and close
        // it is left unchecked.
        if (c.code == 3) {
            EXPECT_EQ(Name(set), "Moravia, Alberto");
        }
    }
}

// The subjects' table has no rows here, so the set is opened without a seek.
TEST_F(QListCheck, AnEmptyListOffersOnlyAbsentAndClose) {
    const std::string set = CandidateSet("SOGGETTI", "");
    std::shared_ptr<QList> list = MakeList(set, "SOGGETTI", 2);
    bool stayed = false;
    forms::QueueModalAction([&](forms::Form&) {
        EXPECT_EQ(list->List1.ListCount(), 0);
        for (forms::CommandButton* b : {&list->CmdConfirm, &list->CmdShow, &list->CmdFind})
            EXPECT_FALSE(b->Enabled()) << b->Caption();
        EXPECT_TRUE(list->CmdNew.Enabled());
        EXPECT_TRUE(list->CmdClose.Enabled());
        // Enter with the take button visible but barred does nothing.
        Press(*list, Qt::Key_Return);
        // Recorded before Escape, because after it the list is closed whatever Enter did. Escape
        // is also what lets the modal showing return.
        stayed = list->IsLoaded();
        Press(*list, Qt::Key_Escape);
    });
    SetDialogResult(0);
    list->Show(1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(TakeDialogResult(), 2);
}

TEST_F(QListCheck, TypingALetterFindsAndAReleaseWithoutItsPressIsDropped) {
    // Starting on Calvino makes the search visible: reaching Sciascia cannot be the row the list
    // opened on.
    const std::string set = CandidateSet("AUTORI", "Calv");
    std::shared_ptr<QList> list = MakeList(set, "AUTORI", 2);
    std::string found, afterRelease, afterVerb;
    bool loaded = false;
    forms::QueueModalAction([&](forms::Form&) {
        // The input is set before the letter, since the search prompt opens while the key is being
        // handled.
        SetNextInput(1, "Sciascia");
        QTest::keyClick(list->List1.Widget(), Qt::Key_S);
        forms::DoEvents();
        found = CurrentRow(*list);
        // The Enter of another window's key press is not this list's.
        QTest::keyRelease(list->List1.Widget(), Qt::Key_Return);
        forms::DoEvents();
        loaded = list->IsLoaded();
        afterRelease = CurrentRow(*list);
        // The verb reaches the list as an owner's call would and must leave the found row
        // selected.
        list->LinkLabel("current");
        afterVerb = CurrentRow(*list);
        Press(*list, Qt::Key_Escape);
    });
    SetDialogResult(0);
    list->Show(1);
    EXPECT_NE(found.find("Sciascia, Leonardo"), std::string::npos) << found;
    EXPECT_TRUE(loaded);
    EXPECT_EQ(afterRelease, found);
    EXPECT_EQ(afterVerb, found);
    EXPECT_EQ(TakeDialogResult(), 2);
}

TEST_F(QListCheck, AnyOtherModeOpensNoSetAndTheCloseBoxAnswersClosed) {
    auto list = std::make_shared<QList>(db.get());
    // The list is built without MakeList, so it has no set name of its own; the check after the
    // showing proves that none was opened for it. Its captions also differ from those of mode 2.
    list->SetMode(5);
    list->Origine = "AUTORI";
    forms::QueueModalAction([&](forms::Form&) {
        EXPECT_EQ(list->List1.ListCount(), 0);
        EXPECT_EQ(list->CmdConfirm.Caption(), "&Cattura");
        EXPECT_EQ(list->CmdNew.Caption(), "A&ssente");
        // The close box is the close button.
        list->Unload(forms::UnloadFromControlMenu);
    });
    SetDialogResult(0);
    list->Show(1);
    EXPECT_TRUE(list->MySet.empty());
    EXPECT_EQ(TakeDialogResult(), 2);
}

// The loans desk's lists: every answer hides the list, which keeps its
// rows for the desk to show again; the third button and the print menus
// depend on the list's tag, the host and the desk's operation.
class QListDesk : public QListCheck {
protected:
    // The host is a global reached by reference, so it is put back before the base class cleans
    // up; otherwise the last case's host would carry over.
    void TearDown() override {
        LoanHostMode() = 0;
        QListCheck::TearDown();
    }
    // The host is set before the list is built, and the tag and operation before it is shown,
    // since the buttons and menus are judged during the showing. The set stands on Morante, as in
    // the check's tests.
    std::shared_ptr<QList> DeskList(const std::string& tag, const std::string& option,
                                    std::int16_t host) {
        LoanHostMode() = host;
        std::shared_ptr<QList> list = MakeList(CandidateSet("AUTORI", "Mor"), "AUTORI", 9);
        list->SetTag(tag);
        list->OptName = option;
        return list;
    }
};

TEST_F(QListDesk, TheButtonsFollowTheTagAndTheHost) {
    // The lower-case "showusers" row shows that the tag is matched without regard to case. The
    // last row repeats the first with only the host changed, so the missing buttons are due to the
    // host alone.
    const struct {
        const char* tag;
        std::int16_t host;
        bool third; // "U&tente" or "&Nuovo", and "&Mostra"
        const char* caption;
    } cases[] = {
        {"SHOWMOVIM", HostMain, true, "U&tente"},
        {"showusers", HostMain, true, "&Nuovo"},
        {"SHOWCONSERV", HostMain, true, "&Nuovo"},
        {"SHOWMOVIM", HostOutside, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + "/" + std::to_string(c.host));
        std::shared_ptr<QList> list = DeskList(c.tag, "LOAN8", c.host);
        forms::QueueModalAction([&](forms::Form&) {
            EXPECT_EQ(list->CmdConfirm.Caption(), "&Conferma");
            EXPECT_TRUE(list->CmdConfirm.Visible());
            EXPECT_EQ(list->CmdNew.Visible(), c.third);
            EXPECT_EQ(list->CmdShow.Visible(), c.third);
            if (c.third) {
                EXPECT_EQ(list->CmdNew.Caption(), c.caption);
            }
            EXPECT_EQ(list->M_Action.Visible(), c.host == HostMain);
            EXPECT_EQ(list->MnuConfig.Visible(), c.host == HostMain);
            EXPECT_EQ(list->Recs, static_cast<std::int32_t>(std::size(Authors)));
            // Insert asks for the third button only where it shows.
            Press(*list, Qt::Key_Insert);
            // Where Insert was answered the list is already hidden, and Escape would be a second
            // answer. Where it was ignored the list is still up and needs Escape to end the modal
            // showing.
            if (list->Visible()) Press(*list, Qt::Key_Escape);
        });
        SetDialogResult(0);
        list->Show(1);
        // For example, SHOWMOVIM on the main host answers 11 to Insert and "showusers" answers 1;
        // outside, Insert does nothing and Escape gives 2.
        EXPECT_EQ(TakeDialogResult(), c.third ? (std::string(c.caption) == "U&tente" ? 11 : 1) : 2);
        EXPECT_TRUE(list->IsLoaded());
        // Desk lists stay loaded after an answer, so each case has to unload its own.
        list->ForceUnload();
    }
}

TEST_F(QListDesk, EveryAnswerHidesTheListOnTheChosenRowAndASecondShowingKeepsIt) {
    // The first column is also the selector: a button is found by its exact caption, ampersand
    // included, while "close box" and "Enter" take their own branches.
    const struct {
        const char* what;
        int code;
    } cases[] = {{"&Conferma", 3}, {"U&tente", 11},  {"&Mostra", 4},
                 {"Chi&udi", 2},   {"close box", 2}, {"Enter", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<QList> list = DeskList("SHOWMOVIM", "LOAN3", HostMain);
        const std::string set = list->MySet;
        std::string chosen;
        forms::QueueModalAction([&](forms::Form&) {
            Press(*list, Qt::Key_Down);
            chosen = CurrentRow(*list);
            const std::string what = c.what;
            if (what == "close box") {
                list->Unload(forms::UnloadFromControlMenu);
            } else if (what == "Enter") {
                Press(*list, Qt::Key_Return);
            } else {
                for (forms::CommandButton* b :
                     {&list->CmdConfirm, &list->CmdNew, &list->CmdShow, &list->CmdClose})
                    if (b->Caption() == what) QTest::mouseClick(b->Widget(), Qt::LeftButton);
            }
            forms::DoEvents();
        });
        SetDialogResult(0);
        list->Show(1);
        EXPECT_EQ(TakeDialogResult(), c.code);
        EXPECT_TRUE(list->IsLoaded());
        EXPECT_FALSE(list->Visible());
        EXPECT_NE(chosen.find("Moravia, Alberto"), std::string::npos) << chosen;
        // Down has moved the highlighted row in every case, but only a real choice moves the set
        // with it; the two closing cases are checked by the second showing instead.
        if (c.code != 2) {
            EXPECT_EQ(Name(set), "Moravia, Alberto");
        }
        // Shown again, on the record the set stands on.
        const int row = list->ListIndex();
        std::string again;
        forms::QueueModalAction([&](forms::Form&) {
            again = CurrentRow(*list);
            Press(*list, Qt::Key_Escape);
        });
        list->SetNoResize(false);
        // The row read after the first answer is put back before the list is shown again. For
        // codes 3, 11 and 4 that gives Moravia, for code 2 Morante.
        list->SetListIndex(row);
        list->Show(1);
        // Closing leaves the set where it stood: the list comes back there.
        if (c.code != 2)
            EXPECT_EQ(again, chosen);
        else
            EXPECT_NE(again.find("Morante, Elsa"), std::string::npos) << again;
        EXPECT_EQ(TakeDialogResult(), 2);
        list->ForceUnload();
    }
}

// The desk as the lists' owner: it only records what they tell it.
class RecordingOwner : public forms::Form, public ChildWindow {
public:
    // Kept in order of arrival, because the test compares the whole sequence and so also notices a
    // repeated or extra verb.
    std::vector<std::string> verbs;
    // The remaining overrides give fixed answers and ignore what is set, so nothing but the verbs
    // can influence the test.
    bool NoResize() const override { return false; }
    void SetNoResize(bool) override {}
    void LinkLabel(const std::string& verb) override { verbs.push_back(verb); }
    void DoResize() override {}
    void SetNoEvents(bool) override {}
    void DoActivate() override {}
    int KeyDown() const override { return 0; }
    void SetKeyDown(int) override {}
};

// Three state changes give only two verbs: minimising sends HIDEUSER, maximising sends SHOWUSER,
// and going from maximised to normal sends nothing, as the list was already restored.
TEST_F(QListDesk, AMinimisedLookupListHidesThePatronCardAndARestoredOneShowsIt) {
    for (const char* tag : {"SHOWUSERS", "SHOWMOVIM"}) {
        SCOPED_TRACE(tag);
        // This local hides the fixture's member of the same name, which stays null, so TearDown
        // does not touch it.
        auto owner = std::make_shared<RecordingOwner>();
        std::shared_ptr<QList> list = DeskList(tag, "LOAN8", HostMain);
        list->SetFatherForm(owner.get());
        forms::QueueModalAction([&](forms::Form&) {
            list->SetWindowState(forms::StateMinimized);
            forms::DoEvents();
            list->SetWindowState(forms::StateMaximized);
            forms::DoEvents();
            list->SetWindowState(forms::StateNormal);
            forms::DoEvents();
            Press(*list, Qt::Key_Escape);
        });
        list->Show(1);
        EXPECT_EQ(owner->verbs, (std::vector<std::string>{"HIDEUSER", "SHOWUSER"}));
        // The list holds a raw pointer to the owner, so it is detached before unloading, and
        // nothing sent while it closes is recorded.
        list->SetFatherForm(nullptr);
        list->ForceUnload();
    }
}

TEST_F(QListDesk, TheRemindersAndReprintMenusBelongToTheirOperations) {
    // The entry is a pointer to a menu member, applied to each case's own list. LOAN3 has none, as
    // neither menu shows for it, and is ended with Escape, hence code 2.
    const struct {
        const char* option;
        forms::Menu QList::*entry; // clicked, when the menu shows
        int code;
    } cases[] = {
        {"LOAN11", &QList::M_SollPrint, 6},  {"loan11", &QList::M_SollLetter, 7},
        {"LOAN11", &QList::M_SollRecord, 8}, {"LOAN14", &QList::M_SchLocal, 10},
        {"LOAN14", &QList::M_SchGroups, 9},  {"LOAN3", nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        std::shared_ptr<QList> list = DeskList("SHOWMOVIM", c.option, HostMain);
        bool reminders = false, reprints = false;
        forms::QueueModalAction([&](forms::Form&) {
            // Visibility is read while the list is on screen, before the answer hides it.
            reminders = list->MnuSolleciti.Visible();
            reprints = list->MnuSchede.Visible();
            if (c.entry)
                ((*list).*(c.entry)).OnClick();
            else
                Press(*list, Qt::Key_Escape);
            forms::DoEvents();
        });
        SetDialogResult(0);
        list->Show(1);
        // Upper-casing mirrors the match that ignores case: "loan11" becomes "LOAN11", so the
        // reminders menu is expected and the reprints menu is not.
        const std::string option = vb::UCase(c.option);
        EXPECT_EQ(reminders, option == "LOAN11");
        EXPECT_EQ(reprints, option == "LOAN14");
        EXPECT_EQ(TakeDialogResult(), c.code);
        EXPECT_FALSE(list->Visible());
        list->ForceUnload();
    }
}

} // namespace
} // namespace kora::lists
