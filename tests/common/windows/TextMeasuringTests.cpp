// Text measuring, line counting, wrapped printing and the list wrappers.
#include "WindowsFixture.h"

#include "common/TextUtilities.h"
#include "common/windows/TextMeasuring.h"
#include "common/windows/WindowedDialogs.h"
#include "platform/forms/DeviceContext.h"

#include <QListWidget>
#include <cmath>
#include <functional>

namespace kora::test {
namespace {

// The shared set of controls under test. Positions are in twips, 15 to a pixel in these tests, so
// the box is 3000 / 15 = 200 pixels wide. The controls are members built on the form itself, and
// the constructor body can set them up because members are constructed before it runs. The fixed
// pitch font gives the box letters of equal width, which the line counts below rely on.
class Sheet : public forms::Form {
public:
    Sheet() : forms::Form("Sheet") {
        Move(0, 0, 9000, 6000);
        Box.SetMultiLine(true);
        Box.SetFontName("Courier New");
        Box.Move(0, 0, 3000, 2000);
        Picture.SetScaleMode(forms::ScalePixels);
        Picture.Move(0, 0, 6000, 4000);
        Picture.SetFontName("Courier New");
    }
    forms::TextBox Box{*this, "Box"};
    forms::PictureBox Picture{*this, "Picture"};
    forms::ListBox List{*this, "List"};
};

// A device that records what is printed where.
class RecordingDevice : public TextDevice {
public:
    double CurrentX() const override { return x; }
    void SetCurrentX(double value) override { x = value; }
    void Print(const std::string& text, bool newLine) override {
        // The left edge is stored before x advances. An empty text leaves no piece, but its
        // newLine flag still takes effect, so blank line ends do not disturb the counts of pieces.
        if (!text.empty()) pieces.push_back({text, x, underline, colour});
        x += TextWidthPixels(text);
        if (newLine) x = 0;
    }
    int TextWidthPixels(const std::string& text) const override {
        // Ten units for each byte make every expected position a sum done by hand: "uno due" is 7
        // bytes, so 70 wide.
        return static_cast<int>(text.size()) * 10;
    }
    void SetUnderline(bool on) override { underline = on; }
    void SetForeColor(std::int32_t c) override { colour = c; }
    struct Piece {
        std::string text;
        double x;
        bool underline;
        std::int32_t colour;
    };
    std::vector<Piece> pieces;
    double x = 0;
    bool underline = false;
    std::int32_t colour = 0;
};

class TextMeasuringTest : public WindowsTest {};

TEST_F(TextMeasuringTest, DeviceContextWidthsReachTheWindowsOnceInstalled) {
    Sheet sheet;
    const std::intptr_t handle = sheet.Picture.hDC();
    InstallWindowedDialogs();
    EXPECT_EQ(TextWidthOnDc(handle, "abcd"), forms::TextWidthOnDeviceContext(handle, "abcd"));
    EXPECT_GT(TextWidthOnDc(handle, "abcd"), 0);
    // Handle 0 stands for no device, and the answer is then the number of characters: 4 for
    // "abcd". This works without the hook, while a real handle needs it, as the check after Reset
    // shows.
    EXPECT_EQ(TextWidthOnDc(0, "abcd"), 4);
    DeviceContextMeasureHook().Reset();
    EXPECT_EQ(TextWidthOnDc(handle, "abcd"), 0)
        << "without the windows layer only handle 0 answers";
}

TEST_F(TextMeasuringTest, WidthsThroughTheMainWindowsLabelOrTheControlsFont) {
    Sheet sheet;
    EXPECT_EQ(TextWidthOf(sheet.Box, ""), 0);
    std::int16_t alone = TextWidthOf(sheet.Box, "WWWW");
    // The font is measured in pixels and the result is in twips, hence the factor 15.
    EXPECT_EQ(alone, forms::TextWidthPixels(sheet.Box.GetFont(), "WWWW") * 15);
    TestMain main;
    // From here the same call measures through the label of the main window. The width must stay
    // the same, and the label is left with the font name of the control, which is checked below.
    SetMainWindow(&main);
    EXPECT_EQ(TextWidthOf(sheet.Box, "WWWW"), alone)
        << "the measuring label takes the control's font";
    EXPECT_EQ(main.Measure.FontName(), "Courier New");
    SetStatusText("Pronto");
    EXPECT_EQ(main.Status.Caption(), "Pronto");
}

TEST_F(TextMeasuringTest, CountTextLinesWrapsAtTheBoxWidthAndKeepsTheMaximumLength) {
    Sheet sheet;
    // How many letters fit on one line of the box. If an 'A' were 8 pixels wide, it would take 120
    // twips, 25 would fit in 3000, and the text of 2 * 25 + 1 = 51 letters would need a third line
    // for the last one.
    int perLine = static_cast<int>(3000 / (TextWidthPx(sheet.Box, "A") * 15));
    sheet.Box.SetText(std::string(perLine * 2 + 1, 'A'));
    // A limit other than zero, so that a count which changed the limit and did not put it back
    // would show.
    sheet.Box.SetMaxLength(500);
    EXPECT_EQ(CountTextLines(sheet.Box), 3);
    EXPECT_EQ(sheet.Box.MaxLength(), 500);
    sheet.Box.SetText("uno\r\ndue");
    EXPECT_EQ(CountTextLines(sheet.Box), 2);
    std::string line;
    // Lines count from 0 and the text comes back through the last argument. The result is 0 for a
    // line that exists and -1 for one past the end.
    EXPECT_EQ(GetTextLine(sheet.Box, 1, line), 0);
    EXPECT_EQ(line, "due");
    EXPECT_EQ(GetTextLine(sheet.Box, 5, line), -1);
    sheet.Box.SetSelStart(6);
    EXPECT_EQ(CaretLine(sheet.Box), 1);
    EXPECT_EQ(CaretColumn(sheet.Box), 1);
}

TEST_F(TextMeasuringTest, PrintWrappedIndentsWrapsAndUnderlinesInBlue) {
    RecordingDevice device;
    double indentX = -1, endX = -1;
    // An indent of 2 characters is 20 units on this device, which leaves 100 of the 120 for text.
    // The #UNDERLINE mark at the end is not printed; it switches on the underline and the colour.
    EXPECT_EQ(PrintWrapped("uno due tre quattro#UNDERLINE", device, 2, 120, indentX, &endX), 0);
    EXPECT_EQ(indentX, 20);
    ASSERT_GE(device.pieces.size(), 3u);
    for (const auto& p : device.pieces) {
        // Pieces made of nothing but hard blanks are indentation, which may start left of the
        // indent, so the position checks leave them out.
        if (p.text.find_first_not_of('\xA0') == std::string::npos) continue;
        EXPECT_EQ(p.x, 20) << p.text;
        EXPECT_LE(p.x + device.TextWidthPixels(p.text), 120) << p.text;
        EXPECT_TRUE(p.underline);
        // 16711680 is 0xFF0000, which is blue in a colour value that keeps red in the lowest byte.
        EXPECT_EQ(p.colour, 16711680);
    }
    EXPECT_TRUE(device.underline) << "the device keeps the underline for what follows";
    EXPECT_GT(endX, 20);

    // A fresh device, since the first one keeps its underline. Text without the mark must leave
    // underline and colour as they were, and a line break in the text starts a new piece even
    // where the width has room.
    RecordingDevice plain;
    EXPECT_EQ(PrintWrapped("riga uno\r\nriga due", plain, 0, 1000, indentX), 0);
    ASSERT_EQ(plain.pieces.size(), 2u);
    EXPECT_EQ(plain.pieces[1].text, "riga due");
    EXPECT_FALSE(plain.underline);
    EXPECT_EQ(plain.colour, 0);
    EXPECT_EQ(PrintWrapped("", plain, 0, 1000, indentX), 0);
}

// A piece that fits the width exactly once its blank is dropped: no printed
// piece ends in a blank, none runs past the width, and the end of the last
// one (where an underline or a clickable area ends) is the end of its text.
TEST_F(TextMeasuringTest, PrintWrappedPiecesEndAtTheirLastLetter) {
    // Widths come from the 10 units a letter. In the first row the indent takes 20, so "uno due"
    // ends at 20 + 70 = 90, exactly the width; "tre quattro" would end at 130, so it is split, and
    // "quattro" ends at 90 again. In the last row "riga uno " with its blank is 90 and too wide
    // for 80, but fits once the blank is dropped.
    struct Case {
        const char* text;
        int indent, width;
        std::vector<std::string> pieces;
        double endX;
    } cases[] = {
        {"uno due tre quattro#UNDERLINE", 2, 90, {"uno due", "tre", "quattro"}, 90},
        {"uno due tre", 0, 70, {"uno due", "tre"}, 30},
        {"Il nome della rosa", 0, 80, {"Il nome", "della", "rosa"}, 40},
        {"riga uno \r\nriga due", 0, 80, {"riga uno", "riga due"}, 80},
    };
    for (const Case& c : cases) {
        RecordingDevice device;
        double indentX = -1, endX = -1;
        EXPECT_EQ(PrintWrapped(c.text, device, c.indent, c.width, indentX, &endX), 0) << c.text;
        std::vector<std::string> printed;
        for (const auto& p : device.pieces) {
            if (p.text.find_first_not_of('\xA0') == std::string::npos) continue;
            printed.push_back(p.text);
            EXPECT_LE(p.x + device.TextWidthPixels(p.text), c.width) << p.text;
        }
        EXPECT_EQ(printed, c.pieces) << c.text;
        EXPECT_EQ(endX, c.endX) << c.text;
    }
}

TEST_F(TextMeasuringTest, ListWrappers) {
    Sheet sheet;
    std::vector<std::int16_t> items;
    EXPECT_EQ(GetSelectedItems(sheet.List, items), 0);
    // With nothing selected the vector is not empty: it holds a single -1, so the count returned,
    // not the size, tells how many items there are.
    EXPECT_EQ(items, std::vector<std::int16_t>{-1});
    sheet.List.SetMultiSelect(1);
    for (const char* s : {"Rossi", "Bianchi", "Verdi"})
        sheet.List.AddItem(s);
    // An end of -1 means the last item, so this selects rows 1 and 2 of the three.
    SelectItemRange(sheet.List, 1, -1, true);
    EXPECT_EQ(GetSelectedItems(sheet.List, items), 2);
    EXPECT_EQ(items, (std::vector<std::int16_t>{1, 2}));
    // The search ignores case and accepts a beginning, so "ver" finds "Verdi". With the last
    // argument true the whole text has to match, and nothing does.
    EXPECT_EQ(FindListString(sheet.List, "ver", -1, false), 2);
    EXPECT_EQ(FindListString(sheet.List, "ver", -1, true), -1);
    // The new item goes in at row 0 and carries the number 77, by which the next line finds it
    // again.
    EXPECT_EQ(AddListItem(sheet.List, 0, "Neri", 77, 0), 0);
    EXPECT_EQ(FindItemData(sheet.List, 77), 0);
    EXPECT_EQ(SelectAllItems(sheet.Box, true), -1) << "other kinds answer -1";
}

TEST_F(TextMeasuringTest, WrappersThatAnswerMinusOneForOtherKinds) {
    Sheet sheet;
    forms::ComboBox combo(sheet, "Combo");
    ListRect rect;
    // The wrappers have different arguments, so each is bound into a call that takes just the
    // control and can be tried on both a text box and a combo box.
    struct Case {
        const char* name;
        std::function<int(forms::Control&)> call;
    } cases[] = {
        {"SelectAllItems", [](forms::Control& c) { return SelectAllItems(c, true); }},
        {"SelectItemRange", [](forms::Control& c) { return SelectItemRange(c, 0, -1, true); }},
        {"ListItemRect", [&rect](forms::Control& c) { return ListItemRect(c, rect, 0); }},
        {"SetListTabStops", [](forms::Control& c) { return SetListTabStops(c, {40}); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(sheet.Box), -1) << c.name;
        EXPECT_EQ(c.call(combo), -1) << c.name;
    }
    // A list box with single selection refuses the selection messages and keeps its selection.
    sheet.List.AddItem("Rossi");
    sheet.List.AddItem("Bianchi");
    EXPECT_EQ(SelectAllItems(sheet.List, true), -1);
    EXPECT_EQ(SelectItemRange(sheet.List, 0, 1, true), -1);
    EXPECT_EQ(sheet.List.SelCount(), 0);
    // Choosing a row as the current one is not the same as a multiple selection: the list still
    // reports no selected items.
    sheet.List.SetListIndex(1);
    std::vector<std::int16_t> items;
    EXPECT_EQ(GetSelectedItems(sheet.List, items), 0)
        << "a single-selection list has no selected items to give";
    EXPECT_EQ(items, std::vector<std::int16_t>{-1});
}

TEST_F(TextMeasuringTest, ListItemRectsAndTabStopsInDialogUnits) {
    Sheet sheet;
    sheet.List.AddItem("Rossi");
    sheet.List.AddItem("Bianchi");
    ListRect first, second;
    EXPECT_EQ(ListItemRect(sheet.List, first, 0), 1);
    EXPECT_EQ(ListItemRect(sheet.List, second, 1), 1);
    EXPECT_EQ(second.top, first.bottom);
    EXPECT_GT(first.right, first.left);
    ListRect untouched{1, 2, 3, 4};
    EXPECT_EQ(ListItemRect(sheet.List, untouched, 5), -1);
    EXPECT_EQ(untouched.bottom, 4) << "a bad index leaves the rectangle alone";

    // Stops go through dialog units: a quarter base unit is the grain.
    int quarter = static_cast<int>(std::nearbyint(forms::DialogBaseUnitX() / 4.0));
    EXPECT_EQ(SetListTabStops(sheet.List, {quarter * 10, quarter * 25}), 1);
    ASSERT_EQ(sheet.List.TabStopsPixels().size(), 2u);
    EXPECT_NEAR(sheet.List.TabStopsPixels()[0], quarter * 10, 10 / 2 + 1);
    EXPECT_LT(sheet.List.TabStopsPixels()[0], sheet.List.TabStopsPixels()[1]);
    EXPECT_EQ(SetListTabStops(sheet.List, {}), 1);
    EXPECT_TRUE(sheet.List.TabStopsPixels().empty()) << "no stops: the default ones";
}

TEST_F(TextMeasuringTest, RedrawCheckStyleSoftBreaksAndTheRecordMessage) {
    Sheet sheet;
    ListRedrawOff(sheet.List);
    EXPECT_FALSE(sheet.List.ListWidget()->updatesEnabled());
    ListRedrawOn(sheet.List);
    EXPECT_TRUE(sheet.List.ListWidget()->updatesEnabled());
    ListRedrawOff(sheet.Box); // other kinds are left alone
    EXPECT_TRUE(sheet.Box.Widget()->updatesEnabled());

    forms::CheckBox check(sheet, "Check");
    // Zero for plain gives style 3 and any other value tried, 1 or -1, gives 2. An alignment of 1
    // adds the bit 0x20 to either.
    struct Style {
        int plain, alignment, style;
    } styles[] = {{1, 0, 2}, {0, 0, 3}, {-1, 1, 2 | 0x20}, {0, 1, 3 | 0x20}};
    for (const Style& c : styles) {
        check.SetAlignment(c.alignment);
        SetCheckStyle(check, c.plain);
        EXPECT_EQ(check.ButtonStyle(), c.style) << c.plain << "," << c.alignment;
    }

    sheet.Box.SetText(std::string(60, 'A'));
    // Turning the breaks on puts "\r\r\n" into the text wherever the box wraps a line. Turning
    // them off has to give back the 60 letters with nothing added.
    FormatLines(sheet.Box, true);
    EXPECT_NE(sheet.Box.Text().find("\r\r\n"), std::string::npos);
    FormatLines(sheet.Box, false);
    EXPECT_EQ(sheet.Box.Text(), std::string(60, 'A'));

    std::int32_t a = 3, b = 4;
    EXPECT_EQ(SendTextRecord(sheet.Box, 7, "testo", a, b), 0) << "a control that does not answer";
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    std::string seen;
    // The two numbers arrive by reference, so what the handler writes reaches the caller: a
    // becomes 3 + 7 = 10 and b becomes -1. The handler's result is passed on as the result of the
    // call.
    sheet.Box.OnTextRecord = [&](std::int32_t code, const std::string& text, std::int32_t& x,
                                 std::int32_t& y) {
        seen = text;
        x += code;
        y = -1;
        return 99;
    };
    EXPECT_EQ(SendTextRecord(sheet.Box, 7, "testo", a, b), 99);
    EXPECT_EQ(seen, "testo");
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, -1);
}

TEST_F(TextMeasuringTest, ScreenPositionMovesOutOnlyForABorder) {
    Sheet sheet;
    sheet.Show();
    forms::Label label(sheet, "Caption");
    label.Move(300, 300, 1000, 300);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ScreenPosOf(label, x0, y0);
    label.SetBorderStyle(1);
    QApplication::processEvents();
    ScreenPosOf(label, x1, y1);
    // Read after the border is set, and used for both positions. The border adds one pixel, 15
    // twips, outwards on each axis.
    QPoint origin = label.Widget()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(x0, origin.x() * 15.0) << "no border: the client origin itself";
    EXPECT_EQ(x1, (origin.x() - 1) * 15.0);
    EXPECT_EQ(y1, (origin.y() - 1) * 15.0);
    sheet.Unload();
}

TEST_F(TextMeasuringTest, AWidthPastTheSixteenBitRangeIsZero) {
    Sheet sheet;
    TestMain main;
    SetMainWindow(&main);
    // The result is a 16 bit number of twips, at most 32767, or 2184 whole pixels. Even at one
    // pixel a letter, 3000 letters are 45000 twips. Such a width must come back as 0 and not wrap
    // round, both with the main window's label and without it.
    std::string longText(3000, 'W');
    EXPECT_EQ(TextWidthOf(sheet.Box, longText), 0);
    SetMainWindow(nullptr);
    EXPECT_EQ(TextWidthOf(sheet.Box, longText), 0);
    EXPECT_GT(TextWidthOf(sheet.Box, "W"), 0);
}

} // namespace
} // namespace kora::test
