// Text measuring, line counting, wrapped printing and the list wrappers.
#include "WindowsFixture.h"

#include "common/windows/TextMeasuring.h"

namespace kora::test {
namespace {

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
        if (!text.empty()) pieces.push_back({text, x, underline, colour});
        x += TextWidthPixels(text);
        if (newLine) x = 0;
    }
    int TextWidthPixels(const std::string& text) const override { return static_cast<int>(text.size()) * 10; }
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

TEST_F(TextMeasuringTest, WidthsThroughTheMainWindowsLabelOrTheControlsFont) {
    Sheet sheet;
    EXPECT_EQ(TextWidthOf(sheet.Box, ""), 0);
    std::int16_t alone = TextWidthOf(sheet.Box, "WWWW");
    EXPECT_EQ(alone, forms::TextWidthPixels(sheet.Box.GetFont(), "WWWW") * 15);
    TestMain main;
    SetMainWindow(&main);
    EXPECT_EQ(TextWidthOf(sheet.Box, "WWWW"), alone) << "the measuring label takes the control's font";
    EXPECT_EQ(main.Measure.FontName(), "Courier New");
    SetStatusText("Pronto");
    EXPECT_EQ(main.Status.Caption(), "Pronto");
}

TEST_F(TextMeasuringTest, CountTextLinesWrapsAtTheBoxWidthAndKeepsTheMaximumLength) {
    Sheet sheet;
    int perLine = static_cast<int>(3000 / (TextWidthPx(sheet.Box, "A") * 15));
    sheet.Box.SetText(std::string(perLine * 2 + 1, 'A'));
    sheet.Box.SetMaxLength(500);
    EXPECT_EQ(CountTextLines(sheet.Box), 3);
    EXPECT_EQ(sheet.Box.MaxLength(), 500);
    sheet.Box.SetText("uno\r\ndue");
    EXPECT_EQ(CountTextLines(sheet.Box), 2);
    std::string line;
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
    EXPECT_EQ(PrintWrapped("uno due tre quattro#UNDERLINE", device, 2, 120, indentX, &endX), 0);
    EXPECT_EQ(indentX, 20);
    ASSERT_GE(device.pieces.size(), 3u);
    for (const auto& p : device.pieces) {
        if (p.text.find_first_not_of('\xA0') == std::string::npos) continue;
        EXPECT_EQ(p.x, 20) << p.text;
        EXPECT_LE(p.x + device.TextWidthPixels(p.text), 120) << p.text;
        EXPECT_TRUE(p.underline);
        EXPECT_EQ(p.colour, 16711680);
    }
    EXPECT_TRUE(device.underline) << "the device keeps the underline for what follows";
    EXPECT_GT(endX, 20);

    RecordingDevice plain;
    EXPECT_EQ(PrintWrapped("riga uno\r\nriga due", plain, 0, 1000, indentX), 0);
    ASSERT_EQ(plain.pieces.size(), 2u);
    EXPECT_EQ(plain.pieces[1].text, "riga due");
    EXPECT_FALSE(plain.underline);
    EXPECT_EQ(plain.colour, 0);
    EXPECT_EQ(PrintWrapped("", plain, 0, 1000, indentX), 0);
}

TEST_F(TextMeasuringTest, ListWrappers) {
    Sheet sheet;
    std::vector<std::int16_t> items;
    EXPECT_EQ(GetSelectedItems(sheet.List, items), 0);
    EXPECT_EQ(items, std::vector<std::int16_t>{-1});
    sheet.List.SetMultiSelect(1);
    for (const char* s : {"Rossi", "Bianchi", "Verdi"}) sheet.List.AddItem(s);
    SelectItemRange(sheet.List, 1, -1, true);
    EXPECT_EQ(GetSelectedItems(sheet.List, items), 2);
    EXPECT_EQ(items, (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(FindListString(sheet.List, "ver", -1, false), 2);
    EXPECT_EQ(FindListString(sheet.List, "ver", -1, true), -1);
    EXPECT_EQ(AddListItem(sheet.List, 0, "Neri", 77, 0), 0);
    EXPECT_EQ(FindItemData(sheet.List, 77), 0);
    EXPECT_EQ(SelectAllItems(sheet.Box, true), -1) << "other kinds answer -1";
}

} // namespace
} // namespace kora::test
