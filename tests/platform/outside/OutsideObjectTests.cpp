// The outside objects through their ProgIDs: registered by their own
// DllRegisterServer in a Windows folder of the test's own, then created and
// driven by late binding.
#include "TestSupport.h"
#include "platform/com/Com.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class OutsideTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KORA62_WINDIR", windir.str().c_str(), 1);
        for (const char* lib : {"librevazor.so", "libwaitobj.so"}) {
            std::string path = std::string(KORA_BINARY_DIR) + "/lib/" + lib;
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
    static QWidget* WindowTitled(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }
    kora::test::ScratchDir windir;
};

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
    for (int i = 1; i <= 3; ++i) Let(work, "Status", vb::Variant(i));
    QWidget* window = WindowTitled("Selezione in corso...");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Get(work, "Status").ToString(), "3");
    EXPECT_EQ(Get(work, "Caption").ToString(), "Selezione in corso...");
    EXPECT_EQ(Get(work, "StopEvent").ToLong(), 0);
    QPushButton* stop = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == "&Interrompi") stop = b;
    ASSERT_NE(stop, nullptr);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_NE(Get(work, "StopEvent").ToLong(), 0);
    // A second Show reuses the window; only the caption changes.
    Let(work, "Caption", vb::Variant("Conteggio..."));
    com::invoke(work, "Show", com::Method);
    EXPECT_EQ(WindowTitled("Conteggio..."), window);
    com::invoke(work, "FormUnload", com::Method);
    QApplication::processEvents();
    EXPECT_EQ(WindowTitled("Conteggio..."), nullptr);
    EXPECT_EQ(Get(work, "StopEvent").ToLong(), 0);
    try {
        com::invoke(work, "Pause", com::Method);
        ADD_FAILURE() << "unknown member";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), com::ErrNoSuchMember);
    }
}

TEST_F(OutsideTest, TheWaitObjectShowsAndTakesDownItsMessage) {
    auto wait = com::createObject("WaitObj.Wait");
    ASSERT_TRUE(wait);
    EXPECT_FALSE(Get(wait, "WaitForm").ToBool());
    EXPECT_TRUE(Get(wait, "Caption").IsEmpty());
    vb::Variant msg("Attendere, aggiornamento in corso"), interval(0), pointer = vb::Variant::Missing();
    std::vector<vb::Variant*> args{&msg, &interval, &pointer};
    com::invoke(wait, "Wait", com::Method, args);
    EXPECT_TRUE(Get(wait, "WaitForm").ToBool());
    EXPECT_EQ(Get(wait, "Caption").ToString(), "Attendere prego...");
    EXPECT_NE(WindowTitled("Attendere prego..."), nullptr);
    vb::Variant none{std::string()};
    std::vector<vb::Variant*> close{&none};
    com::invoke(wait, "Wait", com::Method, close);
    EXPECT_FALSE(Get(wait, "WaitForm").ToBool());
}

TEST_F(OutsideTest, UnregisteredProgIdsFailWithTheAutomationError) {
    std::string path = std::string(KORA_BINARY_DIR) + "/lib/librevazor.so";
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
