#include "printing/CardLayout.h"

#include "PrintingFixture.h"
#include "printing/RecordTagBuffer.h"

namespace kora {
namespace {

class CardLayoutTest : public test::PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        ResetTagBuffer();
    }
    std::string Card(bool descriptionOnly = false, bool compact = false,
                     bool withAbstract = false) {
        std::string text = "vecchio";
        EXPECT_EQ(LayoutCard(nullptr, &text, descriptionOnly, withAbstract, compact), 0);
        return text;
    }
};

// A record as the ISBD composition leaves it in the buffer.
void FillRecord() {
    SetTag(17, "Eco, Umberto");
    SetTag(5, "Il nome della rosa");
    SetTag(6, "/ Umberto Eco");
    SetTag(11, "Milano : Bompiani, 1980");
    SetTag(12, "503 p. ; 22 cm");
    SetTag(13, "Letteraria");
    SetTag(14, "12");
    SetTag(15, "Prima edizione\r\nCopia con dedica");
    SetTag(28, "88-452-0719-X");
    SetTag(37, "15000");
    SetTag(23, "Romanzi storici");
    SetTag(23, "Medioevo", 2);
    SetTag(24, "Abbazie");
    SetTag(19, "Rossi, Mario");
    SetTag(21, "Bianchi, Anna");
    SetTag(79, "Un giallo medievale");
}

TEST_F(CardLayoutTest, WholeCardInItsTextForm) {
    FillRecord();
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
    SetTag(5, "Aspettando...");
    SetTag(6, "/ Beckett");
    EXPECT_EQ(Card(), "     Aspettando... / Beckett.");
    ResetTagBuffer();
    SetTag(5, "Rivista");
    SetTag(2, "S");
    SetTag(28, "1234-5678");
    SetTag(37, "12");
    SetTag(41, "I");
    EXPECT_EQ(Card(), "     Rivista.\r\n\r\nISSN: 1234-5678 : \x80. [12]")
        << "the blank line of the empty notes block passes on";
}

TEST_F(CardLayoutTest, HoldingsBlockAndSingleLines) {
    std::string out;
    EXPECT_EQ(PrintBlock(nullptr, "", &out), -1);
    const std::string text = std::string("BIB\tInv. B01, Coll. MAG A 1\t\xFF") +
                             "BIB\tInv. B02\tsolo nota\xFF" + "ALT\tNota\xFEInv. A01\t\xFF";
    ASSERT_EQ(PrintBlock(nullptr, text, &out), 0);
    EXPECT_EQ(out, "BIB\r\n    1) Inv. B01, Coll. MAG A 1\r\n\r\n    2) Inv. B02\r\n    solo "
                   "nota\r\n\r\nALT\r\n\r\n"
                   "    3) Inv. A01\r\n    Nota\r\n");
    std::string lines;
    WrapTextToBox(nullptr, "Materiale posseduto:", &lines);
    WrapTextToBox(nullptr, "", &lines);
    WrapTextToBox(nullptr, "Contiene:", &lines);
    EXPECT_EQ(lines, "Materiale posseduto:\r\n\r\nContiene:");
}

} // namespace
} // namespace kora
