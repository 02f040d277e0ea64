/*
 * Opens a message box and prints the active window, the focus widget and the first two buttons to
 * stderr, before and after a Right key; it checks nothing.
 */
#include "WindowsFixture.h"
#include "common/windows/MsgForm.h"
namespace kora::test { namespace {
class Dbg : public WindowsTest {};
TEST_F(Dbg, Focus) {
    WhenModal([&](forms::Form& f) {
        auto& box = static_cast<MsgForm&>(f);
        fprintf(stderr, "active=%p win=%p focus=%p b0=%p b1=%p\n", (void*)QApplication::activeWindow(), (void*)f.Window(), (void*)QApplication::focusWidget(), (void*)box.Command1(0).Widget(), (void*)box.Command1(1).Widget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QApplication::processEvents();
        fprintf(stderr, "after right focus=%p\n", (void*)QApplication::focusWidget());
        // Clicking the button answers the box, so ShowMessage can return.
        box.Command1(0).Click();
    });
    ShowMessage("x", 36);
}
}}
