// The outside objects through their ProgIDs: registered by their own
// DllRegisterServer in a Windows folder of the test's own, then created and
// driven by late binding.
#include "TestSupport.h"
#include "platform/com/Com.h"
#include "platform/forms/Application.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Each test gets a scratch folder of its own, so what the libraries register in one test is not
// there for the next. A failed ASSERT in SetUp makes Google Test skip the test body, so the tests
// may take both libraries as registered.
class OutsideTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This must come before the DllRegisterServer calls below, which are to write into this
        // folder. The environment belongs to the whole process, hence the unsetenv in TearDown.
        setenv("KORA62_WINDIR", windir.str().c_str(), 1);
        for (const char* lib : {"librevazor.so", "libwaitobj.so"}) {
            std::string path = std::string(KORA_BINARY_DIR) + "/lib/" + lib;
            // RTLD_LOCAL keeps the symbols of the two libraries apart. Both export
            // DllRegisterServer, and dlsym on the handle picks the one that belongs to that
            // library.
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(handle, nullptr) << dlerror();
            auto reg = reinterpret_cast<long (*)()>(dlsym(handle, "DllRegisterServer"));
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg(), 0);
        }
    }
    void TearDown() override {
        unsetenv("KORA62_WINDIR");
        QApplication::processEvents();
    }
    // Only visible windows count, so nullptr means "not on screen" and not "destroyed". The search
    // works because the objects open their windows in this process, under the same QApplication.
    static QWidget* WindowTitled(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }
    kora::test::ScratchDir windir;
};

// The member is looked up by name at run time, so a misspelt name compiles and fails only in the
// call, with a vb::Error.
vb::Variant Get(const std::shared_ptr<vb::Object>& o, const char* member) {
    return com::invoke(o, member, com::PropertyGet);
}
void Let(const std::shared_ptr<vb::Object>& o, const char* member, vb::Variant value) {
    com::invoke(o, member, com::PropertyLet, {value});
}

TEST_F(OutsideTest, TheProgressWindowShowsCaptionAndStatusAndItsStopButtonWorks) {
    auto work = com::createObject("revazor.work");
    ASSERT_TRUE(work);
    EXPECT_EQ(Get(work, "StopEvent").ToLong(), 0);
    Let(work, "Caption", vb::Variant("Selezione in corso..."));
    com::invoke(work, "Show", com::Method);
    for (int i = 1; i <= 3; ++i)
        Let(work, "Status", vb::Variant(i));
    // No events are processed between Show and this lookup: the window has to be visible as soon
    // as Show returns.
    QWidget* window = WindowTitled("Selezione in corso...");
    ASSERT_NE(window, nullptr);
    // Status was set with the numbers 1, 2 and 3 and the last one stays. Comparing as text leaves
    // open which type the object keeps.
    EXPECT_EQ(Get(work, "Status").ToString(), "3");
    EXPECT_EQ(Get(work, "Caption").ToString(), "Selezione in corso...");
    EXPECT_EQ(Get(work, "StopEvent").ToLong(), 0);
    QPushButton* stop = nullptr;
    // QPushButton::text() returns the mnemonic mark too, so the "&" belongs in the comparison.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "&Interrompi") stop = b;
    ASSERT_NE(stop, nullptr);
    // mouseClick delivers press and release before it returns, so StopEvent can be read straight
    // away.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_NE(Get(work, "StopEvent").ToLong(), 0);
    // A second Show reuses the window; only the caption changes.
    Let(work, "Caption", vb::Variant("Conteggio..."));
    com::invoke(work, "Show", com::Method);
    EXPECT_EQ(WindowTitled("Conteggio..."), window);
    com::invoke(work, "FormUnload", com::Method);
    QApplication::processEvents();
    EXPECT_EQ(WindowTitled("Conteggio..."), nullptr);
    // The click had made this nonzero. The test shows only that it is 0 again after the unload,
    // not whether the second Show or FormUnload cleared it.
    EXPECT_EQ(Get(work, "StopEvent").ToLong(), 0);
    try {
        com::invoke(work, "Pause", com::Method);
        ADD_FAILURE() << "unknown member";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), com::ErrNoSuchMember);
    }
}

// A window of the loading program, to see that the object leaves it alone.
class Desk : public forms::Form {
public:
    // The base is built before Entry, so the text box receives a finished form as its parent.
    // Entry lets the test check a control as well as the form itself.
    Desk() : forms::Form("Desk") { Move(0, 0, 6000, 4000); }
    forms::TextBox Entry{*this, "Entry"};
};

// overrideCursor() is null when no override is set, which counts as no hourglass. Otherwise only
// the topmost override is looked at.
bool HourglassShows() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// The arguments go by pointer and the locals outlive the call. As the tests use it, 0 seconds
// leaves the message up until a call with empty text closes it, while a positive number blocks for
// that long and then takes it down. The pointer is a copy, so the table row it came from cannot be
// changed through it.
void CallWait(const std::shared_ptr<vb::Object>& wait, const std::string& text, int seconds,
              vb::Variant pointer) {
    vb::Variant msg(text), interval(seconds);
    std::vector<vb::Variant*> args{&msg, &interval, &pointer};
    com::invoke(wait, "Wait", com::Method, args);
}

TEST_F(OutsideTest, TheWaitObjectShowsItsMessageWithTheHourglassAndLeavesTheProgramsWindowsAlone) {
    Desk desk;
    desk.Show();
    QApplication::processEvents();
    auto wait = com::createObject("WaitObj.Wait");
    ASSERT_TRUE(wait);
    EXPECT_FALSE(Get(wait, "WaitForm").ToBool());
    EXPECT_TRUE(Get(wait, "Caption").IsEmpty());
    Let(wait, "Caption", vb::Variant("Nessuna finestra"));
    EXPECT_TRUE(Get(wait, "Caption").IsEmpty()) << "without a window there is nothing to caption";
    struct Case {
        const char* name;
        bool programHourglass; // the program shows its own hourglass throughout
        vb::Variant pointer;
    } cases[] = {
        {"no pointer given", false, vb::Variant::Missing()},
        {"the normal pointer given", false, vb::Variant(std::int16_t{0})},
        {"under the program's own hourglass", true, vb::Variant(std::int16_t{11})},
    };
    // In the first two rows the screen pointer goes 0, 11, 0: the object sets the hourglass and
    // takes it back. In the third it is 11 throughout, so an object that simply reset it to 0
    // would fail there.
    for (const Case& c : cases) {
        if (c.programHourglass) forms::Screen::SetMousePointer(11);
        CallWait(wait, "Attendere, aggiornamento in corso", 0, c.pointer);
        EXPECT_TRUE(Get(wait, "WaitForm").ToBool()) << c.name;
        EXPECT_EQ(Get(wait, "Caption").ToString(), "Attendere prego...") << c.name;
        QWidget* window = WindowTitled("Attendere prego...");
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_TRUE(HourglassShows()) << c.name << ": the hourglass is the whole application's";
        EXPECT_TRUE(desk.Enabled()) << c.name;
        EXPECT_TRUE(desk.Entry.Widget()->isEnabled()) << c.name;
        EXPECT_EQ(forms::Screen::MousePointer(), 11)
            << c.name << ": the program sees the hourglass the object set";
        // A second message reuses the window.
        CallWait(wait, "Ancora un momento", 0, c.pointer);
        EXPECT_EQ(WindowTitled("Attendere prego..."), window) << c.name;
        CallWait(wait, "", 0, c.pointer);
        EXPECT_FALSE(Get(wait, "WaitForm").ToBool()) << c.name;
        EXPECT_EQ(WindowTitled("Attendere prego..."), nullptr) << c.name;
        EXPECT_EQ(HourglassShows(), c.programHourglass)
            << c.name << ": the program's own hourglass stays";
        EXPECT_EQ(forms::Screen::MousePointer(), c.programHourglass ? 11 : 0)
            << c.name << ": the pointer from before the message is back";
        // Only the third row set a pointer of its own, but each row has to start from 0. The check
        // that follows also finds any override cursor the object left behind.
        forms::Screen::SetMousePointer(0);
        EXPECT_FALSE(HourglassShows()) << c.name;
    }
    desk.Unload();
}

TEST_F(OutsideTest, ATimedWaitMessageShowsForItsSecondsWithoutCaptionThenGoes) {
    auto wait = com::createObject("WaitObj.Wait");
    bool shown = false, hourglass = false;
    // The timed message blocks the thread: look at it from a timer that
    // fires while the window is being shown.
    QTimer::singleShot(0, [&] {
        // A timed message has no caption, so WindowTitled cannot identify it. It is recognised by
        // its empty title and its single label.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().isEmpty() &&
                w->findChildren<QLabel*>().size() == 1)
                shown = true;
        hourglass = HourglassShows();
    });
    auto start = std::chrono::steady_clock::now();
    CallWait(wait, "Copia in corso", 1, vb::Variant::Missing());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound leaves a tenth of a second for a wait that ends slightly early. There is no
    // upper bound, so a slow machine does not fail the test.
    EXPECT_GE(seconds, 0.9);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hourglass);
    EXPECT_FALSE(Get(wait, "WaitForm").ToBool());
    EXPECT_FALSE(HourglassShows());
}

TEST_F(OutsideTest, ThePictureOfTheWaitWindowForPeopleToLookAt) {
    std::filesystem::path folder = std::filesystem::path(KORA_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    auto wait = com::createObject("WaitObj.Wait");
    CallWait(wait,
             "Aggiornamento degli indici in corso...\r\nL'operazione richiede qualche minuto.", 0,
             vb::Variant::Missing());
    QWidget* window = WindowTitled("Attendere prego...");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->grab().save(QString::fromStdString((folder / "wait-object.png").string())));
    // Empty text closes the window and gives the pointer back, so neither stays for the tests that
    // run later in this process.
    CallWait(wait, "", 0, vb::Variant::Missing());
}

TEST_F(OutsideTest, UnregisteredProgIdsFailWithTheAutomationError) {
    std::string path = std::string(KORA_BINARY_DIR) + "/lib/librevazor.so";
    // SetUp has already loaded this library, so dlopen returns the same instance. Unregistering it
    // affects no other test, as SetUp registers it anew each time.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto unreg = reinterpret_cast<long (*)()>(dlsym(handle, "DllUnregisterServer"));
    ASSERT_EQ(unreg(), 0);
    try {
        com::createObject("RevaZor.Work");
        ADD_FAILURE() << "created without registration";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), com::ErrCannotCreate);
    }
}

} // namespace
