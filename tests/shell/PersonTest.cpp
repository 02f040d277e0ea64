// The program driven as a librarian drives it, through the real windows and
// the real event loop (run under Xvfb by its own CTest entry): start, open
// a menu, run an option, close the database, quit with the real question
// box answered by keys. Nothing stays open or locked.
#include "ShellWindowSupport.h"
#include "common/windows/MsgForm.h"
#include "common/windows/WindowedDialogs.h"

#include <QApplication>

using namespace kora;
using namespace kora::shell;
using kora::test::BarPosition;
using kora::test::BarPositionOfCaption;

namespace {

// Answers the next real message box with a key press, as a person would.
void AnswerWithKey(Qt::Key key, Qt::KeyboardModifiers modifiers, std::string* seen) {
    forms::QueueModalAction([=](forms::Form& f) {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        if (auto* box = dynamic_cast<MsgForm*>(&f); box && seen)
            *seen = box->Caption() + "|" +
                    (box->Command1.Exists(0) ? box->Command1(0).Caption() : std::string());
        forms::ActivateWindow(f.Window());
        QTest::qWait(50);
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus && f.Window()->isAncestorOf(focus) ? focus : f.Window();
        QTest::keyClick(target, key, modifiers);
        for (int k = 0; k < 50 && f.Visible(); ++k)
            QTest::qWait(10);
        if (f.Visible())
            if (auto* box = dynamic_cast<MsgForm*>(&f)) {
                if (seen) *seen += "|the key did not answer";
                box->Command1(0).Click();
            }
    });
}

void Click(forms::PictureBox& pic, pxToolPan& pan, int index) {
    QPoint at = test::ButtonCentre(pan, index);
    QTest::mouseMove(pic.Widget(), at);
    QTest::qWait(20);
    QTest::mouseClick(pic.Widget(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(20);
}

} // namespace

TEST(Person, StartsOpensAMenuRunsAnOptionAndQuits) {
    // Real windows need a real display: this runs under Xvfb only.
    if (!std::getenv("KORA_PERSON_TEST")) GTEST_SKIP() << "run by shell_person_xvfb";
    test::StartedProgram program;
    InstallWindowedDialogs();
    shell::MainWindow& w = program.Start();
    QTest::qWait(100);
    ASSERT_TRUE(w.HorizontalPan());
    ASSERT_FALSE(w.DbName.empty());

    // Open "Elenchi" and choose the catalogue list: no list window exists
    // yet, so an Italian box says so; Enter closes it.
    Click(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "LIST"));
    ASSERT_TRUE(w.VerticalPan());
    int option = test::BarPositionOfArgument(w.SideBarItems(), "CATALOGO");
    ASSERT_GT(option, 0);
    std::string seen;
    AnswerWithKey(Qt::Key_Return, Qt::NoModifier, &seen);
    Click(w.VPic, *w.VerticalPan(), option);
    EXPECT_TRUE(w.OpenOptionItems().empty());
    test::SaveScreenshot(w.Window(), "shell-person-list-level");

    // Back up with "Chiude tutto".
    Click(w.VPic, *w.VerticalPan(), 1);
    EXPECT_FALSE(w.VPicBox.Visible());

    // Close the database and quit: the question is answered "Si" with its
    // access key.
    EXPECT_TRUE(w.OpenDb(std::string())) << "nothing opened in its place";
    EXPECT_TRUE(w.DbName.empty());
    EXPECT_FALSE(std::filesystem::exists(program.install.HomeFile("CATALOGO.LDB")));
    ASSERT_TRUE(w.HorizontalPan()) << "the built-in menu";
    test::SaveScreenshot(w.Window(), "shell-person-no-database");
    AnswerWithKey(Qt::Key_S, Qt::AltModifier, &seen);
    Click(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "QUIT"));
    QTest::qWait(50);
    EXPECT_FALSE(w.IsLoaded()) << seen;
    EXPECT_FALSE(std::filesystem::exists(program.install.HomeFile("CATALOGO.LDB")));
    DialogBackendHook().Reset();
}
