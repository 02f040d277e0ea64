/*
 * Drives the progress window of the long jobs through its Work functions, with a COM test object
 * standing behind the program id. The same calls must be harmless when no object is registered,
 * reuse a living window, and recover at WorkShow from an object that has broken down. Cases
 * register the object themselves, before the first WorkShow, and read its properties back through
 * Get.
 */
#include "common/WorkProgress.h"

#include "TestSupport.h"
#include "common/ErrorConvention.h"
#include "platform/com/Com.h"
#include "platform/vb/Err.h"
#include "support/ScopedEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace kora;

const std::string TestLibrary = std::string(KORA_BINARY_DIR) + "/lib/libkora_com_testobject.so";

class WorkProgressTest : public ::testing::Test {
protected:
    // The variable points to a new folder for each test, so a case that skips Register finds no
    // progress object.
    void SetUp() override { m_env.emplace("KORA62_WINDIR", m_windir.str()); }
    // Closing may raise an error when a case has broken the object. It is swallowed so that the
    // environment is restored in every case, and only after the window is closed.
    void TearDown() override {
        try {
            WorkClose();
        } catch (...) {
        }
        m_env.reset();
    }
    void Register() {
        ASSERT_TRUE(std::filesystem::exists(TestLibrary));
        com::RegisterProgId(WorkProgId, TestLibrary);
    }
    static vb::Variant Get(const char* member) {
        return com::invoke(WorkObject(), member, com::PropertyGet);
    }

    // A loop over records as the long jobs run it; the number of records done.
    static int RunLoop(int records) {
        WorkShow(std::string("Selezione..."));
        int done = 0;
        for (int record = 1; record <= records; ++record) {
            WorkStatus(vb::Variant(record));
            // The stop is asked for before the record is counted, so the record at which the user
            // stops does not count as done.
            if (WorkStopped() != 0) break;
            ++done;
        }
        WorkClose();
        return done;
    }
    kora::test::ScratchDir m_windir;
    std::optional<kora::test::ScopedEnv> m_env;
};

TEST_F(WorkProgressTest, WithoutTheObjectTheLoopRunsToItsEnd) {
    EXPECT_NO_THROW(WorkShow(std::string("Conteggio...")));
    EXPECT_FALSE(WorkActive());
    EXPECT_EQ(WorkStopped(), 0);
    EXPECT_NO_THROW(WorkCaption("x"));
    EXPECT_NO_THROW(WorkStatus(vb::Variant(1)));
    EXPECT_EQ(RunLoop(25), 25);
}

TEST_F(WorkProgressTest, ShowReusesTheWindowAndKeepsTheCaptionWhenNoneIsGiven) {
    Register();
    WorkShow(std::string("Conteggio..."));
    ASSERT_TRUE(WorkActive());
    // The instance number tells a reused window from a new one: it stays the same over repeated
    // shows and changes after WorkClose.
    int instance = Get("Instance").ToLong();
    EXPECT_EQ(Get("Caption").ToString(), "Conteggio...");
    WorkShow(std::string("Selezione..."));
    EXPECT_EQ(Get("Instance").ToLong(), instance);
    EXPECT_EQ(Get("Caption").ToString(), "Selezione...");
    WorkShow();
    EXPECT_EQ(Get("Caption").ToString(), "Selezione...");
    EXPECT_EQ(Get("Shows").ToLong(), 3);
    WorkCaption("Totali...");
    EXPECT_EQ(Get("Caption").ToString(), "Totali...");
    WorkStatus(vb::Variant("record 7"));
    EXPECT_EQ(Get("Status").ToString(), "record 7");

    WorkClose();
    EXPECT_FALSE(WorkActive());
    WorkShow(std::string("Di nuovo"));
    EXPECT_NE(Get("Instance").ToLong(), instance) << "a closed window is not reused";
}

TEST_F(WorkProgressTest, StopAsked) {
    Register();
    WorkShow(std::string("Selezione..."));
    com::invoke(WorkObject(), "StopAfter", com::PropertyLet, {vb::Variant(3)});
    int done = 0;
    for (int record = 1; record <= 10; ++record) {
        WorkStatus(vb::Variant(record));
        if (WorkStopped() != 0) break;
        ++done;
    }
    // The third status call sets the stop, and the loop leaves before counting record 3, so two
    // are done.
    EXPECT_EQ(done, 2);
}

TEST_F(WorkProgressTest, ADeadObjectIsReplacedAtShowButItsErrorsReachTheOtherCalls) {
    Register();
    WorkShow(std::string("Primo"));
    int instance = Get("Instance").ToLong();
    // From here on the object fails its calls. WorkStatus and WorkStopped pass the error on, and
    // only WorkShow replaces the object.
    com::invoke(WorkObject(), "Break", com::Method);
    EXPECT_THROW(WorkStatus(vb::Variant(1)), vb::Error);
    EXPECT_THROW(WorkStopped(), vb::Error);
    WorkShow(std::string("Secondo"));
    EXPECT_NE(Get("Instance").ToLong(), instance);
    EXPECT_EQ(Get("Caption").ToString(), "Secondo");
}

TEST_F(WorkProgressTest, ADeadObjectThatCannotBeReplacedIsLetGo) {
    Register();
    WorkShow(std::string("Primo"));
    com::invoke(WorkObject(), "Break", com::Method);
    // The program id now leads to a library that does not exist, so no replacement can be created.
    // The broken object must still be released: WorkStopped then answers 0 instead of raising its
    // error.
    com::RegisterProgId(WorkProgId, m_windir.file("missing.so"));
    EXPECT_NO_THROW(WorkShow(std::string("Secondo")));
    EXPECT_FALSE(WorkActive());
    EXPECT_EQ(WorkStopped(), 0);
}

TEST_F(WorkProgressTest, ErrorReportClosesTheWindow) {
    Register();
    WorkShow(std::string("Stampa..."));
    ASSERT_TRUE(WorkActive());
    // The error is set by hand, as if a job had just failed, so that ShowError has something to
    // report while the window is open.
    vb::Err().SetNumber(32000);
    vb::Err().SetDescription("prova");
    ShowError(false, nullptr, true);
    EXPECT_FALSE(WorkActive());
}

} // namespace
