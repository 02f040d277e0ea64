// Controls: fonts, keys, control arrays, the message-bus label, text box
// limits, lists and menus.
#include "platform/forms/DeviceContext.h"
#include "platform/forms/Forms.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace forms;

namespace {

TEST(FontTest, SizesRoundToWholePixelsAndNamesMapToInstalledFonts) {
    struct Case {
        double asked, shown;
    } sizes[] = {{8.25, 8.25}, {8, 8.25},    {10, 9.75}, {10.25, 10.5},
                 {12, 12},     {9.75, 9.75}, {18.25, 18}};
    for (const Case& c : sizes)
        EXPECT_DOUBLE_EQ(RealizedSize(c.asked), c.shown) << c.asked;
    // The lookup ignores case and blanks at the end, as "courier new " shows.
    struct Name {
        const char* asked;
        const char* family;
    } names[] = {{"MS Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"},
                 {"Courier New", "Liberation Mono"},   {"Times New Roman", "Liberation Serif"},
                 {"Fixedsys", "DejaVu Sans Mono"},     {"courier new ", "Liberation Mono"}};
    for (const Name& n : names)
        EXPECT_EQ(MappedFamily(n.asked), n.family) << n.asked;
}

// Return and Enter share code 13, so the way back can give just one of them. It gives Key_Return,
// and Key_Enter is left out of the reverse check.
TEST(KeysTest, QtKeysBecomeVirtualKeysAndBack) {
    struct Case {
        int qt, vk;
    } cases[] = {{Qt::Key_Return, 13}, {Qt::Key_Enter, 13},  {Qt::Key_Escape, 27},
                 {Qt::Key_F1, 112},    {Qt::Key_F12, 123},   {Qt::Key_A, 65},
                 {Qt::Key_9, 57},      {Qt::Key_Left, 37},   {Qt::Key_Delete, 46},
                 {Qt::Key_Space, 32},  {Qt::Key_Up, 38},     {Qt::Key_Right, 39},
                 {Qt::Key_Down, 40},   {Qt::Key_Tab, 9},     {Qt::Key_Backspace, 8},
                 {Qt::Key_F5, 116},    {Qt::Key_PageUp, 33}, {Qt::Key_Home, 36}};
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyOf(c.qt), c.vk) << c.qt;
        if (c.qt != Qt::Key_Enter) {
            EXPECT_EQ(QtKeyOf(c.vk), c.qt) << c.vk;
        }
    }
    // The keypad's operators have their own codes; the main keyboard's signs,
    // typed into values, are other keys.
    struct SignCase {
        int qt;
        Qt::KeyboardModifiers modifiers;
        int vk;
    } signs[] = {
        {Qt::Key_Plus, Qt::KeypadModifier, 107},     {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106}, {Qt::Key_Slash, Qt::KeypadModifier, 111},
        {Qt::Key_Period, Qt::KeypadModifier, 110},   {Qt::Key_Plus, Qt::NoModifier, 187},
        {Qt::Key_Minus, Qt::NoModifier, 189},        {Qt::Key_Minus, Qt::ShiftModifier, 189},
        {Qt::Key_Comma, Qt::NoModifier, 188},        {Qt::Key_Period, Qt::NoModifier, 190},
        {Qt::Key_Slash, Qt::NoModifier, 191},        {Qt::Key_5, Qt::KeypadModifier, 53},
    };
    for (const SignCase& c : signs)
        EXPECT_EQ(VirtualKeyOf(c.qt, c.modifiers), c.vk) << c.qt;
    // Shift counts 1, Ctrl 2 and Alt 4, added together, so Shift with Alt is 5.
    EXPECT_EQ(ShiftBitsOf(Qt::ShiftModifier | Qt::AltModifier), 5);
    EXPECT_EQ(ShiftBitsOf(Qt::ControlModifier), 2);
}

// The members are built before the constructor body runs, in the order written. File has to stand
// before Recent, which takes its address as the parent menu. The vectors clicked and verbs record
// what the handlers saw, for the tests to compare.
class Panel : public Form {
public:
    Panel() : Form("Panel") {
        Buttons(0).SetCaption("Zero");
        Buttons(0).SetTag("t0");
        Buttons(0).Move(100, 100, 1000, 300);
        // Wire hands each member of the array to this function, also one loaded later: button 2,
        // created by a test after this line, reports its clicks as well. The inner handler keeps a
        // reference to its own button and asks it for its index when clicked.
        Buttons.Wire(
            [this](CommandButton& b) { b.OnClick = [this, &b] { clicked.push_back(b.Index()); }; });
        Bus.OnChange = [this] { verbs.push_back(Bus.Caption()); };
    }
    ControlArray<CommandButton> Buttons{*this, "Buttons"};
    Label Bus{*this, "Bus"};
    TextBox Entry{*this, "Entry"};
    ListBox List1{*this, "List1"};
    Timer Timer1{*this, "Timer1"};
    Menu File{*this, "MnuFile"};
    ControlArray<Menu> Recent{*this, "M_Recent", &File};
    std::vector<int> clicked;
    std::vector<std::string> verbs;
};

TEST(ControlArrayTest, LoadedMembersCopyTheFirstStartHiddenAndCarryTheirIndex) {
    Panel form;
    // Index 1 is skipped on purpose. UBound gives the highest index, 2, and Count the number of
    // members, also 2 here (0 and 2), so code that walks from 0 to UBound must ask Exists first.
    CommandButton& two = form.Buttons.Load(2);
    EXPECT_EQ(two.Caption(), "Zero");
    EXPECT_EQ(two.Tag(), "t0");
    EXPECT_EQ(two.Left(), 100);
    EXPECT_FALSE(two.Visible());
    EXPECT_EQ(form.Buttons.UBound(), 2);
    EXPECT_EQ(form.Buttons.Count(), 2);
    two.Click(); // hidden: no click
    two.SetVisible(true);
    two.Click();
    form.Buttons(0).Click();
    EXPECT_EQ(form.clicked, (std::vector<int>{2, 0}));

    // 360 means the index is already loaded, 340 that there is no such member, and 362 that the
    // member belongs to the form itself and was not added by Load, so it cannot be unloaded.
    struct Bad {
        std::function<void()> call;
        int number;
    } errors[] = {{[&] { form.Buttons.Load(2); }, 360},
                  {[&] { form.Buttons(1); }, 340},
                  {[&] { form.Buttons.Unload(0); }, 362},
                  {[&] { form.Buttons.Unload(5); }, 340}};
    for (const Bad& b : errors) {
        try {
            b.call();
            ADD_FAILURE() << "no error " << b.number;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), b.number);
        }
    }
    form.Buttons.Unload(2);
    EXPECT_FALSE(form.Buttons.Exists(2));
}

// OnChange runs when the caption really differs from the one before, so the same command sent
// twice in a row acts once. A sender that wants it repeated has to change the text in between.
TEST(LabelTest, CaptionChangeRunsTheMessageBusOncePerChange) {
    Panel form;
    form.Bus.SetCaption("REFRESH");
    form.Bus.SetCaption("REFRESH");
    form.Bus.SetCaption("SETORDER,2");
    EXPECT_EQ(form.verbs, (std::vector<std::string>{"REFRESH", "SETORDER,2"}));
    // In a fixed-width font eight letters are exactly twice as wide as four. The equality holds
    // only if AutoSize adds no margin of its own to the text width.
    form.Bus.SetFontName("Courier New");
    form.Bus.SetAutoSize(true);
    form.Bus.SetCaption("WWWW");
    double four = form.Bus.Width();
    form.Bus.SetCaption("WWWWWWWW");
    EXPECT_DOUBLE_EQ(form.Bus.Width(), 2 * four);
}

TEST(TextBoxTest, MaxLengthPasswordAndSelection) {
    Panel form;
    form.Show();
    form.Entry.SetMaxLength(5);
    form.Entry.Widget()->setFocus();
    QTest::keyClicks(form.Entry.Widget(), "abcdefgh");
    EXPECT_EQ(form.Entry.Text(), "abcde");
    // Zero lifts the limit instead of forbidding text: the 5 letters already there and the 21
    // typed now make 26.
    form.Entry.SetMaxLength(0);
    QTest::keyClicks(form.Entry.Widget(), "fghijklmnopqrstuvwxyz");
    EXPECT_EQ(form.Entry.Text().size(), 26u);
    // The mask changes the display alone; Text still gives the real letters.
    form.Entry.SetPasswordChar('*');
    EXPECT_EQ(form.Entry.LineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.Entry.Text().substr(0, 3), "abc");
    form.Entry.SetText("Biblioteca");
    // Positions count from 0, so 2 and 4 cover "blio" in "Biblioteca". Setting SelText replaces
    // just that part and leaves "Bi" + "X" + "teca".
    form.Entry.SetSelStart(2);
    form.Entry.SetSelLength(4);
    EXPECT_EQ(form.Entry.SelText(), "blio");
    form.Entry.SetSelText("X");
    EXPECT_EQ(form.Entry.Text(), "BiXteca");
    // Past the end the selection stops at the text's end; a locked box still
    // takes text from code.
    form.Entry.SetSelStart(50);
    EXPECT_EQ(form.Entry.SelStart(), 7);
    // From position 5 of the seven letters "BiXteca" only "ca" is left, so a length of 50 shrinks
    // to 2. The refused keys that follow do not disturb this selection, and therefore the "!"
    // written by code replaces "ca".
    form.Entry.SetSelStart(5);
    form.Entry.SetSelLength(50);
    EXPECT_EQ(form.Entry.SelLength(), 2);
    EXPECT_EQ(form.Entry.SelText(), "ca");
    form.Entry.SetLocked(true);
    QTest::keyClicks(form.Entry.Widget(), "zz");
    EXPECT_EQ(form.Entry.Text(), "BiXteca");
    form.Entry.SetSelText("!");
    EXPECT_EQ(form.Entry.Text(), "BiXte!");
    form.Entry.SetLocked(false);
    form.Unload();
}

TEST(TextBoxTest, MultiLineCountsWrappedLinesAndCrLfPositions) {
    Panel form;
    form.Entry.SetMultiLine(true);
    form.Entry.SetFontName("Courier New");
    form.Entry.SetText("uno\r\ndue\r\ntre");
    EXPECT_EQ(form.Entry.Text(), "uno\r\ndue\r\ntre");
    form.Entry.SetFormatWidthPixels(10000);
    EXPECT_EQ(form.Entry.LineCount(), 3);
    EXPECT_EQ(form.Entry.LineIndex(1), 5);
    EXPECT_EQ(form.Entry.Line(2), "tre");
    EXPECT_EQ(form.Entry.LineIndex(3), -1);
    // Ten characters of a fixed font per line: a 25-letter word needs three.
    int ten = TextWidthPixels(form.Entry.GetFont(), "AAAAAAAAAA");
    form.Entry.SetText(std::string(25, 'A'));
    // With ten letters to a line, the 25 letters fall into 10, 10 and 5. A word longer than the
    // line is broken inside, as there is no blank to wrap at.
    form.Entry.SetFormatWidthPixels(ten);
    EXPECT_EQ(form.Entry.LineCount(), 3);
    // The limit also cuts text set by code, not just typed keys.
    form.Entry.SetMaxLength(4);
    form.Entry.SetText("abcdefgh");
    EXPECT_EQ(form.Entry.Text(), "abcd");
    // Typing into a full box changes nothing; a paste keeps only what fits,
    // and the text after the cursor stays.
    form.Show();
    form.Entry.Widget()->setFocus();
    form.Entry.SetSelStart(1);
    QTest::keyClicks(form.Entry.TextEdit(), "X");
    EXPECT_EQ(form.Entry.Text(), "abcd");
    form.Entry.SetSelStart(1);
    form.Entry.SetSelLength(2);
    // The two selected letters make way first, leaving "a" and "d" and room for two under the
    // limit of 4. So "WX" goes in, "YZ" is dropped and "d" is not pushed out.
    form.Entry.SetSelText("WXYZ");
    EXPECT_EQ(form.Entry.Text(), "aWXd");
    form.Unload();
}

// Sorting ignores case, which puts "Mela" between "banana" and "pera". The accented words and the
// expected ones both go through vb::Ansi, so they are compared in the same encoding.
TEST(ListBoxTest, SortedInsertionItemDataAndIndexErrors) {
    Panel form;
    form.List1.SetSorted(true);
    for (const char* item : {"pera", "Mela", "banana"})
        form.List1.AddItem(item);
    EXPECT_EQ(form.List1.List(0), "banana");
    EXPECT_EQ(form.List1.List(1), "Mela");
    EXPECT_EQ(form.List1.List(2), "pera");
    EXPECT_EQ(form.List1.List(3), "");
    // Accented letters sort beside their plain letters, in either case.
    for (const std::string& item :
         {vb::Ansi("Èneide"), vb::Ansi("zeta"), vb::Ansi("eco"), vb::Ansi("òpera")})
        form.List1.AddItem(item);
    std::vector<std::string> shown;
    for (int i = 0; i < form.List1.ListCount(); ++i)
        shown.push_back(form.List1.List(i));
    EXPECT_EQ(shown, (std::vector<std::string>{"banana", "eco", vb::Ansi("Èneide"), "Mela",
                                               vb::Ansi("òpera"), "pera", "zeta"}));
    // Clear empties the list but leaves sorting on: "pera" is added first and still ends up at
    // index 2, where it is chosen below.
    form.List1.Clear();
    for (const char* item : {"pera", "Mela", "banana"})
        form.List1.AddItem(item);
    form.List1.SetItemData(1, 42);
    EXPECT_EQ(form.List1.ItemData(1), 42);
    int clicks = 0;
    form.List1.OnClick = [&] { ++clicks; };
    // Choosing a row by code raises Click just as the user's click does. A handler that sets
    // ListIndex can therefore set off further Click events.
    form.List1.SetListIndex(2);
    EXPECT_EQ(form.List1.ListIndex(), 2);
    EXPECT_EQ(form.List1.Text(), "pera");
    EXPECT_EQ(clicks, 1);
    form.List1.RemoveItem(0);
    EXPECT_EQ(form.List1.ListCount(), 2);
    EXPECT_THROW(form.List1.RemoveItem(5), vb::Error);
    EXPECT_THROW(form.List1.SetListIndex(7), vb::Error);
}

// Bad indexes raise the runtime's numbers: 5 for a call, 380 for a value,
// 381 for a property array index.
TEST(ListBoxTest, BadIndexesRaiseTheRuntimesNumbers) {
    Panel form;
    ComboBox combo{form, "Combo1"};
    // List box and combo box share these methods through ListControl, so both go through the same
    // table. The combo is declared after the form and so is destroyed before it.
    std::vector<ListControl*> lists = {&form.List1, &combo};
    for (ListControl* list : lists) {
        list->AddItem("uno");
        list->AddItem("due");
        struct Bad {
            const char* what;
            std::function<void()> call;
            int number;
        } errors[] = {
            {"AddItem past the end", [&] { list->AddItem("x", 3); }, 5},
            {"AddItem below zero", [&] { list->AddItem("x", -2); }, 5},
            {"RemoveItem past the end", [&] { list->RemoveItem(2); }, 5},
            {"RemoveItem below zero", [&] { list->RemoveItem(-1); }, 5},
            {"ListIndex past the end", [&] { list->SetListIndex(2); }, 380},
            {"ListIndex below -1", [&] { list->SetListIndex(-2); }, 380},
            {"ItemData past the end", [&] { (void)list->ItemData(2); }, 381},
            {"ItemData below zero", [&] { list->SetItemData(-1, 1); }, 381},
            {"List set past the end", [&] { list->SetList(2, "x"); }, 381},
        };
        for (const Bad& b : errors) {
            try {
                b.call();
                ADD_FAILURE() << b.what << ": no error " << b.number;
            } catch (const vb::Error& e) {
                EXPECT_EQ(e.Number(), b.number) << b.what;
            }
        }
        // A refused call must leave the list as it was, with neither an item added nor one
        // changed.
        EXPECT_EQ(list->ListCount(), 2);
        EXPECT_EQ(list->List(0), "uno");
        EXPECT_EQ(list->List(1), "due");
    }
    // The extra rows make 42 in all, so that row 20 can really stand at the top with enough rows
    // below it to fill the box.
    for (int i = 0; i < 40; ++i)
        form.List1.AddItem("riga " + std::to_string(i));
    form.List1.SetTopIndex(20);
    EXPECT_EQ(form.List1.TopIndex(), 20);
    EXPECT_THROW(form.List1.Selected(99), vb::Error);
}

// Where the first dark pixel of a list's first row lies, from the left.
int FirstInkColumn(ListBox& list) {
    // The picture covers the whole widget with its frame, but ItemRect counts from the viewport
    // inside it, so the viewport's origin is added to the row's top and bottom.
    QImage image = list.ListWidget()->grab().toImage();
    int left = 0, top = 0, right = 0, bottom = 0;
    list.ItemRect(0, left, top, right, bottom);
    QPoint origin = list.ListWidget()->viewport()->geometry().topLeft();
    // Columns are the outer loop, so the first dark pixel met is the leftmost one whatever its
    // height. Dark means a grey level under 100 out of 255. The column returned includes the
    // frame; callers compare two results, and that offset cancels out. It is -1 when the row has
    // no dark pixel.
    for (int x = 0; x < image.width(); ++x)
        for (int y = origin.y() + top; y < origin.y() + bottom && y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 100) return x;
    return -1;
}

// A double-click on a row raises the list's DblClick once, whichever row
// the click before it chose.
TEST(ListBoxTest, ADoubleClickOnARowRaisesDblClick) {
    Panel form;
    form.List1.Move(0, 0, 3000, 2000);
    for (const char* item : {"a", "b", "c"})
        form.List1.AddItem(item);
    int raised = 0;
    form.List1.OnDblClick = [&] { ++raised; };
    form.Show();
    DoEvents();
    int expected = 0;
    // Row 1 comes twice in a row, to cover a double-click on a row that is already chosen as well
    // as on a new one.
    for (int row : {0, 1, 1, 2}) {
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(form.List1.ItemRect(row, left, top, right, bottom));
        const QPoint at((left + right) / 2, (top + bottom) / 2);
        QWidget* viewport = form.List1.ListWidget()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        DoEvents();
        // The increment inside the check is sound because EXPECT_EQ evaluates its arguments once.
        // The count goes up by one per row, so a double-click reported twice fails at its own row.
        EXPECT_EQ(raised, ++expected) << "row " << row;
        EXPECT_EQ(form.List1.ListIndex(), row);
    }
    form.Unload();
}

TEST(ListBoxTest, TabsMoveTheColumnsToTheStops) {
    int unit = DialogBaseUnitX();
    // A base unit is four dialog units wide, so a stop every 32 dialog units is 8 * unit pixels.
    // The next stop lies strictly to the right: standing on 30 with stops at 30 and 80 leads to
    // 80. A single stop of 50 repeats at 100 and 150, so 120 leads to 150.
    struct Case {
        std::vector<int> stops;
        int from, to;
    } cases[] = {
        {{}, 0, 8 * unit},  {{}, 8 * unit, 16 * unit}, // a stop every 32 dialog units
        {{50}, 0, 50},      {{50}, 120, 150},          // one stop repeats
        {{30, 80}, 10, 30}, {{30, 80}, 30, 80},        // several: the next one
        {{0, 60}, 10, 60},                             // stops of 0 do not count
    };
    Panel form;
    for (const Case& c : cases) {
        form.List1.SetTabStopsPixels(c.stops);
        EXPECT_EQ(form.List1.NextTabStop(c.from), c.to)
            << c.stops.size() << " stops from " << c.from;
    }
    form.List1.SetTabStopsPixels({30, 80});
    EXPECT_GT(form.List1.NextTabStop(90), 90) << "past the last stop a TAB still moves on";

    // Drawn: the column after the TAB starts at the stop.
    form.List1.SetFontName("Courier New");
    form.List1.Move(0, 0, 6000, 2000);
    form.List1.AddItem("\tX");
    form.List1.SetTabStopsPixels({40});
    int near = FirstInkColumn(form.List1);
    form.List1.SetTabStopsPixels({120});
    int far = FirstInkColumn(form.List1);
    ASSERT_GE(near, 0);
    // The X has some blank space on its left, the same in both pictures, so only the difference is
    // compared: 120 - 40 = 80 pixels, give or take 2 for rounding.
    EXPECT_NEAR(far - near, 80, 2);
    int left = 0, top = 0, right = 0, bottom = 0;
    form.List1.AddItem("Y");
    ASSERT_TRUE(form.List1.ItemRect(1, left, top, right, bottom));
    int left0 = 0, top0 = 0, right0 = 0, bottom0 = 0;
    form.List1.ItemRect(0, left0, top0, right0, bottom0);
    // One row's bottom is the next row's top, so the bottom edge is not part of the row. For a row
    // that does not exist ItemRect returns false.
    EXPECT_EQ(top, bottom0) << "rows lie one under the other";
    EXPECT_FALSE(form.List1.ItemRect(2, left, top, right, bottom));
}

TEST(TextBoxTest, SoftLineBreaksShowOnlyWhileFormatted) {
    Panel form;
    form.Entry.SetMultiLine(true);
    form.Entry.SetFontName("Courier New");
    // Ten letters to a line forces "uno due tre quattro" to wrap. Without a wrap there would be no
    // soft break for the checks below to find.
    form.Entry.SetFormatWidthPixels(TextWidthPixels(form.Entry.GetFont(), "AAAAAAAAAA"));
    form.Entry.SetText("uno due tre quattro\r\ncinque");
    std::string plain = form.Entry.Text();
    EXPECT_EQ(plain, "uno due tre quattro\r\ncinque");
    form.Entry.SetFormatLines(true);
    std::string shown = form.Entry.Text();
    // A break made by wrapping is CR CR LF, one CR more than a typed break, and that is how the
    // two can be told apart.
    EXPECT_NE(shown.find("\r\r\n"), std::string::npos);
    EXPECT_NE(shown.find("quattro\r\ncinque"), std::string::npos) << "a hard break stays CR LF";
    std::string back = shown;
    // The loop needs no step of its own: each pass removes one three-character mark and searches
    // again until none is left. A hard break has a single CR and does not match.
    for (size_t at; (at = back.find("\r\r\n")) != std::string::npos;)
        back.erase(at, 3);
    EXPECT_EQ(back, plain) << "only breaks are added";
    EXPECT_EQ(form.Entry.UnformattedText(), plain);
    form.Entry.SetFormatLines(false);
    EXPECT_EQ(form.Entry.Text(), plain);
}

TEST(CheckBoxTest, APlainBoxClicksWithoutChangingItsValue) {
    Panel form;
    CheckBox box(form, "Check1");
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    // With style 3 a click ticks the box by itself. With style 2 it raises Click but leaves Value
    // alone, so the handler has to set it. The added bit 0x20 turns the layout right to left and
    // leaves the click behaviour of style 2 unchanged.
    struct Case {
        int style;
        int valueAfterClick;
        Qt::LayoutDirection direction;
    } cases[] = {{3, 1, Qt::LeftToRight}, {2, 0, Qt::LeftToRight}, {2 | 0x20, 0, Qt::RightToLeft}};
    for (const Case& c : cases) {
        box.SetValue(0);
        box.SetButtonStyle(c.style);
        // Set back to 0 after the value and the style, so that an event raised by those two lines
        // is not counted with the click.
        clicks = 0;
        box.Box()->click();
        EXPECT_EQ(box.Value(), c.valueAfterClick) << c.style;
        EXPECT_EQ(clicks, 1) << c.style;
        EXPECT_EQ(box.Box()->layoutDirection(), c.direction) << c.style;
    }
}

TEST(PictureBoxTest, DeviceContextHandlesMeasureOnTheirSurface) {
    Panel form;
    // Kept outside the block so that it outlives the picture box and can be tried again once the
    // box is gone.
    std::intptr_t handle = 0;
    {
        PictureBox picture(form, "Picture1");
        picture.SetFontName("Courier New");
        // The handle stays the same for as long as the box lives, and two boxes have different
        // ones. Measuring through it gives the same width as measuring with the box's font, so the
        // handle must lead back to its own control.
        handle = picture.hDC();
        EXPECT_NE(handle, 0);
        EXPECT_EQ(picture.hDC(), handle);
        EXPECT_EQ(TextWidthOnDeviceContext(handle, "abcd"),
                  TextWidthPixels(picture.GetFont(), "abcd"));
        PictureBox other(form, "Picture2");
        EXPECT_NE(other.hDC(), handle);
    }
    EXPECT_EQ(TextWidthOnDeviceContext(handle, "abcd"), 0)
        << "a dead surface's handle no longer answers";
    // Zero is a special case, not a dead handle: "abcd" then measures 4, one per character. A
    // number that was never given out measures 0.
    EXPECT_EQ(TextWidthOnDeviceContext(0, "abcd"), 4);
    EXPECT_EQ(TextWidthOnDeviceContext(12345, "abcd"), 0);
}

// The file dialog on screen, if any.
QFileDialog* OpenFileDialog() {
    // Visibility is checked because a dialog that has been closed can still be among the top-level
    // widgets until it is deleted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Types a path into the open file dialog and accepts it; a dialog still up a
// little later is cancelled, so a refused name cannot hang the test.
void AnswerFileDialog(const QString& path) {
    // Must be called before ShowOpen, which does not return while the dialog is up. The timer
    // fires inside the dialog's own event loop and answers it from there.
    QTimer::singleShot(100, [path] {
        if (QFileDialog* dialog = OpenFileDialog()) {
            // Typed into the name box, as the operator would.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
            // QFileDialog makes accept protected while it is public in QDialog, hence the cast.
            // The call is virtual, so the file dialog's own checks still run.
            static_cast<QDialog*>(dialog)->accept(); // as the Open button does
        }
        QTimer::singleShot(300, [] {
            // A refused name may have put up the dialog's own warning first.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* warning = qobject_cast<QMessageBox*>(w); warning && warning->isVisible())
                    warning->reject();
            QTimer::singleShot(50, [] {
                if (QFileDialog* dialog = OpenFileDialog()) dialog->reject();
            });
        });
    });
}

TEST(CommonDialogTest, OpenNeedsAnExistingFolderButNotAnExistingFile) {
    kora::test::ScratchDir scratch;
    Panel form;
    CommonDialog dialog(form, "CommonDialog1");
    // With this set, a cancelled dialog raises an error. That is how the test learns that a path
    // was refused, since the helper cancels a dialog that would not close.
    dialog.CancelError = true;
    struct Case {
        long flags;
        std::string path;
        bool taken;
    } cases[] = {
        {0x80804, scratch.file("NUOVO.DAT"), true}, // the folder exists, the file need not
        {0x80804 | 0x1000, scratch.file("NUOVO.DAT"), false},      // unless the file must exist
        {0x80804, scratch.file("MANCANTE") + "/NUOVO.DAT", false}, // a folder that does not exist
    };
    for (const Case& c : cases) {
        dialog.Flags = c.flags;
        // Emptied so that a path left over from the case before cannot pass for this one's answer.
        dialog.FileName.clear();
        dialog.InitDir = scratch.str();
        AnswerFileDialog(QString::fromStdString(c.path));
        bool taken = true;
        try {
            dialog.ShowOpen();
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), ErrDialogCancelled);
            taken = false;
        }
        EXPECT_EQ(taken, c.taken) << c.flags << " " << c.path;
        if (c.taken) {
            EXPECT_EQ(dialog.FileName, c.path);
        }
    }
}

// These two have no place on the form, so asking for one raises 438, the number for a property the
// object does not have. The casts bring two different classes to one pointer type for the list.
TEST(PlacelessControlTest, TimersAndMenusHaveNoGeometry) {
    Panel form;
    for (Control* c : {static_cast<Control*>(&form.Timer1), static_cast<Control*>(&form.File)}) {
        try {
            (void)c->Left();
            ADD_FAILURE() << c->Name();
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), 438);
        }
    }
}

TEST(ColourTest, ADisabledControlOrMenuTitleShowsTheGreyOfDisabledText) {
    Panel form;
    form.File.SetCaption("&File");
    form.Recent(0).SetCaption("uno");
    // The red part is the lowest byte of these colour numbers, the reverse of the usual web order,
    // so 0x0000FF must come out as QColor(255, 0, 0).
    const std::int32_t red = 0x0000FF;
    form.Buttons(0).SetCaption("Salva");
    form.Buttons(0).SetForeColor(red);
    form.Bus.SetForeColor(red);
    form.Entry.SetForeColor(red);
    form.Show();
    struct Case {
        const char* what;
        QWidget* widget;
        QPalette::ColorRole role;
    } cases[] = {
        {"button", form.Buttons(0).Widget(), QPalette::ButtonText},
        {"label", form.Bus.Widget(), QPalette::WindowText},
        {"text box", form.Entry.Widget(), QPalette::Text},
    };
    for (const Case& c : cases) {
        // Both colours sit in the palette while the control is still enabled. Qt picks the group
        // by state, so the chosen colour has to go into the Active group without also covering the
        // grey of the Disabled one.
        const QPalette p = c.widget->palette();
        EXPECT_EQ(p.color(QPalette::Active, c.role), QColor(255, 0, 0)) << c.what;
        EXPECT_EQ(p.color(QPalette::Disabled, c.role), DisabledTextColour()) << c.what;
    }
    // Drawn, the disabled button is not the enabled one.
    const QImage enabled = form.Buttons(0).Widget()->grab().toImage();
    form.Buttons(0).SetEnabled(false);
    EXPECT_NE(form.Buttons(0).Widget()->grab().toImage(), enabled);
    // A disabled menu title is grey on the bar, well apart from the bar's
    // background.
    QMenuBar* bar = form.Window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    const QColor text = bar->palette().color(QPalette::Disabled, QPalette::ButtonText);
    const QColor back = bar->palette().color(QPalette::Disabled, QPalette::Window);
    // Grey levels run from 0 to 255. The gap is measured instead of a fixed colour, so the test
    // holds for another palette as long as the title can be read.
    EXPECT_GT(std::abs(qGray(text.rgb()) - qGray(back.rgb())), 80)
        << text.name().toStdString() << " on " << back.name().toStdString();
    form.Unload();
}

TEST(MenuTest, MenuArraysLoadAfterTheirMembersAndClick) {
    Panel form;
    form.File.SetCaption("&File");
    form.Recent(0).SetCaption("uno");
    std::vector<int> chosen;
    // Wired before member 1 exists, yet its click is recorded below, so Load has to apply the
    // handler to new members too.
    form.Recent.Wire([&](Menu& m) { m.OnClick = [&chosen, &m] { chosen.push_back(m.Index()); }; });
    Menu& second = form.Recent.Load(1);
    second.SetCaption("due\tF5");
    // A loaded menu starts hidden, like any loaded array member, and must be shown by code. The
    // tab in its caption separates the title from the key shown beside it.
    second.SetVisible(true);
    QList<QAction*> actions = form.File.QtMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1]->text(), QString("due\tF5"));
    actions[1]->trigger();
    form.Recent(0).SetEnabled(false);
    // A disabled menu ignores Click called from code as well, so index 0 is missing from the list
    // of chosen ones.
    form.Recent(0).Click();
    EXPECT_EQ(chosen, (std::vector<int>{1}));
    form.Recent(0).SetChecked(true);
    EXPECT_TRUE(actions[0]->isChecked());
}

} // namespace

namespace {

// The two text boxes belong to the form like any other control. They reach their tabs through
// PlaceOnTab, called by the test, and not through the order in which they are declared.
class Sheet : public Form {
public:
    Sheet() : Form("Sheet") {}
    Grid Grid1{*this, "Grid1"};
    TabControl Tabs{*this, "Tabs"};
    TextBox OnFirst{*this, "OnFirst"};
    TextBox OnSecond{*this, "OnSecond"};
    PictureClip Strip{*this, "Strip"};
    SerialPort Comm{*this, "Comm"};
};

TEST(GridTest, CellsRowsAndFixedHeadings) {
    Sheet form;
    form.Grid1.SetCols(3);
    form.Grid1.SetRows(2);
    form.Grid1.SetTextMatrix(0, 1, "Titolo");
    // The texts of a row are separated by tabs, and the leading one leaves column 0 blank. Without
    // a position the row goes to the end, here row 2. The next call inserts at 1 and pushes it
    // down to row 3, which makes 4 rows.
    form.Grid1.AddItem("\tIl nome della rosa\tEco");
    form.Grid1.AddItem("\tPinocchio\tCollodi", 1);
    EXPECT_EQ(form.Grid1.Rows(), 4);
    EXPECT_EQ(form.Grid1.TextMatrix(1, 1), "Pinocchio");
    EXPECT_EQ(form.Grid1.TextMatrix(3, 2), "Eco");
    form.Grid1.SetRow(3);
    form.Grid1.SetCol(1);
    EXPECT_EQ(form.Grid1.Text(), "Il nome della rosa");
    form.Grid1.SetColWidth(1, 3000);
    EXPECT_EQ(form.Grid1.ColWidth(1), 3000);
    // Takes "Pinocchio" away, so the blank row from the start moves back to row 1 and three rows
    // are left, 0 to 2. The bad indexes below are outside that range.
    form.Grid1.RemoveItem(1);
    EXPECT_EQ(form.Grid1.TextMatrix(1, 1), "");
    struct Bad {
        const char* what;
        std::function<void()> call;
        int number;
    } errors[] = {
        {"TextMatrix row", [&] { (void)form.Grid1.TextMatrix(9, 0); }, 381},
        {"TextMatrix col", [&] { form.Grid1.SetTextMatrix(0, 3, "x"); }, 381},
        {"Row", [&] { form.Grid1.SetRow(4); }, 30009},
        {"Col", [&] { form.Grid1.SetCol(-1); }, 30010},
    };
    for (const Bad& b : errors) {
        try {
            b.call();
            ADD_FAILURE() << b.what << ": no error " << b.number;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), b.number) << b.what;
        }
    }
    EXPECT_THROW(form.Grid1.RemoveItem(0), vb::Error) << "fixed rows stay";
}

TEST(TabControlTest, ControlsShowOnlyOnTheirTab) {
    Sheet form;
    form.Tabs.SetTabs(2);
    form.Tabs.SetTabCaption(0, "&Dati");
    form.Tabs.PlaceOnTab(0, form.OnFirst);
    form.Tabs.PlaceOnTab(1, form.OnSecond);
    int previous = -1;
    // The event passes the tab being left, not the new one, and it is raised by SetTab from code
    // too.
    form.Tabs.OnTabClick = [&](int p) { previous = p; };
    form.Show();
    EXPECT_TRUE(form.OnFirst.Widget()->isVisible());
    EXPECT_FALSE(form.OnSecond.Widget()->isVisible());
    form.Tabs.SetTab(1);
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(form.OnFirst.Widget()->isVisible());
    EXPECT_TRUE(form.OnSecond.Widget()->isVisible());
    EXPECT_EQ(form.Tabs.TabCaption(0), "&Dati");
    EXPECT_THROW(form.Tabs.SetTab(5), vb::Error);
    // Hiding the tab in use shows the first one still visible.
    form.Tabs.SetTabVisible(1, false);
    EXPECT_FALSE(form.Tabs.TabVisible(1));
    EXPECT_EQ(form.Tabs.Tab(), 0);
    EXPECT_TRUE(form.OnFirst.Widget()->isVisible());
    EXPECT_FALSE(form.OnSecond.Widget()->isVisible());
    EXPECT_THROW(form.Tabs.SetTabVisible(2, false), vb::Error);
    form.Unload();
}

TEST(PictureClipTest, CellsAreCutAlongTheRows) {
    Sheet form;
    QImage strip(40, 20, QImage::Format_RGB32);
    strip.fill(Qt::white);
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 40; ++x)
            strip.setPixel(x, y, qRgb(255, 0, 0));
    form.Strip.SetPicture(strip);
    form.Strip.SetCols(4);
    form.Strip.SetRows(2);
    // Four columns and two rows cut the 40 by 20 strip into cells of 10 by 10. They are numbered
    // from 0 along the rows, so 7 = 1 * 4 + 3 is the second row's last cell, where the red square
    // was painted. With eight cells, index 8 is past the end.
    QImage cell = form.Strip.GraphicCell(7);
    EXPECT_EQ(cell.size(), QSize(10, 10));
    EXPECT_EQ(cell.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(form.Strip.GraphicCell(3).pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_THROW(form.Strip.GraphicCell(8), vb::Error);
}

TEST(SerialPortTest, SettingsAndAPortThatCannotOpen) {
    Sheet form;
    // Port numbers start at 1 and device numbers at 0, so port 2 is ttyS1. An environment variable
    // named after the port takes precedence, which lets the test point port 7 at a path that does
    // not exist.
    EXPECT_EQ(SerialPort::DeviceOf(2), "/dev/ttyS1");
    setenv("KORA_COM7", "/nonexistent/tty-kora", 1);
    EXPECT_EQ(SerialPort::DeviceOf(7), "/nonexistent/tty-kora");
    form.Comm.SetCommPort(7);
    // All four parts are required: speed, parity, data bits and stop bits. Leaving one out is an
    // error and not a default.
    EXPECT_THROW(form.Comm.SetSettings("9600,n,8"), vb::Error);
    form.Comm.SetSettings("2400,e,7,2");
    try {
        form.Comm.SetPortOpen(true);
        ADD_FAILURE() << "opened a missing device";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 8002);
    }
    // After a failed opening the port counts as closed, so Output raises an error too instead of
    // dropping the text.
    EXPECT_FALSE(form.Comm.PortOpen());
    EXPECT_THROW(form.Comm.Output("x"), vb::Error);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("KORA_COM7");
}

} // namespace

namespace {

// A list first in tab order, a text box, and a second list after it.
class Chooser : public Form {
public:
    Chooser() : Form("Chooser") {
        // The tab order follows the order of the members below, First, Entry, Second, and not the
        // positions given here. Moving a declaration would change what the Tab key reaches in the
        // test.
        Move(0, 0, 6000, 4000);
        First.Move(120, 120, 2400, 1500);
        Entry.Move(120, 1800, 2400, 300);
        Second.Move(2700, 120, 2400, 1500);
        for (ListBox* list : {&First, &Second}) {
            for (const char* item : {"Rossi", "Bianchi", "Verdi"})
                list->AddItem(item);
            // The pointer is copied into the handler, as the loop variable is gone by the time a
            // click comes. Name and index are put into one text so that the clicks of both lists
            // can be checked in a single sequence.
            list->OnClick = [this, list] {
                clicks.push_back(list->Name() + " " + std::to_string(list->ListIndex()));
            };
        }
    }
    ListBox First{*this, "First"};
    TextBox Entry{*this, "Entry"};
    ListBox Second{*this, "Second"};
    std::vector<std::string> clicks;
};

// A Qt item view that takes the focus with no current item quietly makes the first one current.
// Here that must neither show as a chosen row nor raise Click, whether the focus comes at Show, by
// Tab or by Shift+Tab.
TEST(ListBoxFocusTest, TakingTheFocusChoosesNothingUntilAnItemIsChosen) {
    Chooser form;
    form.Show();
    QApplication::processEvents();
    ASSERT_TRUE(form.First.HasFocus()) << "the first list in tab order has the focus at Show";
    EXPECT_EQ(form.First.ListIndex(), -1);
    EXPECT_EQ(form.First.Text(), "");
    // Tabbing through the text box into the second list.
    QTest::keyClick(form.First.Widget(), Qt::Key_Tab);
    ASSERT_TRUE(form.Entry.HasFocus());
    QTest::keyClick(form.Entry.Widget(), Qt::Key_Tab);
    ASSERT_TRUE(form.Second.HasFocus());
    EXPECT_EQ(form.Second.ListIndex(), -1);
    // Back into the first list with Shift+Tab.
    QTest::keyClick(form.Second.Widget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(form.Entry.Widget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(form.First.HasFocus());
    EXPECT_EQ(form.First.ListIndex(), -1);
    // The text after << is evaluated only when the check fails, so front is not called on an empty
    // vector.
    EXPECT_TRUE(form.clicks.empty()) << form.clicks.front();
    // An arrow key, or a click on an item, chooses.
    QTest::keyClick(form.First.Widget(), Qt::Key_Down);
    // The first Down chooses row 0. If the row Qt had quietly made current counted, the key would
    // go on to row 1.
    EXPECT_EQ(form.First.ListIndex(), 0);
    QWidget* viewport = form.Second.ListWidget()->viewport();
    QTest::mouseClick(
        viewport, Qt::LeftButton, {},
        form.Second.ListWidget()->visualItemRect(form.Second.ListWidget()->item(2)).center());
    EXPECT_EQ(form.Second.ListIndex(), 2);
    EXPECT_EQ(form.clicks, (std::vector<std::string>{"First 0", "Second 2"}));
    // A chosen item stays chosen when the focus comes back.
    form.Entry.SetFocus();
    // The focus returns to a list that already has a chosen row. The row stays and no further
    // Click is raised, so the count remains 2.
    form.First.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(form.First.ListIndex(), 0);
    EXPECT_EQ(form.clicks.size(), 2u);
    form.Unload();
}

TEST(CheckBoxTest, AGreyBoxSetByCodeTurnsOnAndOffUnderClicks) {
    Panel form;
    CheckBox box(form, "Check1");
    box.Move(120, 120, 2000, 300);
    form.Show();
    QApplication::processEvents();
    std::vector<int> seen;
    box.OnClick = [&] { seen.push_back(box.Value()); };
    box.SetValue(2);
    EXPECT_EQ(box.Value(), 2);
    // Emptied after the value is set, because setting it by code may raise Click on its own, and
    // only the user's clicks are to be listed.
    seen.clear();
    // Clicks on the box itself: a box without caption answers only there.
    QPoint onBox(6, box.Box()->height() / 2);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(box.Box(), Qt::LeftButton, {}, onBox);
    QTest::keyClick(box.Box(), Qt::Key_Space);
    // Four clicks and a space bar go from grey to 1, then 0, 1, 0, 1. Grey is 2 and is not part of
    // the cycle: the user can leave that state but not get back to it.
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0, 1}));
    // Code may still set grey.
    box.SetValue(2);
    EXPECT_EQ(box.Value(), 2);
    form.Unload();
}

TEST(GridTest, CodeAndKeysMoveTheSameCurrentCell) {
    Sheet form;
    form.Move(0, 0, 9000, 6000);
    form.Grid1.Move(0, 0, 8000, 4000);
    form.Grid1.SetRows(6);
    form.Grid1.SetCols(4);
    int changes = 0;
    form.Grid1.OnRowColChange = [&] { ++changes; };
    form.Show();
    QApplication::processEvents();
    form.Grid1.SetFocus();
    QWidget* table = form.Grid1.Table();
    struct Step {
        // The second step sets nothing and starts where the first key ended, at 4,2, so it checks
        // that a cell reached by key is the one the next key starts from. The third goes up from
        // row 1 to row 0, which the arrow keys can reach.
        int row, col; // set by code first (-1: not set)
        Qt::Key key;
        int rowAfter, colAfter;
    } steps[] = {
        {3, 2, Qt::Key_Down, 4, 2},
        {-1, -1, Qt::Key_Left, 4, 1},
        {1, 3, Qt::Key_Up, 0, 3},
        {5, 1, Qt::Key_Right, 5, 2},
    };
    for (const Step& s : steps) {
        if (s.row >= 0) {
            form.Grid1.SetRow(s.row);
            form.Grid1.SetCol(s.col);
            // Row and Col set by code must move the table's own current cell at once, because the
            // arrow key that follows starts from there.
            EXPECT_EQ(form.Grid1.Table()->currentRow(), s.row);
            EXPECT_EQ(form.Grid1.Table()->currentColumn(), s.col);
        }
        QTest::keyClick(table, s.key);
        EXPECT_EQ(form.Grid1.Row(), s.rowAfter) << s.key;
        EXPECT_EQ(form.Grid1.Col(), s.colAfter) << s.key;
    }
    // Three steps also set the row and column by code and do not add to the count, so the event
    // comes from the four keys alone.
    EXPECT_EQ(changes, 4) << "every key raises RowColChange";
    form.Unload();
}

} // namespace
