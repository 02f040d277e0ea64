// The owner-drawn bar on its own: sizes, hit tests, the five looks, hover,
// toggle buttons, separators and gaps, and shortcut keys.
#include "shell/windows/ToolPan.h"
#include "ShellWindowSupport.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

using namespace kora;
using namespace kora::shell;

namespace {

// The name serves as argument and caption too, and the tooltip is built from it, so a test can
// tell from the tip which button answered. The code chooses the picture and must be one the
// pictures folder has, or loading fails.
kdbCommand Command(const std::string& name, const std::string& code, int style = 0) {
    kdbCommand c;
    c.Name = name;
    c.Code = code;
    c.Action = "SHOW";
    c.Argument = name;
    c.Caption.push_back({name, "ITA"});
    c.ToolTips.push_back({"Suggerimento " + name, "ITA"});
    c.Style = style;
    return c;
}

// Moves and presses on the picture box reach the bar through its handlers, as in a real window.
// Releases and timer ticks are not wired: the tests call MouseUp and Timer themselves, which lets
// them choose the point and the order.
class Bar : public ::testing::Test {
protected:
    void SetUp() override {
        SetPicturesFolder(test::Examples() + "/pictures");
        form.Move(0, 0, 9000, 3000);
        // The handlers below cut x and y to whole numbers and pass them to the bar as pixels, so
        // the box must report pixels and not its default unit.
        pic.SetScaleMode(forms::ScalePixels);
        pic.Move(0, 0, 8000, 900);
        form.Show();
        // Without tracking Qt sends moves only while a button is held, and hovering would never
        // reach the bar.
        pic.Widget()->setMouseTracking(true);
        pic.OnMouseMove = [this](int b, int s, double x, double y) {
            std::optional<std::string> tip;
            pan.MouseMove(b, s, int(x), int(y), tip);
        };
        pic.OnMouseDown = [this](int b, int s, double x, double y) {
            pan.MouseDown(b, s, int(x), int(y));
        };
        pan.ToolPan = &pic;
        pan.Orientation = 1;
        pan.Style = 1;
        pan.BordeStyle = true;
        pan.AutoSize = true;
    }
    void TearDown() override {
        form.ForceUnload();
        ErrClear(true);
    }
    std::vector<kdbCommand> Standard() {
        // Buttons are numbered from 1 and the vector from 0: c[4] is button 5. Separator and gap
        // take a number as well, 2 and 4. Button 5 answers Shift+F5 (116 with shift 1) through
        // KeyDown, button 1 the character u through KeyPress.
        std::vector<kdbCommand> c = {Command("Uno", "QUIT"), Command("Sep", "QUIT", StyleSeparator),
                                     Command("Due", "HELP", StyleToggle),
                                     Command("Gap", "HELP", StyleGap), Command("Tre", "RECORD")};
        c[4].KbEnabled = true;
        c[4].KbCode = 116;
        c[4].KbShift = 1;
        c[0].KbEnabled = true;
        c[0].KbPress = true;
        c[0].KbCode = 'u';
        return c;
    }
    // The form comes before the picture box built on it, and so is destroyed after it.
    forms::Form form{"BarHost"};
    forms::PictureBox pic{form, "Pic"};
    pxToolPan pan;
};

} // namespace

TEST_F(Bar, SizesPlacesAndHitTests) {
    ASSERT_FALSE(pan.LoadButtons(Standard()));
    EXPECT_EQ(pan.ButtonWidth, 51);
    EXPECT_EQ(pan.ButtonHeight, 51);
    EXPECT_EQ(pan.ButtonLeft(1), 0);
    EXPECT_EQ(pan.ButtonLeft(3), 51 + 8) << "a separator takes 8 pixels";
    EXPECT_EQ(pan.ButtonLeft(5), 59 + 51 + 51) << "a gap takes a button";
    // The points lie on both sides of each edge: button 1 covers 0 to 50, the separator 51 to 58,
    // button 3 59 to 109, the gap 110 to 160 and button 5 161 to 211. Separator, gap and the space
    // past the end answer 0.
    struct Hit {
        int x;
        int button;
    } hits[] = {{0, 1},   {50, 1},  {51, 0},  {58, 0},  {59, 3}, {109, 3},
                {110, 0}, {160, 0}, {161, 5}, {211, 5}, {212, 0}};
    for (const Hit& h : hits)
        EXPECT_EQ(pan.ButtonFromPoint(h.x, 10), h.button) << h.x;

    pxToolPan small;
    small.Style = 2;
    form.Show();
    small.ToolPan = &pic;
    ASSERT_FALSE(small.LoadButtons({Command("A", "QUIT")}));
    EXPECT_EQ(small.ButtonWidth, 19);
    EXPECT_EQ(small.ButtonHeight, 19);
}

TEST_F(Bar, FiveLooksHoverPressAndToggle) {
    ASSERT_FALSE(pan.LoadButtons(Standard()));
    // LookOf gives 0 for flat, 1 raised, 2 pushed, 3 disabled, 4 pushed and disabled.
    EXPECT_EQ(pan.LookOf(1), 0);
    QWidget* w = pic.Widget();
    QTest::mouseMove(w, test::ButtonCentre(pan, 1));
    forms::DoEvents();
    EXPECT_EQ(pan.ButtonSelected(), 1);
    EXPECT_EQ(pan.LookOf(1), 1) << "raised under the mouse";
    test::SaveScreenshot(w, "shell-bar-raised");
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, test::ButtonCentre(pan, 1));
    EXPECT_EQ(pan.LookOf(1), 2) << "pushed while held";
    test::SaveScreenshot(w, "shell-bar-pushed");
    int clicked = 0;
    // The click goes to the button that took the press, not to the one under the release: 400 lies
    // beyond the last button, which ends at 211.
    pan.MouseUp(1, 0, 400, 10, clicked);
    EXPECT_EQ(clicked, 1) << "released elsewhere, still a click";
    EXPECT_FALSE(pan.Value(1));

    // A toggle stays down from one click to the next.
    pan.MouseDown(1, 0, pan.ButtonLeft(3) + 5, 5);
    pan.MouseUp(1, 0, pan.ButtonLeft(3) + 5, 5, clicked);
    EXPECT_EQ(clicked, 3);
    EXPECT_TRUE(pan.Value(3));
    pan.MouseDown(1, 0, pan.ButtonLeft(3) + 5, 5);
    pan.MouseUp(1, 0, pan.ButtonLeft(3) + 5, 5, clicked);
    EXPECT_FALSE(pan.Value(3));

    // Disabled: no raised look, no press, but the tooltip.
    pan.SetButtonEnabled(5, false);
    EXPECT_EQ(pan.LookOf(5), 3);
    std::optional<std::string> tip;
    pan.MouseMove(0, 0, pan.ButtonLeft(5) + 3, 3, tip);
    EXPECT_EQ(tip.value_or("?"), "Suggerimento Tre");
    EXPECT_EQ(pan.LookOf(5), 3);
    pan.MouseDown(1, 0, pan.ButtonLeft(5) + 3, 3);
    // With no press taken MouseUp still writes clicked, setting it to 0, so the number of an
    // earlier click does not linger.
    pan.MouseUp(1, 0, pan.ButtonLeft(5) + 3, 3, clicked);
    EXPECT_EQ(clicked, 0);
    pan.SetValue(5, true);
    EXPECT_EQ(pan.LookOf(5), 4) << "pushed and disabled";
    test::SaveScreenshot(w, "shell-bar-disabled");

    // Moving with the button held changes nothing; a timer tick with the
    // mouse elsewhere puts the look back.
    pan.MouseMove(0, 0, 5, 5, tip);
    EXPECT_EQ(pan.ButtonSelected(), 1);
    pan.MouseMove(1, 0, pan.ButtonLeft(3) + 5, 5, tip);
    EXPECT_FALSE(tip);
    EXPECT_EQ(pan.ButtonSelected(), 1);
    int selected = -1;
    pan.TimerTag.clear();
    // The tick is told where the mouse is. At 5,5 it is still over button 1 and the selection
    // stays; 700 is past the last button, so the selection falls to 0 and the look to flat.
    pan.Timer(selected, std::make_pair(5, 5));
    EXPECT_EQ(selected, 1);
    pan.Timer(selected, std::make_pair(700, 5));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(pan.LookOf(1), 0);
}

TEST_F(Bar, TimerBetweenPressAndReleaseCancelsTheClick) {
    ASSERT_FALSE(pan.LoadButtons(Standard()));
    pan.MouseDown(1, 0, 5, 5);
    int selected = -1, clicked = 0;
    pan.Timer(selected, std::make_pair(900, 5));
    // The release falls on the very button that was pressed, yet gives no click: the tick with the
    // mouse outside has already dropped the press. Without that tick even a release outside
    // counts, as the test above shows.
    pan.MouseUp(1, 0, 5, 5, clicked);
    EXPECT_EQ(clicked, 0);
}

TEST_F(Bar, ShortcutKeys) {
    std::vector<kdbCommand> c = Standard();
    c[4].Visible = false;
    ASSERT_FALSE(pan.LoadButtons(c));
    EXPECT_EQ(pan.KeyDown(116, 1), 5) << "a hidden command's key still finds its button";
    // The shift state must match as well as the key code.
    EXPECT_EQ(pan.KeyDown(116, 0), 0);
    EXPECT_EQ(pan.KeyPress('u'), 1);
    pan.SetButtonEnabled(1, false);
    EXPECT_EQ(pan.KeyPress('u'), 1) << "KeyPress keeps the key of loading time";
    pan.SetButtonEnabled(5, false);
    EXPECT_EQ(pan.KeyDown(116, 1), 0) << "KeyDown honours the key's state now";
}

TEST_F(Bar, MissingPicturesFailTheLoading) {
    std::vector<kdbCommand> c = {Command("Uno", "QUIT"), Command("Due", "NESSUNA"),
                                 Command("Tre", "HELP")};
    // LoadButtons returns true when it fails, hence the ASSERT_FALSE around the loads that must
    // succeed. It stops at the command without a picture, so the third is not loaded.
    EXPECT_TRUE(pan.LoadButtons(c));
    EXPECT_EQ(pan.ButtonCount(), 2) << "the buttons before it remain";
    ErrClear(true);
}

TEST_F(Bar, SecondPartWithKeyPictures) {
    // "%%" begins the caption's second part, where names in braces stand for key pictures. The
    // test asks only that loading succeeds; the drawing is saved for the eye and compared with
    // nothing.
    std::vector<kdbCommand> c = {Command("Conferma%%premi {enter} o {boh}", "QUIT")};
    ASSERT_FALSE(pan.LoadButtons(c));
    test::SaveScreenshot(pic.Widget(), "shell-bar-second-part");
}
