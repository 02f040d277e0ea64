// The started program on the demo catalogue: the loan menu opens the desk,
// and a librarian lends a copy and takes it back.
#include "../../shell/ShellWindowSupport.h"
#include "circulation/windows/Loan.h"
#include "circulation/windows/LoanDeskRegistration.h"
#include "common/windows/OptionWindows.h"
#include "data/definition/DbOptions.h"

namespace kora::test {
namespace {

using kora::shell::KindLoan;

// The helpers are static and take the window they act on, because the fixture keeps neither the
// program nor a desk; both live in the test body.
class LoanMenuTest : public ::testing::Test {
protected:
    // The callback given to RegisterLoanDesk refers to a main window local to the test body, so
    // the entry for this kind is emptied once the body has ended.
    void TearDown() override { shell::RegisterOptionWindow(KindLoan, nullptr); }
    // Works the menus by mouse clicks and then looks for the desk among the loaded forms. The
    // option is compared because a desk opened earlier may still be loaded, as LOAN2 is when LOAN3
    // is asked for. Null means that the bar item, the side bar, the caption or the desk was not
    // found.
    static Loan* OpenDesk(shell::MainWindow& w, const std::string& caption,
                          const std::string& option) {
        const int loan = BarPosition(w.MainBarItems(), "LOAN");
        if (loan <= 0) return nullptr;
        ClickButton(w.HPic, *w.HorizontalPan(), loan);
        if (!w.VerticalPan()) return nullptr;
        const int button = BarPositionOfCaption(w.SideBarItems(), caption);
        if (button <= 0) return nullptr;
        ClickButton(w.VPic, *w.VerticalPan(), button);
        forms::DoEvents();
        for (forms::Form* f : forms::LoadedForms())
            if (auto* desk = dynamic_cast<Loan*>(f); desk && desk->Desk().ActOption() == option)
                return desk;
        return nullptr;
    }
    // Asked again before each key, since a confirmed panel replaces the boxes and moves the focus.
    static QWidget* Focus(Loan& desk) {
        QWidget* f = QApplication::focusWidget();
        return f ? f : desk.Window();
    }
};

TEST_F(LoanMenuTest, TheLoanMenuOpensTheDeskAndALibrarianLendsAndTakesBack) {
    StartedProgram program;
    shell::MainWindow& w = program.Start();
    ASSERT_TRUE(w.LoanService()) << LastShownMessage().text;
    RegisterLoanDesk([&w] { return w.LoanService(); });

    Loan* desk = OpenDesk(w, "Consegna diretta", "LOAN2");
    ASSERT_NE(desk, nullptr) << LastShownMessage().text;
    EXPECT_EQ(desk->Desk().ActOption(), "LOAN2");
    // The demo's inventories have nine characters, its field twelve.
    DbOptions().InventoryLen = 9;
    ASSERT_NE(desk->BoxOf("CARD"), nullptr);
    desk->BoxOf("CARD")->SetFocus();
    // No Enter follows: the eighth character completes the card, and INV0 appearing below shows
    // that it was taken.
    QTest::keyClicks(Focus(*desk), "00000001");
    forms::DoEvents();
    ASSERT_NE(desk->BoxOf("INV0"), nullptr) << LastShownMessage().text;
    // The short number is completed by the desk: 2 becomes INV000002, nine characters, which is
    // what flagOf looks for.
    QTest::keyClicks(Focus(*desk), "2");
    QTest::keyClick(Focus(*desk), Qt::Key_Return);
    forms::DoEvents();
    ASSERT_NE(desk->BoxOf("TIT"), nullptr) << LastShownMessage().text;
    desk->BoxOf("TIT")->SetText("Storia della citta");
    SaveScreenshot(w.Window(), "desk-menu-slip");
    SetNextAnswer(mb::IdYes);
    QTest::keyClick(Focus(*desk), Qt::Key_F4);
    forms::DoEvents();
    // Reads the movement from the database rather than from the window. With no matching row it
    // gives an empty string, which equals neither flag expected below.
    auto flagOf = [&] {
        dao::RecordsetPtr rs = w.Database()->WorkDb()->OpenRecordset(
            "SELECT M_FLAG FROM Q_MOVIM WHERE M_NINVENT='INV000002' AND M_CODICE='00000001'",
            dao::dbOpenSnapshot);
        const std::string flag = rs->Eof() ? std::string() : rs->Fields(0)->Value().ToString();
        rs->Close();
        return flag;
    };
    EXPECT_EQ(flagOf(), "4") << LastShownMessage().text;

    // The return, from the copy's number.
    Loan* back = OpenDesk(w, "Restituzione", "LOAN3");
    ASSERT_NE(back, nullptr) << LastShownMessage().text;
    ASSERT_NE(back->BoxOf("INV0"), nullptr);
    back->BoxOf("INV0")->SetFocus();
    QTest::keyClicks(Focus(*back), "2");
    // The movement list opens on the copy's loan; Enter chooses it.
    std::string form;
    // Queued before Enter is pressed, because the list is modal and has to be answered while that
    // key is still being handled. The code is set to 13 again so that the key-up gets it whatever
    // the key-down left in the variable.
    forms::QueueModalAction([&](forms::Form& list) {
        form = list.Name();
        int enter = 13;
        list.Form_KeyDown(enter, 0);
        enter = 13;
        list.Form_KeyUp(enter, 0);
    });
    QTest::keyClick(Focus(*back), Qt::Key_Return);
    forms::DoEvents();
    ASSERT_NE(back->BoxOf("TIT"), nullptr) << LastShownMessage().text;
    // The generic record list of the desk, closed once its movement was taken.
    EXPECT_EQ(form, "QList");
    EXPECT_EQ(back->ListWindow(), nullptr);
    SaveScreenshot(w.Window(), "desk-menu-return");
    SetNextAnswer(mb::IdYes);
    QTest::keyClick(Focus(*back), Qt::Key_F7);
    forms::DoEvents();
    // The row is still there with its flag turned from 4 to 0; a deleted movement would give an
    // empty string and fail.
    EXPECT_EQ(flagOf(), "0") << LastShownMessage().text;
}

} // namespace
} // namespace kora::test
