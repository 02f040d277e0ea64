// The record card drawn on a picture box, as the record card window shows it.
#include "printing/windows/PictureCardDevice.h"

#include "platform/forms/Forms.h"
#include "platform/vb/Ansi.h"
#include "printing/CardLayout.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"
#include "printing/RecordTagBuffer.h"

#include <QImage>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace kora {
namespace {

// A bare form with one picture box. Its scale is in pixels so that CurrentY and the hit areas can
// be compared with pixels of the image, and AutoRedraw keeps the drawing in a bitmap that Image()
// can return later.
class CardWindow : public forms::Form {
public:
    CardWindow() : forms::Form("CardWindow") {
        SetCaption("Scheda");
        Move(0, 0, 9000, 6000);
        Picture.SetScaleMode(forms::ScalePixels);
        Picture.SetAutoRedraw(true);
        Picture.Move(0, 0, 8800, 5600);
    }
    forms::PictureBox Picture{*this, "Picture"};
};

// Index is the field's position in the mask, counted from 1. With father left at 0 the field
// becomes its own father, as it is for the fields of this test.
void AddField(MaskCollection& mask, const char* name, const char* tag, std::int16_t father = 0) {
    auto f = std::make_shared<MaskField>();
    f->Fieldname = name;
    f->QTag = tag;
    f->FieldTag = tag;
    f->Index = static_cast<std::int16_t>(mask.Count() + 1);
    f->Father = father ? father : f->Index;
    mask.Add(f, vb::Variant(std::string(name)));
}

// Builds the composed key under which a value is stored, for example
// #NAME#AUTORE#TAG#17#AREA#1#OCC#1#. Field and tag must match those given to AddField, and the
// same string serves as item name and collection key.
void AddEntry(StringsCollection& tags, const std::string& field, const std::string& tag,
              int occurrence, const std::string& value) {
    auto item = std::make_shared<Strings>();
    item->Name =
        "#NAME#" + field + "#TAG#" + tag + "#AREA#1#OCC#" + std::to_string(occurrence) + "#";
    item->Stringa = value;
    tags.Add(item, vb::Variant(item->Name));
}

TEST(CardDeviceTest, ComposedRecordDrawnOnThePictureBox) {
    MaskCollection mask;
    StringsCollection tags;
    AddField(mask, "AUTORE", "17");
    AddField(mask, "TITOLO", "5");
    AddField(mask, "COMPL", "105");
    AddField(mask, "RESP", "106");
    AddField(mask, "LUOGO", "111");
    AddField(mask, "EDITORE", "112");
    AddField(mask, "ANNO", "3");
    AddField(mask, "PAGINE", "131");
    AddField(mask, "ALTEZZA", "135");
    AddField(mask, "SOGGETTO", "23");
    AddEntry(tags, "AUTORE", "17", 1, "Eco, Umberto");
    AddEntry(tags, "TITOLO", "5", 1, "Il nome della rosa");
    AddEntry(tags, "COMPL", "105", 1, "romanzo");
    AddEntry(tags, "RESP", "106", 1, "Umberto Eco");
    AddEntry(tags, "LUOGO", "111", 1, "Milano");
    AddEntry(tags, "EDITORE", "112", 1, "Bompiani");
    AddEntry(tags, "ANNO", "3", 1, "1980");
    AddEntry(tags, "PAGINE", "131", 1, "503 p.");
    AddEntry(tags, "ALTEZZA", "135", 1, "22 cm");
    AddEntry(tags, "SOGGETTO", "23", 1, vb::Ansi("Romanzi storici italiani - Sec. XX"));
    // Composes the record once; both LayoutCard calls below work from that result, so this has to
    // succeed first.
    ASSERT_EQ(BuildIsbd(mask, &tags), 0);

    std::string text;
    // Without a device the layout is returned as text, which checks wording and punctuation before
    // fonts and widths come into play.
    ASSERT_EQ(LayoutCard(nullptr, &text), 0);
    EXPECT_EQ(text, "Eco, Umberto\r\n"
                    "     Il nome della rosa : romanzo / Umberto Eco. - Milano : Bompiani, 1980. - "
                    "503 p.: 22 cm.\r\n"
                    "\r\n"
                    "1.\xA0Romanzi storici italiani - Sec. XX");

    CardWindow window;
    window.Show();
    // The box width less 40 pixels, so lines wrap before the right edge.
    PictureCardDevice device(window.Picture, static_cast<int>(window.Picture.ScaleWidth()) - 40);
    // The window sets no font, so this one comes from the device.
    EXPECT_EQ(window.Picture.FontName(), "VERDANA");
    EXPECT_GT(device.IndentBlanks(), 0);
    ASSERT_EQ(LayoutCard(&device), 0);
    WrapTextToBox(&device, "");
    WrapTextToBox(&device, "Materiale posseduto:");
    // Columns are separated by tabs and the entry ends with \xFF. FormatPosseText rewrites the
    // string in place before it is drawn.
    std::string holdings =
        "Eco, Umberto. Il nome della rosa.\tBIB\tA 12\tBIB000045\tsala\t\tMAG\t\t\xFF";
    FormatPosseText(holdings);
    ASSERT_EQ(PrintBlock(&device, holdings), 0);
    EXPECT_GT(window.Picture.CurrentY(), 100) << "the lines moved down the box";
    // The availability lines the operator clicks: underlined in blue, their places kept.
    std::string availability = "BIB\tA 12 - disponibile\t\t\xFF"
                               "BIB\tA 13 - in prestito\t\t\xFF";
    const double before = window.Picture.CurrentY();
    // The last argument asks for clickable entries: two entries ended by \xFF give two hit areas,
    // in drawing order.
    ASSERT_EQ(PrintBlock(&device, availability, nullptr, true), 0);
    ASSERT_EQ(PosseHitAreas().size(), 2u);
    for (const HitArea& area : PosseHitAreas()) {
        // Areas are in the coordinates of the box, so they cannot start above the place where this
        // block began.
        EXPECT_GE(area.Top, static_cast<std::int32_t>(before));
        EXPECT_GT(area.Width, 50);
        EXPECT_GT(area.Height, 0);
        EXPECT_GT(area.Left, 0) << "after the indent";
    }
    EXPECT_GT(PosseHitAreas()[1].Top, PosseHitAreas()[0].Top);
    // A copy, because more blocks are printed before the pixels of the first entry are counted.
    const std::vector<HitArea> areas = PosseHitAreas();

    // A contained record's holdings two sizes smaller take less room; the
    // card font is back for what follows.
    const int cardIndent = device.IndentBlanks();
    const std::string child = "BIB\tInv. B02\t\t\xFF";
    // Height is taken as the movement of CurrentY, so the same text can be measured twice at
    // different places in the box.
    double top = window.Picture.CurrentY();
    ASSERT_EQ(PrintBlock(&device, child), 0);
    const double fullHeight = window.Picture.CurrentY() - top;
    top = window.Picture.CurrentY();
    // The -2 is the change in font size for this block alone; the checks below make sure that
    // size, weight and indent are back afterwards.
    ASSERT_EQ(PrintBlock(&device, child, nullptr, false, false, -2, true), 0);
    EXPECT_LT(window.Picture.CurrentY() - top, fullHeight);
    EXPECT_EQ(window.Picture.FontSize(), 9);
    EXPECT_TRUE(window.Picture.FontBold());
    EXPECT_EQ(device.IndentBlanks(), cardIndent);
    // A line written after the smaller block, to see that it leaves the card font size in place
    // too.
    ASSERT_EQ(WrapTextToBox(&device, "Contiene:", nullptr, false, true), 0);
    EXPECT_EQ(window.Picture.FontSize(), 9);

    const QImage image = window.Picture.Image();
    ASSERT_FALSE(image.isNull());
    // Counts pixels darker than grey 80 over the whole box. A pure blue has a grey value of 39, so
    // this count does not tell blue text from black.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 80) ++dark;
    EXPECT_GT(dark, 500) << "text was drawn";
    int blue = 0;
    const HitArea& first = areas[0];
    // The bounds are also held to the image size, since reading a QImage pixel outside it is not
    // valid.
    for (int y = first.Top; y < first.Top + first.Height && y < image.height(); ++y)
        for (int x = first.Left; x < first.Left + first.Width && x < image.width(); ++x)
            if (qBlue(image.pixel(x, y)) > 150 && qRed(image.pixel(x, y)) < 80) ++blue;
    EXPECT_GT(blue, 20) << "the entry is drawn in blue";
    const std::filesystem::path folder = std::filesystem::path(KORA_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    // The picture is kept for people to look at; no check depends on it.
    window.Window()->grab().save(QString::fromStdString((folder / "record-card.png").string()));
    window.Unload();
}

} // namespace
} // namespace kora
