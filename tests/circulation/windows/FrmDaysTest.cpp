// The serial-issue picker driven through its boxes and list.
#include "circulation/windows/FrmDays.h"
#include "circulation/desk/SerialPeriods.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/forms/Application.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <QApplication>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace kora {
namespace {

// Opens the serial-issue picker modally for one period code at a time, works its boxes, list and
// calendar from a queued action, and checks the year and issue number it leaves behind. Pick owns
// the picker, so its results can still be read after the window has closed. Recorder passes
// messages on to the default backend and keeps their texts, which is how the tests see why a
// choice was refused.
class Recorder : public DefaultDialogBackend {
public:
    int ShowMessage(const std::string& text, int flags,
                    const std::optional<std::string>& title) override {
        shown.push_back(text);
        return DefaultDialogBackend::ShowMessage(text, flags, title);
    }
    int SystemMessage(const std::string& text, int flags, const std::string& title) override {
        shown.push_back(text);
        return DefaultDialogBackend::SystemMessage(text, flags, title);
    }
    std::vector<std::string> shown;
};

class FrmDaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        DialogBackendHook().Install(ServiceOf<DialogBackend>(m_dialogs));
    }
    // The hook refers to m_dialogs, a member of this fixture, so it must be reset before the
    // fixture is destroyed. Actions queued but never run are dropped too.
    void TearDown() override {
        forms::ClearModalHooks();
        DialogBackendHook().Reset();
        ErrClear(true);
    }
    // Opens the picker for a code, lets work act on it while it is up.
    FrmDays& Pick(const std::string& period, std::function<void(FrmDays&)> work) {
        // Replaces the picker of an earlier call, so a reference returned by that call must not be
        // used after this line.
        m_picker = std::make_unique<FrmDays>();
        m_picker->Period = period;
        // Queued before Show, because a modal Show returns only when the picker closes.
        forms::QueueModalAction([work](forms::Form& form) {
            auto& picker = static_cast<FrmDays&>(form);
            work(picker);
            // A refused choice leaves the picker open; without this Cancel, Show would never
            // return and the test would hang.
            if (picker.Visible()) picker.CancelButton.Click();
        });
        m_picker->Show(1);
        return *m_picker;
    }
    Recorder m_dialogs;
    std::unique_ptr<FrmDays> m_picker;
};

TEST_F(FrmDaysTest, ConfirmedChoicesGiveTheIssueNumber) {
    // A past year, so that no month, week or day chosen in it is still to come.
    const int lastYear = vb::Year(vb::Today()) - 1;
    struct Case {
        const char* code;
        int position;
        const char* number;
        // List positions count from 0 and issues from 1, so position 2 of "M" gives 3. For "G",
        // day 1 of the second month is 31 + 1 = 32. For "E", 8 January is in the second week
        // whatever weekday the year starts on. A position of -1 leaves the list alone, and "A" has
        // no number, so 0.
        int want;
    } cases[] = {{"M", 2, "", 3},     {"Q", 23, "", 24}, {"S", 1, "", 2}, {"A", -1, "", 0},
                 {"V", -1, "12", 12}, {"G", 1, "1", 32}, {"E", 0, "8", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const bool calendar = std::string("EG").find(c.code) != std::string::npos;
        FrmDays& p = Pick(c.code, [&](FrmDays& f) {
            f.Text1.SetText(std::to_string(lastYear));
            if (c.position >= 0) {
                f.List1.SetListIndex(c.position);
                f.List1.OnClick();
            }
            if (calendar) {
                // The day is clicked in the calendar of the month.
                EXPECT_TRUE(f.Grid1.Visible());
                EXPECT_FALSE(f.TextNum.Visible());
                bool found = false;
                // Six rows of seven days hold any month: at most 6 blank cells and 31 days, 37 of
                // the 42 cells.
                for (int r = 0; r < 6 && !found; ++r)
                    for (int col = 0; col < 7 && !found; ++col)
                        if (vb::Trim(f.Grid1.TextMatrix(r, col)) == c.number) {
                            f.Grid1.Table()->setCurrentCell(r, col);
                            found = true;
                        }
                EXPECT_TRUE(found);
            } else if (*c.number) {
                f.TextNum.SetText(c.number);
            }
            f.OKButton.Click();
        });
        EXPECT_EQ(p.PromptResult, 1);
        EXPECT_EQ(p.MyYear, lastYear);
        EXPECT_EQ(p.MyNum, c.want);
    }
}

TEST_F(FrmDaysTest, TheCalendarShowsTheMonthAndRefusesBlankCellsAndDaysToCome) {
    const double today = vb::Today();
    FrmDays& p = Pick("G", [&](FrmDays& f) {
        // It opens on today, the month's first day under its weekday.
        EXPECT_EQ(f.MyDate, today);
        // Weekday counts from 1 with Monday first, so the subtraction gives a column from 0 to 6.
        // A month starting on a Wednesday has its 1 in column 2, after two blank cells.
        const int first =
            vb::Weekday(vb::DateSerial(vb::Year(today), vb::Month(today), 1), vb::vbMonday) - 1;
        EXPECT_EQ(vb::Trim(f.Grid1.TextMatrix(0, first)), "1");
        if (first > 0) {
            EXPECT_EQ(f.Grid1.TextMatrix(0, first - 1), "");
            // A blank cell gives the day chosen before back.
            f.Grid1.Table()->setCurrentCell(0, first - 1);
            EXPECT_EQ(f.MyDate, today);
        }
        // A day after today is not taken either.
        const int len = desk::DaysInMonth(vb::Year(today), vb::Month(today));
        // On the last day of the month there is no later day to try.
        if (vb::Day(today) < len) {
            // Day d is at index first + d - 1, so this is tomorrow's cell. With first 2 and today
            // the 15th, index 17 is row 2, column 3, the 16th.
            const int at = first + vb::Day(today);
            f.Grid1.Table()->setCurrentCell(at / 7, at % 7);
            EXPECT_EQ(f.MyDate, today);
        }
        f.OKButton.Click();
    });
    EXPECT_EQ(p.PromptResult, 1);
    // The number of a daily issue is the day of the year, with 1 January as 1.
    EXPECT_EQ(p.MyNum, vb::DateDiff("d", vb::DateSerial(vb::Year(today), 1, 1), today) + 1);
}

TEST_F(FrmDaysTest, RefusedYearsVolumesAndCodes) {
    const int thisYear = vb::Year(vb::Today());
    FrmDays& future = Pick("M", [&](FrmDays& f) {
        f.Text1.SetText(std::to_string(thisYear + 1));
        f.OKButton.Click();
    });
    EXPECT_EQ(future.PromptResult, 0);
    ASSERT_FALSE(m_dialogs.shown.empty());
    EXPECT_EQ(m_dialogs.shown.back(), "Anno non valido");

    FrmDays& tooOld = Pick("M", [&](FrmDays& f) {
        // Refused as soon as the text changes, without OK; Pick then cancels the picker.
        f.Text1.SetText("0999");
        // The year put back is the one shown before.
        EXPECT_EQ(f.Text1.Text(), std::to_string(thisYear));
    });
    EXPECT_EQ(tooOld.PromptResult, 0);

    FrmDays& volume = Pick("V", [&](FrmDays& f) {
        f.TextNum.SetText("0");
        f.OKButton.Click();
        EXPECT_TRUE(f.Visible()) << "the picker stays open";
    });
    EXPECT_EQ(volume.PromptResult, 0);
    EXPECT_EQ(m_dialogs.shown.back(), "Numero volume non valido");

    // Emptied so that the search below finds only what the unknown code caused.
    m_dialogs.shown.clear();
    FrmDays& unknown = Pick("X", [&](FrmDays& f) { f.OKButton.Click(); });
    EXPECT_EQ(unknown.PromptResult, 0);
    bool told = false;
    // The message may carry more text and need not be the last one, so all are searched. The space
    // after \xE0 also ends the hex escape.
    for (const auto& s : m_dialogs.shown)
        told = told || s.find("Periodicit\xE0 X non supportata") != std::string::npos;
    EXPECT_TRUE(told);
}

} // namespace
} // namespace kora
