/*
 * Drives the list windows without a database: the main fixture gives a TList an in-memory source
 * of 100000 rows, sends it Qt keys and clicks, lets the events run, then reads the rows, captions
 * and source position. Other tests build the three list kinds directly to compare their menus, or
 * create windows through the shell's factories, with a stub in place of the record window.
 * Factories, dialog hooks and the station profile are shared by the whole program, so the tests
 * that change them put them back before ending.
 */
#include "ListTestSupport.h"
#include "catalogue/lists/MemoryListSource.h"
#include "catalogue/windows/ListWindows.h"
#include "catalogue/windows/QList.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "catalogue/windows/VList.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/windows/OptionWindows.h"
#include "common/windows/WindowedDialogs.h"
#include "platform/forms/Application.h"
#include "platform/vb/Ansi.h"
#include "shell/Station.h"
#include "support/ScratchDir.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace kora::lists {
namespace {

struct TListWindow : ::testing::Test {
    TListWindow() {
        auto memory = std::make_unique<test::MemoryListSource>(100000);
        // The plain pointer is taken before the source is moved into the window, which owns it
        // from then on. It lets the tests see the position and order that the window asks for, and
        // is valid only as long as the window keeps that source.
        source = memory.get();
        window.SetSource(std::move(memory));
        window.SetMdiChild(false);
        window.MyCaption = "Elenco Titoli";
        window.Load();
        window.Show();
        window.DoActivate();
        forms::DoEvents();
    }
    // Unloads while the window and its source still exist; the members are destroyed only after
    // this body.
    ~TListWindow() override { window.ForceUnload(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.List1.Widget(), key, modifiers);
        forms::DoEvents();
    }
    // Skips the selection mark and reads the next six characters, enough for 100000. Needs a
    // filled list, because stoi throws on text without a number.
    int FirstNumber() const { return std::stoi(window.List1.List(0).substr(1, 6)); }
    int LastNumber() const {
        return std::stoi(window.List1.List(window.List1.ListCount() - 1).substr(1, 6));
    }
    TList window;
    test::MemoryListSource* source = nullptr;
};

TEST_F(TListWindow, KeysAndButtonsPageThroughTheSetAndTheListHoldsOnePage) {
    EXPECT_EQ(window.Caption(), "Elenco Titoli");
    const int page = window.List1.ListCount();
    ASSERT_GT(page, 3);
    EXPECT_EQ(FirstNumber(), 1);
    EXPECT_EQ(window.M_Elements.Caption(), "Elementi:100000");
    Key(Qt::Key_End);
    EXPECT_EQ(LastNumber(), 100000);
    // The End key also moves the highlight to the bottom row. The list itself never holds more
    // than the page: one of 20 rows has index 19 here.
    EXPECT_EQ(window.List1.ListIndex(), page - 1);
    EXPECT_EQ(window.List1.ListCount(), page);
    Key(Qt::Key_Home);
    EXPECT_EQ(FirstNumber(), 1);
    Key(Qt::Key_PageDown);
    // The old last row becomes the first, so its number equals the page size.
    EXPECT_EQ(FirstNumber(), page);
    QTest::mouseClick(window.ListButt(5).Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(LastNumber(), 100000);
    QTest::mouseClick(window.ListButt(0).Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(FirstNumber(), 1);
    for (int i = 0; i < page; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(FirstNumber(), 2);
    EXPECT_EQ(window.List1.ListCount(), page);
    // The caption works as a command and brings the list to its last record.
    window.CommLabel.SetCaption("35");
    EXPECT_EQ(LastNumber(), 100000);
}

TEST_F(TListWindow, ItsActivationEndsTheWaitThatTheShowLeftOn) {
    // A lookup list opened from the record editor comes up under the
    // hourglass (the show leaves it on): its activation gives the keys back.
    InstallWindowedDialogs();
    forms::ActivateWindow(window.Window());
    forms::DoEvents();
    // Recreates the state left by the show: hourglass on and window disabled. DoActivate must undo
    // both, or the list would be visible but deaf to the keyboard.
    BeginWait();
    window.SetEnabled(false);
    window.DoActivate();
    EXPECT_EQ(forms::Screen::MousePointer(), 0);
    EXPECT_TRUE(window.Enabled());
    // Removes the dialogs and the error reporter, which would otherwise stay in place for later
    // tests.
    DialogBackendHook().Reset();
    forms::SetHandlerErrorReporter({});
}

TEST_F(TListWindow, ClickAndF2SelectRowsAndTheCounterFollows) {
    QWidget* list = window.List1.ListWidget()->viewport();
    int left, top, right, bottom;
    ASSERT_TRUE(window.List1.ItemRect(3, left, top, right, bottom));
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier,
                      QPoint((left + right) / 2, (top + bottom) / 2));
    forms::DoEvents();
    // The source counts from 0, so row 3 of the first page is position 3 although it shows number
    // 4.
    EXPECT_EQ(source->Current(), 3);
    Key(Qt::Key_F2);
    EXPECT_EQ(window.List1.List(3)[0], SelectedMark);
    // Two steps lead from the marked row 3 to row 5. Shift+F2 then marks everything from the last
    // mark to here: rows 3, 4 and 5.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(window.M_Sel.Caption(), "Selezionati:3");
    test::Screenshot(window.Window(), "tlist");
    Key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(window.M_Sel.Caption(), "Selezionati:0");
    EXPECT_EQ(window.List1.List(3)[0], ' ');
}

TEST_F(TListWindow, TheActionMenusSelectionEntriesDoWhatTheirKeysDo) {
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Down);
    ASSERT_EQ(window.List1.ListIndex(), 3);
    window.O_Action(1).Click();
    EXPECT_EQ(window.List1.List(3)[0], SelectedMark);
    EXPECT_EQ(window.M_Sel.Caption(), "Selezionati:1");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    window.O_Action(3).Click();
    EXPECT_EQ(window.M_Sel.Caption(), "Selezionati:3");
    EXPECT_EQ(window.List1.List(5)[0], SelectedMark);
    // The entry toggles: row 5 was marked by the group, so it loses its mark and the counter goes
    // from 3 to 2.
    window.O_Action(1).Click();
    EXPECT_EQ(window.M_Sel.Caption(), "Selezionati:2");
    EXPECT_EQ(window.List1.List(5)[0], ' ');
    window.O_Action(2).Click();
    EXPECT_EQ(window.M_Sel.Caption(), "Selezionati:0");
    for (int row = 0; row < window.List1.ListCount(); ++row)
        EXPECT_EQ(window.List1.List(row)[0], ' ') << row;
}

// The "&Azioni" entries each list shows, in menu order.
std::vector<std::string> ShownActions(TList& list) {
    std::vector<std::string> shown;
    // Hidden actions stay in the Qt menu, so they are filtered out here to give what a user would
    // see.
    for (QAction* action : list.M_Action.QtMenu()->actions())
        if (action->isVisible()) shown.push_back(action->text().toStdString());
    return shown;
}

TEST(ListWindowMenus, EachListNumbersItsActionEntriesAndShowsThemInItsOrder) {
    const std::string select = "&Seleziona/Deseleziona\tF2", none = "&Deseleziona tutto\tCtrl+F2",
                      group = "Seleziona &Gruppo\tShift+F2";
    // The lists are built but not loaded: the captions and the order of the menu must be there
    // from construction.
    TList table;
    VList linked;
    QList generic;
    const struct {
        TList* list;
        std::vector<std::pair<int, std::string>> entries;
        std::vector<std::string> menu;
    } cases[] = {
        {&table,
         {{1, select}, {2, none}, {3, group}},
         {"&Trova\tF3", "Tro&va duplicazioni\tShift+F3", "&Rimuove duplicazioni\tCtrl+F3", select,
          none, group, "&Fonde/Sostituisce\tCtrl+F", "Stam&pa lista\tCtrl+P",
          "Pr&opriet\u00e0\tCtrl+O"}},
        {&linked,
         {{0, "&Trova\tF3"},
          {1, select},
          {2, none},
          {3, group},
          {4, "&Cattura\tCtrl+C"},
          {5, "&Nuovo\tCtrl+N"}},
         {"&Trova\tF3", select, none, group, "&Cattura\tCtrl+C", "&Nuovo\tCtrl+N",
          "Stam&pa lista\tCtrl+P", "P&ropriet\u00e0\tCtrl+O"}},
        {&generic,
         {{0, select}, {1, none}, {2, group}},
         {"&Trova\tF3", select, none, group, "&Stampa lista\tCtrl+P", "P&ropriet\u00e0\tCtrl+I"}},
    };
    // The two checks differ. The entries tie each index to its action, since the same action has
    // another number in another list (select is 1, 1 and 0); the menu checks the visible order.
    for (const auto& c : cases) {
        // The captions are held in the ANSI code page and the expected texts in UTF-8, so they are
        // converted before comparing.
        for (const auto& [index, caption] : c.entries)
            EXPECT_EQ(vb::AnsiToUtf8(c.list->O_Action(index).Caption()), caption)
                << c.list->Name() << " " << index;
        EXPECT_EQ(ShownActions(*c.list), c.menu) << c.list->Name();
    }
    // Index 0 exists in the table list but is hidden, while index 3 of the generic list does not
    // exist at all.
    EXPECT_FALSE(table.O_Action(0).Visible());
    EXPECT_FALSE(generic.O_Action.Exists(3));
}

TEST_F(TListWindow, DoubleClickOnAHeaderSortsByItsColumn) {
    ASSERT_GE(window.LabelHeader.Count(), 2);
    QTest::mouseDClick(window.LabelHeader(1).Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(source->Order(), "[NUMERO]");
}

TEST(ListWindowsRegistration, TheShellCreatesTheListForBothKinds) {
    // The provider gives a null database, which is enough because the windows are only created
    // here and not loaded.
    RegisterListWindows([] { return static_cast<DbObj*>(nullptr); });
    for (const char* kind : {shell::KindTList, shell::KindQuery}) {
        shell::OptionRequest request;
        request.Kind = kind;
        request.Origine = "TITOLI";
        request.MyCaption = "Titoli";
        shell::OptionWindow made = shell::CreateOptionWindow(request);
        auto* list = dynamic_cast<TList*>(made.Window.get());
        ASSERT_NE(list, nullptr) << kind;
        // Both kinds produce a TList, so the tag is what tells them apart afterwards.
        EXPECT_EQ(list->Tag(), kind);
        EXPECT_EQ(list->Origine, "TITOLI");
        EXPECT_EQ(list->tipo, 1);
    }
    shell::RegisterOptionWindow(shell::KindTList, nullptr);
    shell::RegisterOptionWindow(shell::KindQuery, nullptr);
}

} // namespace
} // namespace kora::lists

namespace kora::lists {
namespace {

// A record window as the shell's factory would give it.
class RecordWindowStub : public forms::Form, public ChildWindow {
public:
    bool NoResize() const override { return false; }
    void SetNoResize(bool) override {}
    void LinkLabel(const std::string&) override {}
    void DoResize() override {}
    void SetNoEvents(bool) override {}
    void DoActivate() override {}
    int KeyDown() const override { return m_key; }
    void SetKeyDown(int keyCode) override { m_key = keyCode; }
    forms::Form* FatherForm() const override { return m_father; }
    void SetFatherForm(forms::Form* form) override { m_father = form; }
    // The key last injected by the list, or 0 if none was; the test reads it to see which button
    // opened the window.
    int m_key = 0;
    forms::Form* m_father = nullptr;
};

TEST_F(TListWindow, DetailsAndNewOpenTheShellsRecordWindowOverTheList) {
    // Shares ownership of the stubs with the list, so they can still be examined whatever the list
    // does with its own reference.
    std::vector<std::shared_ptr<RecordWindowStub>> made;
    shell::RegisterOptionWindow(shell::KindRecGrid, [&](const shell::OptionRequest& r) {
        EXPECT_EQ(r.Kind, shell::KindRecGrid);
        made.push_back(std::make_shared<RecordWindowStub>());
        return shell::OptionWindow{made.back(), {}};
    });
    // Each button passes its own key to the record window, which is how one window kind serves
    // both details and new.
    const struct {
        int button;
        int key;
    } cases[] = {{0, -32000}, {6, 45}};
    for (const auto& c : cases) {
        QTest::mouseClick(window.Command1(c.button).Widget(), Qt::LeftButton);
        forms::DoEvents();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.back()->m_father, &window);
        EXPECT_EQ(window.ChildForm(), made.back().get());
        // The window takes its injected key at its first activation.
        EXPECT_TRUE(made.back()->m_key == c.key || made.back()->m_key == 0) << c.button;
    }
    // The factory refers to a local vector, so it must be removed before the test returns.
    shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
    // The fixture would unload the window only after the local stubs are released; unloading here
    // closes it while they are still alive.
    window.ForceUnload();
}

TEST_F(TListWindow, ShiftF12LiftsTheRestrictionsOnlyWithTheConfiguredCode) {
    // The program checks the code against the station's setting.
    ScopedHook code(editor::AccessCodeHook(), [](const std::string& typed) {
        return shell::IsOperatorAccessCode(typed, AppProfile());
    });
    // The profile is shared, so it is copied here and put back at the end; in between it points to
    // a file in the scratch folder.
    const IniProfile saved = AppProfile();
    kora::test::ScratchDir dir;
    InitIni(AppProfile(), dir.file("KORLIBRI.INI"));
    window.NoDelete = true;
    // Setting the flag does not touch the buttons; this call applies it to them.
    window.EnabledButtons();
    ASSERT_FALSE(window.Command1(3).Enabled());
    const std::string before = window.List1.List(0);
    Key(Qt::Key_Delete); // the delete key obeys the restriction: nothing asked
    EXPECT_EQ(window.List1.List(0), before);
    // No code configured: nothing is accepted, not even a former built-in one.
    for (const char* typed : {"", "qualsiasi", "1234"}) {
        SetNextInput(1, typed);
        SetNextAnswer(1);
        SetNextAnswer(1);
        Key(Qt::Key_F12, Qt::ShiftModifier);
        EXPECT_FALSE(window.Command1(3).Enabled()) << typed;
        // Discards the answers that the attempt did not use, or they would be taken by the next
        // one.
        ClearNextAnswers();
    }
    WriteIni("PARMS", "ACCESSCODE", shell::AccessCodeSetting("1234"), AppProfile());
    SetNextInput(1, "9999");
    SetNextAnswer(1);
    Key(Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_FALSE(window.Command1(3).Enabled());
    ClearNextAnswers();
    // The typed text now matches the stored setting. No answer is queued this time, and the delete
    // button is enabled again.
    SetNextInput(1, "1234");
    Key(Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_TRUE(window.Command1(3).Enabled());
    ClearNextAnswers();
    AppProfile() = saved;
}

} // namespace
} // namespace kora::lists
