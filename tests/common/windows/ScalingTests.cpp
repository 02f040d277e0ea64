// Screen scaling, font steps and button rows; the tag store and the
// placement routines; the file dialog routine.
#include "TestSupport.h"
#include "WindowsFixture.h"

#include "common/windows/FileDialog.h"
#include "common/windows/FormTags.h"
#include "common/windows/MsgForm.h"
#include "common/windows/ScreenScaling.h"
#include "common/windows/WindowPlacement.h"

#include <QImage>
#include <filesystem>
#include <tuple>
#include <unistd.h>

namespace kora::test {
namespace {

// Carries the sizes that the scaling and font-step tests multiply or step from. The numbers given
// to Move are left, top, width and height in twips, and the tests repeat them as literals (5190,
// 600, 3555, 210), so a change here must be made there too.
class Designed : public forms::Form {
public:
    Designed() : forms::Form("Designed") {
        Move(600, 300, 5190, 2985);
        Field.Move(900, 210, 3555, 1335);
        Box.Move(0, 2000, 5000, 600);
    }
    forms::TextBox Field{*this, "Field"};
    forms::PictureBox Box{*this, "Box"};
    forms::Timer Tick{*this, "Tick"};
};

class ScalingTest : public WindowsTest {};

TEST_F(ScalingTest, WindowsGrowByTheScreenWidthAndFontsByItsStep) {
    // The factor is the screen width over 640, so 800 gives 1.25 and 960 gives 1.5. Points are
    // added to the 8.25 base only for the listed widths. At 720 and 960 the windows still grow,
    // but the fonts stay as they are.
    struct Case {
        int pixels;
        double factor;
        double points; // -1: fonts keep their size
    } cases[] = {{640, 1, 0},    {800, 1.25, 2},   {1024, 1.6, 4}, {1280, 2, 8},
                 {1600, 2.5, 8}, {720, 1.125, -1}, {960, 1.5, -1}};
    for (const Case& c : cases) {
        forms::Screen::SetSizeForTests(c.pixels, c.pixels * 3 / 4);
        // A new form for each case, built after the screen size is set: the expected values are
        // multiples of the constructor's sizes, and scaling the same form twice would compound the
        // factors.
        Designed form;
        ScaleFormToScreen(form);
        ScaleFontsToScreen(form);
        EXPECT_DOUBLE_EQ(form.Width(), 5190 * c.factor) << c.pixels;
        EXPECT_DOUBLE_EQ(form.Left(), 600 * c.factor) << c.pixels;
        EXPECT_DOUBLE_EQ(form.Field.Width(), 3555 * c.factor) << c.pixels;
        EXPECT_DOUBLE_EQ(form.Field.Top(), 210 * c.factor) << c.pixels;
        // The sum goes through RealizedSize because a font takes a size it can show, not any
        // fraction asked for. The unscaled 8.25 is compared as it stands.
        double expected = c.points < 0 ? 8.25 : forms::RealizedSize(8.25 + c.points);
        EXPECT_DOUBLE_EQ(form.Field.FontSize(), expected) << c.pixels;
        forms::Font f;
        double step = ScaleFontSize(f);
        // ScaleFontSize returns the size it arrives at, and 0 when the screen width has no step.
        // At 640 the step adds nothing, yet the answer is still the realized 8.25 and not 0.
        EXPECT_DOUBLE_EQ(step, c.points < 0 ? 0 : forms::RealizedSize(8.25 + c.points)) << c.pixels;
    }
}

TEST_F(ScalingTest, TheMessageBoxIsScaledOnItsScreen) {
    struct Case {
        int pixels;
        double labelFont;
    } cases[] = {{640, 9.75}, {800, 12}, {1024, 13.5}, {1280, 18}};
    for (const Case& c : cases) {
        forms::Screen::SetSizeForTests(c.pixels, c.pixels * 3 / 4);
        double width = 0, font = 0, button = 0;
        // The handler has to be in place before ShowMessage, which does not return while the box
        // is up. It reads the measures while the box is shown, and its Hide ends the modal wait.
        // The cast holds because the modal form here is the MsgForm that ShowMessage opens.
        WhenModal([&](forms::Form& f) {
            auto& box = static_cast<MsgForm&>(f);
            width = f.Width();
            font = box.Label1.FontSize();
            button = box.Command1(0).Width();
            f.Hide();
        });
        ShowMessage("Ok", 0);
        EXPECT_DOUBLE_EQ(font, c.labelFont) << c.pixels;
        EXPECT_DOUBLE_EQ(button, 1275 * c.pixels / 640.0) << c.pixels;
        // Only a lower bound, unlike the exact button width: at 800 pixels the box must be at
        // least 5190 * 1.25 = 6487.5 twips wide, and may be wider.
        EXPECT_GE(width, 5190 * c.pixels / 640.0) << c.pixels;
    }
}

TEST_F(ScalingTest, StepFontSizeMovesToTheNextShownSize) {
    Designed form;
    // Shown sizes lie 0.75 points apart here: one step up takes 8.25 to 9, two steps down pass
    // 8.25 and end at 7.5, and a step of 0 changes nothing.
    StepFontSize(form.Field, 1);
    EXPECT_DOUBLE_EQ(form.Field.FontSize(), 9);
    StepFontSize(form.Field, -2);
    EXPECT_DOUBLE_EQ(form.Field.FontSize(), 8.25 - 0.75);
    StepFontSize(form.Field, 0);
    EXPECT_DOUBLE_EQ(form.Field.FontSize(), 7.5);
}

// A button box with each kind of button that AllineButts treats differently: three ordinary ones,
// a close button, a hidden one and one without a caption. They all start at the top of the box, so
// any spread between them comes from the routine.
class ButtonRow : public forms::Form {
public:
    ButtonRow() : forms::Form("ButtonRow") {
        Move(0, 0, 6000, 4000);
        Box.SetScaleMode(forms::ScaleTwips);
        Box.SetBorderStyle(0);
        const char* captions[] = {"&Elimina", "&Nuovo", "&Modifica"};
        // The tab order differs from the order of creation on purpose: by tab the row reads
        // Buttons[1], Buttons[2], Buttons[0]. A routine that went by creation order would fail the
        // position checks.
        int tabs[] = {3, 1, 2};
        for (int i = 0; i < 3; ++i) {
            Buttons[i] =
                std::make_unique<forms::CommandButton>(*this, "B" + std::to_string(i), &Box);
            Buttons[i]->SetCaption(captions[i]);
            Buttons[i]->SetTabIndex(tabs[i]);
            Buttons[i]->Move(0, 0, 1000, 400);
        }
        Close.SetCaption("Chi&udi");
        Close.Move(0, 0, 1000, 400);
        Hidden.SetCaption("&Nascosto");
        Hidden.SetVisible(false);
        // 77 and 88 are places the layout would not give by chance, so a button that was moved by
        // mistake shows up.
        Hidden.Move(77, 0, 1000, 400);
        Empty.Move(88, 0, 1000, 400);
    }
    // Declared before the buttons because they take its address as their container. Members are
    // destroyed in reverse order, so the box also outlives them.
    forms::PictureBox Box{*this, "Box"};
    std::unique_ptr<forms::CommandButton> Buttons[3];
    forms::CommandButton Close{*this, "Close", &Box};
    forms::CommandButton Hidden{*this, "Hidden", &Box};
    forms::CommandButton Empty{*this, "Empty", &Box};
};

TEST_F(ScalingTest, AllineButtsOrdersByTabWrapsAndKeepsTheCloseButtonRight) {
    ButtonRow form;
    ASSERT_TRUE(AllineButts(form.Box, &form.Close));
    forms::CommandButton& nuovo = *form.Buttons[1];
    forms::CommandButton& modifica = *form.Buttons[2];
    forms::CommandButton& elimina = *form.Buttons[0];
    // With a common width w the row starts at 0, w and 2w. The tab indexes 1, 2, 3 must come out
    // unchanged, since they are what the order was read from.
    EXPECT_EQ(nuovo.Left(), 0);
    EXPECT_EQ(modifica.Left(), nuovo.Width());
    EXPECT_EQ(elimina.Left(), 2 * nuovo.Width());
    EXPECT_EQ(nuovo.TabIndex(), 1);
    EXPECT_EQ(modifica.TabIndex(), 2);
    EXPECT_EQ(elimina.TabIndex(), 3);
    EXPECT_EQ(nuovo.Width(), elimina.Width());
    // The close button does not share the common width. It is set apart by being passed as the
    // second argument, and its right edge ends exactly at the inner width of the box.
    EXPECT_NE(form.Close.Width(), nuovo.Width());
    EXPECT_DOUBLE_EQ(form.Close.Left() + form.Close.Width(), form.Box.ScaleWidth());
    EXPECT_EQ(form.Hidden.Left(), 77) << "hidden buttons keep their place";
    EXPECT_EQ(form.Empty.Left(), 88) << "buttons without caption keep their place";
    // The box itself is moved as well: its lower edge must rest on the bottom of the form's inner
    // area, whatever height the rows need.
    EXPECT_DOUBLE_EQ(form.Box.Top() + form.Box.Height(), form.ScaleHeight());

    // A narrow window wraps the row; the close button ends its own row.
    form.Move(0, 0, 2 * nuovo.Width() + 200, 4000);
    // The second call works on buttons that are already arranged, so the routine must be
    // repeatable. The form now has room for two common widths and 200 twips, which sends the third
    // button by tab order to the start of a new row.
    ASSERT_TRUE(AllineButts(form.Box, &form.Close));
    EXPECT_EQ(elimina.Left(), 0);
    EXPECT_GT(elimina.Top(), 0);
    EXPECT_DOUBLE_EQ(form.Close.Left() + form.Close.Width(), form.Box.ScaleWidth());
    EXPECT_GT(form.Box.Height(), nuovo.Height());
}

TEST_F(ScalingTest, AllineButtsBoxHeightIsItsRowsAndHalfItsFrame) {
    // Expected height is rows times button height plus half the frame, in twips even when the box
    // counts in pixels. For the last case, 26 pixels are 26 * 15 = 390 twips, so two rows and a 30
    // twip half frame make 810.
    struct Case {
        int border;
        int scaleMode;
        bool narrow;
        int rows;
    } cases[] = {{0, forms::ScaleTwips, false, 1},
                 {1, forms::ScaleTwips, false, 1},
                 {1, forms::ScaleTwips, true, 2},
                 {1, forms::ScalePixels, false, 1},
                 {1, forms::ScalePixels, true, 2}};
    for (const Case& c : cases) {
        ButtonRow form;
        form.Box.SetBorderStyle(c.border);
        form.Box.SetScaleMode(c.scaleMode);
        bool pixels = c.scaleMode == forms::ScalePixels;
        // The buttons get their size after the scale mode is set, because the numbers are read in
        // the unit of the box: 66 by 26 pixels are 990 by 390 twips, close to the 1000 by 400 of
        // the twips cases.
        for (auto& b : form.Buttons)
            b->Move(0, 0, pixels ? 66 : 1000, pixels ? 26 : 400);
        form.Close.Move(0, 0, pixels ? 66 : 1000, pixels ? 26 : 400);
        if (c.narrow) form.Move(0, 0, 2 * 1000 + 600, 4000);
        ASSERT_TRUE(AllineButts(form.Box, &form.Close));
        double rowTwips = 400 - (pixels ? 10 : 0); // 26 pixels
        double halfFrame = c.border ? 2 * 15 : 0;
        EXPECT_DOUBLE_EQ(form.Box.Height(), c.rows * rowTwips + halfFrame)
            << "border " << c.border << " mode " << c.scaleMode << " narrow " << c.narrow;
        EXPECT_DOUBLE_EQ(form.Box.Top() + form.Box.Height(), form.ScaleHeight());
    }
}

TEST(TagStoreTest, KeysValuesAndRemovals) {
    // A key is trimmed, put in capitals and wrapped in "$" and "=", and neither sign is doubled if
    // already there. A single character is too short for a key and gives an empty string.
    struct KeyCase {
        const char* key;
        const char* normalised;
    } keys[] = {{" name", "$NAME="}, {"ID=", "$ID="}, {"X", ""}, {"$childkey", "$CHILDKEY="}};
    for (const KeyCase& k : keys)
        EXPECT_EQ(TagKey(k.key), k.normalised) << k.key;

    forms::Form form("F");
    form.SetTag("$NAME=LIST;$ID=2;$ID=5");
    // A key may occur more than once, and the last argument picks the occurrence, counted from 1.
    // Past the end the answer is empty; 0 or less means the first one.
    EXPECT_EQ(TagValue(form, "ID", 2), "5");
    EXPECT_EQ(TagValue(form, "ID", 3), "");
    EXPECT_EQ(TagValue(form, "ID", 0), "2");
    // TagValueAt takes the position by reference and writes back the one it used, so -4 becomes 1.
    int n = -4;
    EXPECT_EQ(TagValueAt(form, "ID", n), "2");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(TagName(form), "LIST");
    EXPECT_EQ(TagId(form), 2);
    // Removal goes by key and value and returns what was removed. When no entry has that value it
    // returns an empty string and leaves the tag alone.
    EXPECT_EQ(TagRemove(form, "ID", "2"), "2");
    EXPECT_EQ(form.Tag(), "$NAME=LIST;$ID=5");
    EXPECT_EQ(TagRemove(form, "ID", "9"), "");
    EXPECT_EQ(form.Tag(), "$NAME=LIST;$ID=5");

    form.SetTag("$NAME=LIST;$ID=2;$ID=25");
    // With 3 as the last argument both ID entries give way to the single new one. With 0, as in
    // the next call, the value is added behind those present, so 8 reads back as the second ID.
    TagSet(form, "ID", "7", 3);
    EXPECT_EQ(form.Tag(), "$NAME=LIST;$ID=7");
    TagSet(form, "ID", "8", 0);
    EXPECT_EQ(TagValue(form, "ID", 2), "8");
    form.SetTag("$ID=2;$ID=25");
    TagRemove(form, "ID", "2");
    EXPECT_EQ(form.Tag(), "$ID=25") << "a value that heads another leaves it whole";
    // TagJoin drops the separators at the outer ends of both parts and puts one between them, or
    // none if a part is empty.
    EXPECT_EQ(TagJoin(";a;", ";b"), "a;b");
    EXPECT_EQ(TagJoin("", "b;"), "b");
    form.SetTag("");
    std::string key = MakeChildKey(form);
    EXPECT_EQ(key.size(), 12u);
    // The key is made once: a second call on the same form must return the first key and not a new
    // one.
    EXPECT_EQ(MakeChildKey(form), key);
}

class Child : public forms::Form {
public:
    explicit Child(const char* name) : forms::Form(name) { SetMdiChild(true); }
    // A nonzero cancel stops the unload, so setting refuse to 1 makes this window veto its
    // closing.
    void Form_QueryUnload(int& cancel, int) override { cancel = refuse; }
    int refuse = 0;
};

TEST(TagStoreTest, DisableAndRestoreTheOtherChildWindows) {
    Child a("A"), b("B"), c("C");
    for (Child* w : {&a, &b, &c})
        w->Load();
    a.SetTag("$NAME=LIST;$ID=1");
    b.SetTag("$NAME=LIST;$ID=2");
    c.SetTag("$NAME=CARD;$ID=1");
    // Disabled by the test itself before DisableChildren runs, so that RestoreChildren has a
    // window it must not enable.
    c.SetEnabled(false);
    DisableChildren(a, "");
    EXPECT_TRUE(a.Enabled());
    EXPECT_FALSE(b.Enabled());
    EXPECT_FALSE(c.Enabled());
    RestoreChildren(a);
    EXPECT_TRUE(b.Enabled());
    EXPECT_FALSE(c.Enabled()) << "a window disabled before stays disabled";
    // The note that a window was disabled by DisableChildren is kept in that window's tag and must
    // be gone after the restore. If it stayed behind, a later restore could enable a window that
    // had been disabled for another reason.
    EXPECT_EQ(TagValue(b, "DISABLED="), "");
    std::string markers;
    AddFormMarker(b, markers, false);
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the 2 of the ID would be read as part of the character code.
    EXPECT_EQ(markers, "^LIST\xA7"
                       "2^");
    DisableChildren(a, markers);
    EXPECT_FALSE(b.Enabled());
    RestoreChildren(a);

    b.refuse = 1;
    // True means that closing was refused. One refusing window is enough to keep the others loaded
    // too, so the windows must be asked before any is unloaded.
    EXPECT_TRUE(CloseAllChildren(false));
    EXPECT_TRUE(a.IsLoaded());
    EXPECT_TRUE(c.IsLoaded());
    for (Child* w : {&a, &b, &c})
        w->refuse = 0;
    EXPECT_FALSE(CloseAllChildren(false));
    EXPECT_FALSE(a.IsLoaded());
}

TEST(TagStoreTest, LayoutInAnIniFile) {
    kora::test::ScratchDir dir;
    std::string file = dir.file("layout.ini");
    forms::Form form("F");
    form.SetTag("$NAME=LIST");
    form.Move(150, 300, 6000, 4500);
    SaveFormLayout(form, file);
    form.Move(0, 0, 1000, 1000);
    // Mode 4 brings back the position alone, so the width stays at the 1000 set after saving; mode
    // 2 brings back the size as well.
    RestoreFormLayout(form, file, 4);
    EXPECT_EQ(form.Left(), 150);
    EXPECT_EQ(form.Width(), 1000) << "position only";
    RestoreFormLayout(form, file, 2);
    EXPECT_EQ(form.Width(), 6000);
    form.SetBorderStyle(forms::BorderFixedDialog);
    form.Move(10, 10, 1000, 1000);
    RestoreFormLayout(form, file, 2);
    // Under a fixed border the saved left of 150 is not applied either: the form stays at 10.
    EXPECT_EQ(form.Left(), 10);
    EXPECT_EQ(form.Width(), 1000) << "a fixed border keeps its size";
    WriteFormIni(form, "Colonne", "12", file);
    EXPECT_EQ(ReadFormIniInt(form, "Colonne", 3, file), 12);
    EXPECT_EQ(ReadFormIni(form, "Manca", "def", file), "def");
}

TEST_F(ScalingTest, PlacementRoutines) {
    forms::Screen::SetSizeForTests(640, 480); // 9600 x 7200 twips
    forms::Form form("F");
    form.Move(0, 0, 6000, 3000);
    PlaceInQuarter(form, 2);
    // Quarter 2 lies on the right: 9600 - 6000 = 3600 puts the right edge of the form on the
    // screen's edge.
    EXPECT_EQ(form.Left(), 3600);
    // Larger than the screen, which separates the two centring routines: CenterForm lets the left
    // edge go negative, while CenterOnScreen stops at 0 so that the top left corner stays in view.
    form.Move(0, 0, 12000, 9000);
    CenterForm(form);
    EXPECT_LT(form.Left(), 0);
    CenterOnScreen(form);
    EXPECT_EQ(form.Left(), 0);
    EXPECT_EQ(form.Top(), 0);
    form.Move(0, 0, 3000, 1500);
    PlaceTwoThirds(form);
    // Two thirds of the free width lie to the left: (9600 - 3000) * 2 / 3 = 4400.
    EXPECT_EQ(form.Left(), 4400);

    forms::PictureBox box(form, "Box");
    box.SetBorderStyle(0);
    box.Move(0, 0, 3000, 1000);
    forms::Label label(form, "L", &box);
    label.Move(0, 0, 1000, 200);
    PlaceInContainer(label, 4);
    // Position 4 centres both ways: (1000 - 200) / 2 = 400 and (3000 - 1000) / 2 = 1000. The box
    // has no border, so its inner area is its full size.
    EXPECT_EQ(label.Top(), 400);
    EXPECT_EQ(label.Left(), 1000);

    // The key is cleared to 0 only for Tab (9) or Escape (27) together with Alt (4). Tab alone,
    // Alt with another key and Escape with Shift (1) pass unchanged.
    struct AltCase {
        int key, shift, after;
    } alts[] = {{9, 4, 0}, {27, 4, 0}, {9, 0, 9}, {65, 4, 65}, {27, 1, 27}};
    for (const AltCase& a : alts) {
        int key = a.key;
        NoAltTab(key, a.shift);
        EXPECT_EQ(key, a.after);
    }

    form.Show();
    SetTopMost(form, true);
    EXPECT_TRUE(IsTopMost(form));
    // The fourth argument keeps the window on view when topmost is taken away. Without it, as in
    // the next call, the window is hidden too, which sets up the hidden case after it.
    SetTopMost(form, false, false, true);
    EXPECT_FALSE(IsTopMost(form));
    EXPECT_TRUE(form.Visible());
    SetTopMost(form, false);
    EXPECT_FALSE(form.Visible());
    SetTopMost(form, true, true);
    EXPECT_FALSE(form.Visible()) << "only if visible: a hidden window is left alone";
    EXPECT_FALSE(IsTopMost(form));

    forms::TextBox disabled(form, "T");
    disabled.SetEnabled(false);
    // A disabled control cannot take the focus; the routine has to cope with that quietly instead
    // of raising an error.
    EXPECT_NO_THROW(SafeSetFocus(&disabled));
    form.Unload();
}

TEST_F(ScalingTest, SunkenFramesAreDrawnOnePixelOutsideTheTaggedControls) {
    forms::Form form("Framed");
    form.Move(0, 0, 6000, 4000);
    forms::TextBox framed(form, "Framed");
    framed.Move(300, 300, 1500, 300);
    // Small letters here and capitals on the menu: the mark is matched in either case, so the menu
    // is left out for being a menu and not for its spelling.
    framed.SetTag("ol");
    forms::TextBox plain(form, "Plain");
    plain.Move(300, 1500, 1500, 300);
    forms::Menu menu(form, "MnuFile");
    menu.SetTag("OL");
    Draw3DFrames(form);
    const std::int32_t grey = forms::RGB(128, 128, 128), white = forms::RGB(255, 255, 255);
    // In pixels of 15 twips the control starts at 20, 20 and measures 100 by 20, so it covers 20
    // to 119 across and 20 to 39 down. The lines at 19, 120 and 40 are the first pixels outside
    // it. Grey above and left with white below and right gives the sunken look. The order counts,
    // as lines are compared by index.
    std::vector<forms::Form::DrawnLine> expected = {{19, 19, 120, 19, grey},
                                                    {19, 19, 19, 40, grey},
                                                    {19, 40, 120, 40, white},
                                                    {120, 19, 120, 40, white}};
    ASSERT_EQ(form.DrawnLines().size(), expected.size()) << "only the tagged control, never a menu";
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& l = form.DrawnLines()[i];
        const auto& e = expected[i];
        EXPECT_EQ(std::tie(l.x1, l.y1, l.x2, l.y2, l.colour),
                  std::tie(e.x1, e.y1, e.x2, e.y2, e.colour))
            << i;
    }
    // The recorded lines alone do not prove any painting, so two points are read from the rendered
    // window: one on the left line between its ends, one on the bottom line.
    QImage image = form.Client()->grab().toImage();
    EXPECT_EQ(forms::FromQColor(image.pixelColor(19, 30)), grey) << "the left edge is drawn";
    EXPECT_EQ(forms::FromQColor(image.pixelColor(70, 40)), white) << "the bottom edge is drawn";
    form.Cls();
    EXPECT_TRUE(form.DrawnLines().empty());
}

TEST_F(ScalingTest, FileDialogCompletesItsArgumentsAndCancelIsAnEmptyAnswer) {
    kora::test::ScratchDir dir;
    setenv("KORA62_LIBDIR", KORA_BINARY_DIR "/lib", 1);
    forms::CommonDialog* seen = nullptr;
    // The handler stands in for the user: returning false is a cancel, returning true accepts the
    // FileName it has set.
    forms::CommonDialog::SetAnswerForTests([&](forms::CommonDialog& d, int) {
        seen = &d;
        return false;
    });
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ErrSave("Chiamante");
    EXPECT_EQ(GetFileName(std::string("Archivio di origine (*.DAT)|*.DAT")), "");
    ASSERT_NE(seen, nullptr);
    // Only a filter was passed, so the title is completed from its description, the part before
    // the bar.
    EXPECT_EQ(seen->DialogTitle, "Archivio di origine (*.DAT)");
    EXPECT_EQ(seen->FileName, "");
    EXPECT_EQ(seen->Filter, "Archivio di origine (*.DAT)|*.DAT");
    EXPECT_EQ(seen->Flags, 526340);
    EXPECT_EQ(ErrState().SavedNumber, 0) << "a cancel leaves no saved error";

    std::string proposed = dir.file("STAMPA.PRN");
    std::string extension;
    forms::CommonDialog::SetAnswerForTests([&](forms::CommonDialog& d, int action) {
        extension = d.DefaultExt;
        EXPECT_EQ(action, 2);
        d.FileName = dir.file("STAMPA.PRN");
        // Changes the current folder as browsing in a dialog can do. GetFileName has to go back
        // afterwards, which the check on the folder below relies on.
        if (chdir(dir.str().c_str()) != 0) ADD_FAILURE();
        return true;
    });
    EXPECT_EQ(GetFileName(std::string("File di scarico (*.prn)|*.PRN"), 2, proposed), proposed);
    EXPECT_EQ(extension.substr(extension.size() - 3), "PRN");
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_NE(std::string(after), dir.str()) << "the program's folder is current again";
    // The handler refers to local variables of this test, so it must be taken out before they go
    // out of scope.
    forms::CommonDialog::SetAnswerForTests(nullptr);
    if (chdir(before) != 0) ADD_FAILURE();
}

} // namespace
} // namespace kora::test
