// The tip of the picture buttons: shown after a rest on a button, moved
// with the mouse from one button to the next, hidden by a press; and the
// grey picture of a disabled button.

#include "ProcedureDialogSupport.h"

#include "exchange/windows/ProcedurePictures.h"
#include "exchange/windows/ToolButtFrm.h"

#include <QPushButton>

namespace kora {
namespace {

using namespace kora::test;

class ToolButtFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_form.Move(0, 0, 6000, 3000);
        for (forms::CommandButton* b : {&m_save, &m_undo}) {
            b->Move(b == &m_save ? 60 : 600, 60, 375, 375);
            ButtonTip().Watch(*b);
        }
        m_save.SetTag(" Salva ");
        m_undo.SetTag(" Annulla ");
        ButtonTip().CursorPos = [this] { return m_cursor; };
        m_form.Show();
        Settle();
        // Whatever the showing of the window made of the real pointer.
        ButtonTip().ShutDown();
    }
    void TearDown() override { UnloadButtonTip(); }
    void Over(forms::CommandButton& b) {
        m_cursor = b.Widget()->mapToGlobal(QPoint(5, 5));
        ButtonTip().CheckButt(b);
    }
    void Leave() { m_cursor = QPoint(-100, -100); }
    void Tick() { ButtonTip().Timer1.OnTimer(); }
    forms::Form m_form{"TipHost"};
    forms::CommandButton m_save{m_form, "Save"};
    forms::CommandButton m_undo{m_form, "Undo"};
    QPoint m_cursor;
};

TEST_F(ToolButtFrmTest, TheTipFollowsTheMouseOverTheButtons) {
    ToolButtFrm& tip = ButtonTip();
    // Leaving before the first tick shows nothing.
    Over(m_save);
    EXPECT_TRUE(tip.Timer1.Enabled());
    EXPECT_EQ(tip.Timer1.Interval(), 750);
    Leave();
    Tick();
    EXPECT_FALSE(tip.PopUpShown());
    EXPECT_FALSE(tip.Timer1.Enabled());
    // Resting: shown at the first tick, with the button's text.
    Over(m_save);
    Tick();
    EXPECT_TRUE(tip.PopUpShown());
    EXPECT_EQ(tip.ButtLab.Caption(), " Salva ");
    EXPECT_EQ(tip.Timer1.Interval(), 100);
    // To the next button: the tip moves at once with the new text.
    Over(m_undo);
    EXPECT_TRUE(tip.PopUpShown());
    EXPECT_EQ(tip.ButtLab.Caption(), " Annulla ");
    EXPECT_EQ(tip.Watched(), &m_undo);
    // A press hides it.
    QTest::mousePress(m_undo.Widget(), Qt::LeftButton);
    EXPECT_FALSE(tip.PopUpShown());
    EXPECT_FALSE(tip.Timer1.Enabled());
    QTest::mouseRelease(m_undo.Widget(), Qt::LeftButton);
}

TEST_F(ToolButtFrmTest, ATipNearTheLeftEdgeStartsAtZero) {
    m_cursor = QPoint(2, 300);
    ButtonTip().CheckButt(m_save);
    EXPECT_EQ(ButtonTip().Placement().left(), 0);
    EXPECT_EQ(ButtonTip().Placement().top(), 316);
}

TEST_F(ToolButtFrmTest, ADisabledButtonShowsTheGreyPictureOfItsCell) {
    forms::PictureClip strip{m_form, "Strip"};
    strip.SetCols(ProcedurePictureCount);
    strip.SetRows(2);
    strip.SetPicture(ProcedurePictureStrip());
    for (bool on : {false, true}) {
        ToolButtFrm::ButtonEnable(m_save, strip, 3, on);
        EXPECT_EQ(m_save.Enabled(), on);
        const QImage shown = m_save.Button()->icon().pixmap(strip.GraphicCell(3).size()).toImage();
        const QImage cell = strip.GraphicCell(on ? 3 : ProcedurePictureCount + 3);
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  cell.convertToFormat(QImage::Format_ARGB32));
    }
}

} // namespace
} // namespace kora
