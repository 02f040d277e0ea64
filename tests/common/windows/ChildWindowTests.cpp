// ShowChild, CloseForm, CloseChild and the link menus on small record
// windows of the tests' own.
#include "WindowsFixture.h"

#include "common/windows/ChildWindows.h"

namespace kora::test {
namespace {

// A record window that logs the members the protocol calls.
class RecordWindow : public forms::Form, public ChildWindow, public LinkMenuHost {
public:
    // Where the window goes wrong. The Saves faults and ThrowsInLoad catch their own error and
    // only save it, so no exception reaches ShowChild, which has to notice the saved error.
    // ReportsInResize has already shown it as well.
    enum class Fault { None, SavesInResize, ReportsInResize, SavesInActivate, ThrowsInLoad };

    RecordWindow() : forms::Form("RecordWindow") { Move(0, 0, 4800, 3600); }
    bool NoResize() const override { return m_noResize; }
    void SetNoResize(bool on) override {
        m_noResize = on;
        log.push_back(on ? "NoResize=1" : "NoResize=0");
    }
    void LinkLabel(const std::string& verb) override { log.push_back("LinkLabel " + verb); }
    void DoResize() override {
        log.push_back("DoResize");
        if (fault == Fault::SavesInResize || fault == Fault::ReportsInResize) {
            try {
                vb::Raise(32000, "", "MASCHERA ERRATA");
            } catch (...) {
                // Has to be called inside the handler, while the error is still the current
                // exception.
                ErrSaveCurrent("DoResize");
            }
            // The error is shown here already, so a second report by ShowChild would make two of
            // one failure.
            if (fault == Fault::ReportsInResize) ShowError(true);
        }
    }
    void SetNoEvents(bool on) override { log.push_back(on ? "NoEvents=1" : "NoEvents=0"); }
    void DoActivate() override {
        log.push_back("DoActivate");
        if (fault == Fault::SavesInActivate) {
            try {
                vb::Raise(5);
            } catch (...) {
                ErrSaveCurrent("DoActivate");
            }
        }
    }
    int KeyDown() const override { return m_key; }
    void SetKeyDown(int keyCode) override { m_key = keyCode; }
    void Form_Load() override {
        log.push_back("Load");
        if (fault == Fault::ThrowsInLoad) {
            try {
                vb::Raise(32000, "", "LOAD");
            } catch (...) {
                ErrSaveCurrent("Form_Load");
            }
        }
    }
    void Form_KeyDown(int& keyCode, int shift) override {
        log.push_back("Form_KeyDown " + std::to_string(keyCode) + "," + std::to_string(shift));
    }
    // Any value of refuse other than 0 cancels the closing; CloseForm hands the same value back to
    // its caller.
    void Form_QueryUnload(int& cancel, int unloadMode) override {
        log.push_back("QueryUnload " + std::to_string(unloadMode));
        cancel = refuse;
    }
    void Form_Unload(int&) override { log.push_back("Unload"); }

    forms::Menu& MnuLink() override { return m_mnuLink; }
    forms::ControlArray<forms::Menu>& M_Lnk() override { return m_lnk; }
    forms::ControlArray<forms::Menu>& M_Auto() override { return m_auto; }

    void SetMode(int m) override { mode = m; }
    void SetFatherForm(forms::Form* f) override { father = f; }

    Fault fault = Fault::None;
    int refuse = 0;
    int mode = 0;
    forms::Form* father = nullptr;
    std::vector<std::string> log;

private:
    bool m_noResize = true;
    int m_key = 0;
    // Each parent menu is declared ahead of its array, because members are built in this order and
    // the array takes the parent's address.
    forms::Menu m_mnuLink{*this, "MnuLink"};
    forms::ControlArray<forms::Menu> m_lnk{*this, "M_Lnk", &m_mnuLink};
    forms::Menu m_mnuAuto{*this, "MnuAuto"};
    forms::ControlArray<forms::Menu> m_auto{*this, "M_Auto", &m_mnuAuto};
};

class ChildWindowTest : public WindowsTest {};

TEST_F(ChildWindowTest, ShowChildRunsTheProtocolAndReplaysTheInjectedKey) {
    auto window = std::make_shared<RecordWindow>();
    RecordWindow* w = window.get();
    // A key set before the show is replayed to Form_KeyDown once the window is active, and then
    // set back to 0 so that it cannot be replayed twice.
    w->SetKeyDown(113);
    FormRef ref = window;
    EXPECT_EQ(ShowChild(ref, 1), 0);
    ASSERT_TRUE(ref);
    // The order matters. Resizing is allowed and the link objects are hidden before the window
    // loads, the layout follows the load, and events are let in only when it is done. The key
    // comes last because it needs an active window.
    EXPECT_EQ(w->log,
              (std::vector<std::string>{"NoResize=0", "LinkLabel HIDEOBJECTS", "Load", "DoResize",
                                        "NoEvents=0", "DoActivate", "Form_KeyDown 113,0"}));
    EXPECT_EQ(w->KeyDown(), 0);
    EXPECT_FALSE(EventLock);
    EXPECT_TRUE(w->Visible());
    // Without Resize the layout is left to the window.
    auto second = std::make_shared<RecordWindow>();
    FormRef ref2 = second;
    EXPECT_EQ(ShowChild(ref2, 0), 0);
    EXPECT_EQ(std::count(second->log.begin(), second->log.end(), "DoResize"), 0);
    CloseForm(ref, true);
    CloseForm(ref2, true);
}

TEST_F(ChildWindowTest, AFailedShowIsReportedOnceAndClosesTheWindow) {
    struct Case {
        RecordWindow::Fault fault;
        const char* lastStep;
    } cases[] = {
        {RecordWindow::Fault::SavesInResize, "DoResize"},
        {RecordWindow::Fault::ReportsInResize, "DoResize"},
        {RecordWindow::Fault::SavesInActivate, "DoActivate"},
        {RecordWindow::Fault::ThrowsInLoad, "Load"},
    };
    for (const Case& c : cases) {
        backend.reports.clear();
        auto window = std::make_shared<RecordWindow>();
        window->fault = c.fault;
        window->SetKeyDown(13);
        // Together with the reset below, this leaves ref as the only owner. If ShowChild empties
        // ref and keeps no copy, the window is destroyed and the weak pointer expires.
        std::weak_ptr<RecordWindow> watch = window;
        FormRef ref = window;
        std::vector<std::string>* log = &window->log;
        window.reset();
        EXPECT_EQ(ShowChild(ref, 1), -1);
        EXPECT_FALSE(ref) << "the caller's reference is emptied";
        EXPECT_TRUE(watch.expired());
        // One report for each failure, whether the window only saved its error or had shown it
        // already.
        EXPECT_EQ(backend.reports.size(), 1u) << c.lastStep;
        (void)log;
        // A failed show must also release the event lock and put the normal pointer back, or the
        // program would stay deaf to input behind an hourglass.
        EXPECT_FALSE(EventLock);
        EXPECT_EQ(forms::Screen::MousePointer(), 0);
    }
}

// Unforced, the window is asked through QueryUnload, and a refusal of 1 or -1 comes back as the
// answer with the reference and the window kept. Forced, the question is skipped altogether and
// the answer is 0 even for a window that would refuse.
TEST_F(ChildWindowTest, CloseFormAsksUnlessForcedAndKeepsARefusingWindow) {
    struct Case {
        bool force;
        int refuse;
        int answer;
        bool closed;
    } cases[] = {
        {false, 1, 1, false}, {false, -1, -1, false}, {false, 0, 0, true}, {true, 1, 0, true}};
    for (const Case& c : cases) {
        // The test keeps its own pointer, so the window can still be examined after CloseForm has
        // emptied ref.
        auto window = std::make_shared<RecordWindow>();
        window->refuse = c.refuse;
        window->Show();
        FormRef ref = window;
        EXPECT_EQ(CloseForm(ref, c.force), c.answer);
        EXPECT_EQ(ref == nullptr, c.closed);
        EXPECT_EQ(window->IsLoaded(), !c.closed);
        bool asked = std::count(window->log.begin(), window->log.end(), "QueryUnload 0") > 0;
        EXPECT_EQ(asked, !c.force) << testing::PrintToString(window->log);
        // A window that refused is still loaded; without this it would refuse the cleanup too.
        window->refuse = 0;
        window->Unload();
    }
    FormRef empty;
    EXPECT_EQ(CloseForm(empty, false), 0);
}

TEST_F(ChildWindowTest, CloseChildGoesThroughTheMainWindowOrClosesByItself) {
    FormRef empty;
    CloseChild(empty);
    EXPECT_FALSE(empty);

    auto window = std::make_shared<RecordWindow>();
    window->Show();
    FormRef ref = window;
    CloseChild(ref); // no main window: closed for good
    EXPECT_FALSE(ref);
    EXPECT_FALSE(window->IsLoaded());
    EXPECT_EQ(CurrentForm(), nullptr);

    // With a main window set, CloseChild does not unload anything itself: it passes the verb
    // UNLOAD with the window as target, and still empties the caller's reference. TestMain records
    // the verb and the target.
    TestMain main;
    SetMainWindow(&main);
    auto other = std::make_shared<RecordWindow>();
    FormRef ref2 = other;
    CloseChild(ref2);
    EXPECT_EQ(main.verbs, std::vector<std::string>{"UNLOAD"});
    EXPECT_EQ(main.verbTarget, other.get());
    EXPECT_EQ(CurrentForm(), nullptr);
    EXPECT_FALSE(ref2);
}

TEST_F(ChildWindowTest, LinkMenusListPlainLinksAndAutoLinksApart) {
    RecordWindow window;
    // Of the four links two get a menu. UPD is an update and COLLANE is named by the hook below,
    // so neither is listed. AUT becomes a visible entry; SOG is an automatic link, which takes a
    // hidden place in M_Lnk and a visible caption in M_Auto.
    std::vector<LinkEntry> links = {
        {"AUT", "Autori", "AUTORI", "F5", false, false, false},
        {"SOG", "Soggetti", "SOGGETTI", "", true, false, true}, // AUTO
        {"UPD", "Aggiorna", "PREZZI", "", true, true, false},   // SQLUPDATE: no menu
        {"COL", "Collane", "COLLANE", "", true, false, true},   // AUTO, but NOKTABLE
    };
    NoKTableHook().Install([](const std::string& table) { return table == "COLLANE"; });
    // Stands for entries left by an earlier call. The new list needs indexes 0 and 1 only, so
    // index 2 has to disappear.
    window.M_Lnk().Load(1);
    window.M_Lnk().Load(2);
    BuildLinkMenus(window, links);
    NoKTableHook().Reset();
    EXPECT_EQ(window.MnuLink().Tag(), "True");
    EXPECT_EQ(window.M_Lnk()(0).Caption(), "Autori\tF5");
    EXPECT_EQ(window.M_Lnk()(0).Tag(), "AUT");
    EXPECT_TRUE(window.M_Lnk()(0).Visible());
    ASSERT_TRUE(window.M_Lnk().Exists(1));
    EXPECT_FALSE(window.M_Lnk()(1).Visible());
    EXPECT_EQ(window.M_Lnk()(1).Tag(), "SOG");
    EXPECT_FALSE(window.M_Lnk().Exists(2)) << "old members are unloaded";
    EXPECT_EQ(window.M_Auto()(0).Caption(), "Soggetti");
    // The automatic entry carries a number instead of the link's code: 1, the index at which SOG
    // stands in M_Lnk.
    EXPECT_EQ(window.M_Auto()(0).Tag(), "1");
    EXPECT_FALSE(window.M_Auto().Exists(1));

    // Without links, element 0 remains, since it is the one the others are loaded from; it is
    // blanked and disabled instead.
    BuildLinkMenus(window, {});
    EXPECT_EQ(window.MnuLink().Tag(), "False");
    EXPECT_FALSE(window.M_Lnk()(0).Enabled());
    EXPECT_EQ(window.M_Lnk()(0).Caption(), "");
}

// A list window with its option menus.
class ListWindow : public forms::Form, public OptionMenuHost {
public:
    // Element 0 of each array exists from the start, while 1 and 2 of the mask menu are loaded
    // here. Clearing must treat them differently: blank the first, unload the others.
    ListWindow() : forms::Form("ListWindow") {
        m_list(0).SetCaption("Per autore");
        m_list(0).SetTag("AUT");
        m_mask(0).SetCaption("Scheda");
        m_mask(0).SetTag("SCH");
        m_mask.Load(1).SetCaption("Breve");
        m_mask.Load(2).SetCaption("Estesa");
    }
    forms::Menu& MnuList() override { return m_mnuList; }
    forms::Menu& MnuMask() override { return m_mnuMask; }
    forms::ControlArray<forms::Menu>& M_List() override { return m_list; }
    forms::ControlArray<forms::Menu>& M_Mask() override { return m_mask; }
    forms::Menu m_mnuList{*this, "MnuList"};
    forms::ControlArray<forms::Menu> m_list{*this, "M_List", &m_mnuList};
    forms::Menu m_mnuMask{*this, "MnuMask"};
    forms::ControlArray<forms::Menu> m_mask{*this, "M_Mask", &m_mnuMask};
};

TEST_F(ChildWindowTest, OptionMenusOfAListWindowAreEmptiedAndDisabled) {
    ListWindow window;
    ClearOptionMenus(window);
    EXPECT_FALSE(window.MnuList().Enabled());
    EXPECT_FALSE(window.MnuMask().Enabled());
    EXPECT_FALSE(window.M_Mask().Exists(1));
    EXPECT_FALSE(window.M_Mask().Exists(2));
    for (forms::ControlArray<forms::Menu>* array : {&window.M_List(), &window.M_Mask()}) {
        EXPECT_EQ((*array)(0).Caption(), "");
        EXPECT_EQ((*array)(0).Tag(), "");
    }
    // RecordWindow is a form but no OptionMenuHost, so ClearOptionMenus has to find that out and
    // leave it alone.
    RecordWindow other;
    ClearOptionMenus(other); // not a list window: nothing happens, nothing raised
    EXPECT_EQ(ErrState().Number, 0);
}

TEST_F(ChildWindowTest, TheRecordCardOpensModallyWithTheOwnersMode) {
    // Only Mode is overridden; the value 3 must travel from the owner to the card through SetMode.
    class Owner : public RecordWindow {
    public:
        int Mode() const override { return 3; }
    } owner;
    RecordWindow* card = nullptr;
    int modeSeen = -1;
    forms::Form* fatherSeen = nullptr;
    // The factory returns a new card and keeps a bare pointer to it. The pointer only proves that
    // the factory was used and is not followed afterwards, as the card may be gone by then.
    NotiziaFactoryHook().Install([&] {
        auto window = std::make_shared<RecordWindow>();
        card = window.get();
        return window;
    });
    // Runs while the card is open. It copies mode and father out, and then hides the form, which
    // ends the modal show and lets ShowNotizia return.
    WhenModal([&](forms::Form& f) {
        auto& shown = dynamic_cast<RecordWindow&>(f);
        modeSeen = shown.mode;
        fatherSeen = shown.father;
        f.Hide();
    });
    ShowNotizia(owner);
    // The installed function captures locals of this test by reference, so it must be removed
    // before they go out of scope.
    NotiziaFactoryHook().Reset();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(modeSeen, 3);
    EXPECT_EQ(fatherSeen, &owner);
}

} // namespace
} // namespace kora::test
