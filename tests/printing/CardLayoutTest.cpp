/*
 * Checks the catalogue card and its holdings block as complete output, line by line. Tests put
 * numbered tags into a shared buffer, and LayoutCard turns them into a card, while PrintBlock and
 * WrapTextToBox get their text directly. Without a device the result goes into a string, either as
 * plain text or in an export form with escape codes; with a device each line is recorded by a test
 * double. The tag buffer and DbOptions outlive a single call, so the buffer must be reset wherever
 * old tags would disturb the next card.
 */
#include "printing/CardLayout.h"

#include "PrintingFixture.h"
#include "printing/RecordTagBuffer.h"

#include <tuple>

namespace kora {
namespace {

class CardLayoutTest : public test::PrintingTest {
protected:
    // The buffer is shared by the whole process, so it is emptied after the base set-up and before
    // each test fills its own tags.
    void SetUp() override {
        PrintingTest::SetUp();
        ResetTagBuffer();
    }
    // Lays out the buffer without a device. Note the order: here compact comes before
    // withAbstract, while LayoutCard takes withAbstract first.
    std::string Card(bool descriptionOnly = false, bool compact = false,
                     bool withAbstract = false) {
        // Old text that must vanish: in plain form LayoutCard replaces the string, and the full
        // comparisons below would show any remains.
        std::string text = "vecchio";
        EXPECT_EQ(LayoutCard(nullptr, &text, descriptionOnly, withAbstract, compact), 0);
        return text;
    }
};

// A record as the ISBD composition leaves it in the buffer.
void FillRecord() {
    // Tag 17 becomes the heading, and 5, 6, 11 and 12 the description. The layout adds the
    // separators and final stops itself, so most values come without them.
    SetTag(17, "Eco, Umberto");
    SetTag(5, "Il nome della rosa");
    SetTag(6, "/ Umberto Eco");
    SetTag(11, "Milano : Bompiani, 1980");
    SetTag(12, "503 p. ; 22 cm");
    SetTag(13, "Letteraria");
    SetTag(14, "12");
    // Two notes in one value. Each line gets its own full stop on the card.
    SetTag(15, "Prima edizione\r\nCopia con dedica");
    SetTag(28, "88-452-0719-X");
    SetTag(37, "15000");
    SetTag(23, "Romanzi storici");
    // The third argument is the occurrence, so this is a second subject beside the first. Tags 23
    // and 24 share one count in arabic numerals, 1 to 3, while 19 and 21 share one in roman
    // numerals.
    SetTag(23, "Medioevo", 2);
    SetTag(24, "Abbazie");
    SetTag(19, "Rossi, Mario");
    SetTag(21, "Bianchi, Anna");
    // Printed only when the abstract is asked for.
    SetTag(79, "Un giallo medievale");
}

TEST_F(CardLayoutTest, WholeCardInItsTextForm) {
    FillRecord();
    // \x80 is the euro sign and \xA0 a non-breaking space in the Windows code page. Some literals
    // are split after \xA0 because a following A or B would be read as part of the hex escape.
    EXPECT_EQ(
        Card(false, false, true),
        "Eco, Umberto\r\n"
        "     Il nome della rosa / Umberto Eco. - Milano : Bompiani, 1980. - 503 p. ; 22 cm.\r\n"
        "(Letteraria ; 12).\r\n"
        "\r\n"
        "Prima edizione.\r\n"
        "Copia con dedica.\r\n"
        "ISBN: 88-452-0719-X : \x80. 15000\r\n"
        "\r\n"
        "1.\xA0Romanzi storici  2.\xA0Medioevo  3.\xA0"
        "Abbazie\r\n"
        "I.\xA0Rossi, Mario  II.\xA0"
        "Bianchi, Anna\r\n"
        "\r\n"
        "Abstract: Un giallo medievale.");
    // The description alone ends after the physical data, without a line break behind it.
    EXPECT_EQ(
        Card(true),
        "Eco, Umberto\r\n"
        "     Il nome della rosa / Umberto Eco. - Milano : Bompiani, 1980. - 503 p. ; 22 cm.");
    const std::string compact = Card(false, true);
    EXPECT_EQ(compact.find("\r\n\r\n"), std::string::npos) << "no blank lines when compact";
    EXPECT_EQ(compact.find("     "), std::string::npos) << "no indent when compact";
}

TEST_F(CardLayoutTest, TitleEdgeCases) {
    SetTag(5, "Un titolo");
    EXPECT_EQ(Card(), "     Un titolo.") << "no heading, the paragraph ends with a full stop";
    // The title already ends in dots, so no further stop is put between it and the author. Only
    // the paragraph as a whole gets one.
    SetTag(5, "Aspettando...");
    SetTag(6, "/ Beckett");
    EXPECT_EQ(Card(), "     Aspettando... / Beckett.");
    // Without this the author of the previous card would still follow the new title.
    ResetTagBuffer();
    SetTag(5, "Rivista");
    SetTag(2, "S");
    SetTag(28, "1234-5678");
    SetTag(37, "12");
    SetTag(41, "I");
    EXPECT_EQ(Card(), "     Rivista.\r\n\r\nISSN: 1234-5678 : \x80. [12]")
        << "the blank line of the empty notes block passes on";
}

TEST_F(CardLayoutTest, LaterBlocksInTheirOrderAndSiteProfiles) {
    SetTag(5, "Concerto");
    SetTag(21, "Rossi, Mario");
    SetTag(118, "Musica locale");
    SetTag(32, "Abbado, Claudio");
    SetTag(44, "Pollini, Maurizio");
    SetTag(45, "Accardo, Salvatore");
    SetTag(65, "Quartetto Italiano");
    SetTag(90, "Biblioteca civica");
    SetTag(91, "Fondo Verdi");
    SetTag(26, "Disco");
    // The part that both profiles share. What follows it depends on DbOptions().Person.
    const std::string common = "     Concerto.\r\n"
                               "\r\n"
                               "I.\xA0Rossi, Mario\r\n"
                               "\r\n"
                               "Sogg. locale: 1.\xA0Musica locale\r\n";
    // With no profile set the performers in tags 32, 44, 45 and 65 do not appear, and tags 90 and
    // 91 are listed as owners.
    EXPECT_EQ(Card(), common + "Possessori: 1.\xA0"
                               "Biblioteca civica  2.\xA0"
                               "Fondo Verdi\r\n"
                               "\r\n"
                               "Disco");
    // This profile shows the performers and calls the same tags 90 and 91 donors. The setting
    // stays in force for the following calls until it is changed.
    DbOptions().Person = "MZ";
    EXPECT_EQ(Card(), common + "Direttore: Abbado, Claudio\r\n"
                               "Interpreti: Pollini, Maurizio ; Accardo, Salvatore ; Quartetto "
                               "Italiano\r\n"
                               "Donatori: 1.\xA0"
                               "Biblioteca civica  2.\xA0"
                               "Fondo Verdi\r\n"
                               "\r\n"
                               "Disco");
    // A second conductor turns the label from singular to plural.
    SetTag(32, "Muti, Riccardo", 2);
    EXPECT_NE(Card().find("Direttori: Abbado, Claudio ; Muti, Riccardo\r\n"), std::string::npos);

    // The site profile YRM shows no library headings.
    DbOptions().Person = "YRM";
    std::string out;
    // Each holding ends with \xFF and has its fields split by tabs: library, item text, note. The
    // numbering runs on over both libraries even though their headings are left out.
    ASSERT_EQ(PrintBlock(nullptr,
                         "BIB\tInv. B01\t\xFF"
                         "ALT\tInv. A01\t\xFF",
                         &out),
              0);
    EXPECT_EQ(out, "    1) Inv. B01\r\n\r\n    2) Inv. A01\r\n");
}

TEST_F(CardLayoutTest, HoldingsBlockAndSingleLines) {
    std::string out;
    // An empty block is reported as -1, not as an empty success.
    EXPECT_EQ(PrintBlock(nullptr, "", &out), -1);
    // In the last holding \xFE separates a note in front from the item. The output puts that note
    // under the item. BIB is printed once for its two holdings, and ALT continues the count at 3.
    const std::string text = std::string("BIB\tInv. B01, Coll. MAG A 1\t\xFF") +
                             "BIB\tInv. B02\tsolo nota\xFF" + "ALT\tNota\xFEInv. A01\t\xFF";
    ASSERT_EQ(PrintBlock(nullptr, text, &out), 0);
    EXPECT_EQ(out, "BIB\r\n    1) Inv. B01, Coll. MAG A 1\r\n\r\n    2) Inv. B02\r\n    solo "
                   "nota\r\n\r\nALT\r\n\r\n"
                   "    3) Inv. A01\r\n    Nota\r\n");
    std::string lines;
    // Text is appended, and a line break goes in only when something is already there. The empty
    // text in the middle therefore leaves one blank line, and no break trails at the end.
    WrapTextToBox(nullptr, "Materiale posseduto:", &lines);
    WrapTextToBox(nullptr, "", &lines);
    WrapTextToBox(nullptr, "Contiene:", &lines);
    EXPECT_EQ(lines, "Materiale posseduto:\r\n\r\nContiene:");
}

// The mask of an exported set: the fields that carry the legacy tags.
std::shared_ptr<MaskCollection> ExportedMask() {
    auto mask = std::make_shared<MaskCollection>();
    std::int16_t index = 0;
    // Name, tag in the buffer and tag in the export. The 0 for AUTORE means that the heading stays
    // as text.
    for (auto [name, tag, export330] :
         {std::tuple{"TITOLO", "5", "7"}, std::tuple{"SOGGETTO", "23", "33"},
          std::tuple{"NOTE", "15", "21"}, std::tuple{"AUTORE", "17", "0"}}) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = name;
        f->FieldTag = tag;
        f->QTag = tag;
        f->Export330Tag = export330;
        // Counts from 1, and the field is stored under its name.
        f->Index = ++index;
        mask->Add(f, vb::Variant(std::string(name)));
    }
    return mask;
}

TEST_F(CardLayoutTest, ExportFormWithFieldReferencesAndTheHeadingPart) {
    FillRecord();
    // The part before \xFE goes to the end of the card between two \x07 characters. The part after
    // it does not appear.
    SetTag(32000, std::string("500:1,501:1,502:1\xFE") + "resto");
    std::shared_ptr<MaskCollection> mask = ExportedMask();
    std::string text = "prima";
    // Passing a mask selects the export form.
    ASSERT_EQ(LayoutCard(nullptr, &text, false, false, false, mask.get()), 0);
    // In this form \x1bl stands for a line break and \x1bs for a blank. A mapped field is replaced
    // by a reference between \x01 characters: the second occurrence of tag 23 becomes 33:2, while
    // tag 24 is not in the mask and stays as text.
    const std::string l = "\x1bl";
    const std::string s5 = "\x1bs\x1bs\x1bs\x1bs\x1bs";
    // Appended; the notes (tag 15) and a field whose 4.0 tag is 0 keep their values.
    EXPECT_EQ(text, "prima"
                    "Eco, Umberto" +
                        l + s5 +
                        "\x01"
                        "7:1\x01 / Umberto Eco. - Milano : Bompiani, 1980. - 503 p. ; 22 cm." +
                        l + "(Letteraria ; 12)." + l + l + "Prima edizione." + l +
                        "Copia con dedica." + l + "ISBN: 88-452-0719-X : \x80. 15000" + l + l +
                        "1.\xA0\x01"
                        "33:1\x01\x1bs\x1bs2.\xA0\x01"
                        "33:2\x01  3.\xA0"
                        "Abbazie" +
                        l + "I.\xA0Rossi, Mario  II.\xA0" + "Bianchi, Anna" + l +
                        "\x07"
                        "500:1,501:1,502:1\x07");
    // Without the heading part nothing is collected apart.
    SetTag(32000, "solo testo");
    // The export form appends, so the earlier card has to be cleared first.
    text.clear();
    ASSERT_EQ(LayoutCard(nullptr, &text, true, false, false, mask.get()), 0);
    EXPECT_EQ(text, "Eco, Umberto" + l + s5 +
                        "\x01"
                        "7:1\x01 / Umberto Eco. - Milano : Bompiani, 1980. - 503 p. ; 22 cm.");
}

// A device that notes what it is asked to print.
class NotingDevice : public CardDevice {
public:
    // Ordinary lines are kept as indent, "|" and text, underlined ones with "_" instead, and blank
    // lines as empty strings.
    std::vector<std::string> lines;
    bool PrintLine(const std::string& text, int indent, bool) override {
        lines.push_back(std::to_string(indent) + "|" + text);
        return true;
    }
    bool BlankLine() override {
        lines.emplace_back();
        return true;
    }
    bool PrintUnderlined(const std::string& text, int indent, HitArea& area) override {
        lines.push_back(std::to_string(indent) + "_" + text);
        // The line is already in the list, so the top is 20 times its number counted from 1. This
        // lets a test tell which line an area belongs to.
        area = {10, 20 * static_cast<std::int32_t>(lines.size()), 100, 15};
        return true;
    }
};

TEST_F(CardLayoutTest, HoldingsBlockInItsInteractiveAndExportForms) {
    const std::string text = std::string("BIB\tInv. B01, Coll. MAG A 1\t\xFF") +
                             "BIB\tInv. B02\tsolo nota\tdisponibile\xFF";
    NotingDevice device;
    std::string unused;
    // Drawn on the device even with a text given.
    ASSERT_EQ(PrintBlock(&device, text, &unused, true), 0);
    EXPECT_EQ(unused, "");
    // Only the items themselves are underlined. Ordinary lines reach the device with a trailing
    // blank.
    EXPECT_EQ(device.lines,
              (std::vector<std::string>{"0|BIB ", "4_1) Inv. B01, Coll. MAG A 1", "", "",
                                        "4_2) Inv. B02", "4|solo nota ", "4|disponibile "}));
    ASSERT_EQ(PosseHitAreas().size(), 2u);
    // The second item is the fifth line on the device, and 5 times 20 is 100.
    EXPECT_EQ(PosseHitAreas()[1].Top, 100);
    EXPECT_EQ(PosseHitAreas()[1].Width, 100);
    // Every block starts a new list of areas.
    ASSERT_EQ(PrintBlock(&device, text), 0);
    EXPECT_TRUE(PosseHitAreas().empty());

    const std::string l = "\x1bl";
    const std::string s4 = "\x1bs\x1bs\x1bs\x1bs";
    std::string out = "carta";
    // The existing "carta" is kept and the block starts on a new line. The fourth field,
    // "disponibile", shows in the interactive form only.
    ASSERT_EQ(PrintBlock(nullptr, text + "ALT\tNota\xFEInv. A01\t\xFF", &out, false, true), 0);
    EXPECT_EQ(out, "carta" + l + "BIB" + l + s4 + "1) Inv. B01, Coll. MAG A 1" + l + l + s4 +
                       "2) Inv. B02" + l + s4 + "solo nota" + l + l + "ALT" + l + l + s4 +
                       "3) Inv. A01" + l + s4 + "Nota");
    std::string lines = "carta";
    WrapTextToBox(nullptr, "", &lines, true);
    // Breaks inside the text are turned into the export code as well.
    WrapTextToBox(nullptr, "Materiale\r\nposseduto:", &lines, true);
    EXPECT_EQ(lines, "carta" + l + l + "Materiale" + l + "posseduto:");
}

// A device with a font that notes the size and weight of every line; it can
// be told to fail at a given line.
class FontDevice : public CardDevice {
public:
    // Size 9, bold, 5 blanks of indent: the state that must be back after each block.
    Font font{9, true, 5};
    std::vector<std::string> lines;
    std::size_t failAt = 0; // 1-based; 0 never
    bool PrintLine(const std::string& text, int, bool) override { return Note(text); }
    bool BlankLine() override { return Note(""); }
    bool PrintUnderlined(const std::string& text, int, HitArea& area) override {
        area = {};
        return Note(text);
    }
    Font CurrentFont() const override { return font; }
    void SetFont(const Font& f) override { font = f; }
    void StepFont(int steps) override { font.Size += steps; }
    // Plain blanks are narrower: more of them fill the same room.
    void MeasureIndent() override {
        font.IndentBlanks = font.Bold ? 10 : 12;
        // Keeps the size at the moment of measuring, which shows whether the size was changed
        // before or after it.
        measuredAt = font.Size;
    }
    double measuredAt = 0;

private:
    // Records the line as size, B when bold, "|" and text. The failing line is recorded too, so
    // the count shows how far the printing got.
    bool Note(const std::string& text) {
        lines.push_back(std::to_string(static_cast<int>(font.Size)) + (font.Bold ? "B|" : "|") +
                        text);
        return lines.size() != failAt;
    }
};

TEST_F(CardLayoutTest, HoldingsBlockAndSingleLinesDrawnInTheirOwnFont) {
    const std::string text = "BIB\tInv. B01\t\xFF";
    struct Case {
        int steps;
        bool bold;
        bool interactive;
        std::vector<std::string> lines;
    };
    // The device starts out bold, so the first case also shows that the block sets its own weight.
    // Two steps down from 9 give 7, one step up gives 10, and the interactive form adds two blank
    // lines after the item.
    const std::vector<Case> cases = {
        {0, false, false, {"9|BIB ", "9|1) Inv. B01 "}},
        {-2, false, false, {"7|BIB ", "7|1) Inv. B01 "}},
        {-2, true, false, {"7B|BIB ", "7B|1) Inv. B01 "}},
        {1, true, true, {"10B|BIB ", "10B|1) Inv. B01", "10B|", "10B|"}},
    };
    for (const Case& c : cases) {
        FontDevice device;
        ASSERT_EQ(PrintBlock(&device, text, nullptr, c.interactive, false, c.steps, c.bold), 0);
        EXPECT_EQ(device.lines, c.lines) << c.steps << c.bold;
        // The indent is measured in the block's weight before its size steps.
        EXPECT_EQ(device.measuredAt, 9);
        // The card font and indent are back for what follows the block.
        EXPECT_EQ(device.font.Size, 9);
        EXPECT_TRUE(device.font.Bold);
        // Measuring had changed this to 10 or 12, so the 5 must have been put back.
        EXPECT_EQ(device.font.IndentBlanks, 5);
    }

    // A line that fails still leaves the device in its own font.
    FontDevice failing;
    failing.failAt = 2;
    EXPECT_EQ(PrintBlock(&failing, text + "BIB\tInv. B02\t\xFF", nullptr, false, false, -2), -1);
    EXPECT_EQ(failing.lines.size(), 2u);
    EXPECT_EQ(failing.font.Size, 9);
    EXPECT_TRUE(failing.font.Bold);

    // Single lines: two sizes smaller, bold only when asked (child records).
    FontDevice device;
    // This time the card font is plain, so a bold line must not leave bold behind.
    device.font = {9, false, 5};
    EXPECT_EQ(WrapTextToBox(&device, "Contiene:"), 0);
    EXPECT_EQ(WrapTextToBox(&device, "Figlio", nullptr, false, true), 0);
    EXPECT_EQ(WrapTextToBox(&device, ""), 0);
    EXPECT_EQ(device.lines, (std::vector<std::string>{"7|Contiene:", "7B|Figlio", "7|"}));
    EXPECT_EQ(device.font.Size, 9);
    EXPECT_FALSE(device.font.Bold);
    // Three lines are already noted, so the next one is the fourth and fails.
    device.failAt = 4;
    EXPECT_EQ(WrapTextToBox(&device, "Vedi anche:", nullptr, false, true), -1);
    EXPECT_FALSE(device.font.Bold);
}

} // namespace
} // namespace kora
