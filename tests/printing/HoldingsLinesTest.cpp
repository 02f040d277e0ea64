/*
 * Builds the mask of one holding by hand and checks the text lines derived from it. DoGestBuffer
 * turns the mask into a quoted, comma-separated line, and GestBufferToLines rewrites such lines as
 * tab-separated loan lines. PosseLine takes no argument, so it depends on an earlier DoGestBuffer
 * and on the tag set through SetPosseTag. FormatPosseText is tested on its own, with literal text.
 */
#include "printing/HoldingsLines.h"

#include "PrintingFixture.h"
#include "data/definition/DbOptions.h"

namespace kora {
namespace {

class HoldingsTest : public test::PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        // LibCodeAlt gives a reference to a value that outlives the test, so it is saved here and
        // put back in TearDown. Otherwise the "ALT" set by the filter test would carry over.
        m_alt = LibCodeAlt();
    }
    void TearDown() override {
        LibCodeAlt() = m_alt;
        PrintingTest::TearDown();
    }
    void Field(const std::string& name, const std::string& tag, const std::string& value,
               const std::string& qpTag = {}) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = name;
        f->FieldTag = tag;
        f->QPTag = qpTag;
        f->FieldLen = 60;
        f->Index = static_cast<std::int16_t>(mask.Count() + 1);
        f->FieldValue = vb::Variant(value);
        mask.Add(f, vb::Variant(name));
    }
    // Clearing first lets a test call this again on the same mask. The default note holds a comma
    // and quotes on purpose: the buffer line keeps the comma and drops the quotes.
    void Holding(const std::string& inventory, const std::string& note = "ok, \"buono\"") {
        mask.Clear();
        Field("UNK", "0", "123");
        Field("INV", "2", inventory, "2");
        Field("COLL", "3", "A 12", "3");
        Field("BIB", "4", "", "4");
        Field("NOTA", "5", note);
        Field("SEZ", "10", "MAG");
        Field("SPEC", "12", "bis");
    }
    MaskCollection mask;

private:
    std::string m_alt;
};

TEST_F(HoldingsTest, RecordIdentifiers) {
    EXPECT_EQ(MakeBid("123", "POS"), "POS0000123");
    EXPECT_EQ(MakeBid("1234567", "KOR"), "KOR1234567");
    EXPECT_EQ(ErrorOf([] { MakeBid("12345678", "KOR"); }), 5);
}

TEST_F(HoldingsTest, BufferLineLoanLineAndDisplayLine) {
    Holding("BIB000045");
    std::string line;
    ASSERT_FALSE(DoGestBuffer(mask, line, "KOR0000007"));
    EXPECT_EQ(line, "\"KOR0000007\",\"BIB000045\",\"MAG A 12 bis\",\"BIB\",\"ok, "
                    "buono\",\"POS0000123\",\"N\",\"S\","
                    "\"\",\"MAG\",\"\",\"bis\"");
    EXPECT_EQ(GestBufferToLines(line + "\r\n\r\n" + line),
              "BIB\tMAG A 12 bis\tBIB000045\tok, buono\t\r\n"
              "BIB\tMAG A 12 bis\tBIB000045\tok, buono\t")
        << "an empty line between two gives two loan lines";

    SetPosseTag(32000, "Eco, Umberto. Il nome della rosa.");
    EXPECT_EQ(
        PosseLine(),
        "Eco, Umberto. Il nome della rosa.\tBIB\tA 12\tBIB000045\tok, \"buono\"\t\tMAG\t\tbis");

    // The line still holds the first holding's text here, so the empty result shows that
    // DoGestBuffer also clears its output.
    Holding("");
    ASSERT_FALSE(DoGestBuffer(mask, line, "KOR0000007"));
    EXPECT_EQ(line, "") << "no inventory, no line";
}

TEST_F(HoldingsTest, LibraryFilterKeepsTheAlternativeCodeOnlyByQPTag) {
    Holding("ALT000001");
    std::string line;
    ASSERT_FALSE(DoGestBuffer(mask, line, "K", false, "BIB"));
    EXPECT_EQ(line, "");
    LibCodeAlt() = "ALT";
    ASSERT_FALSE(DoGestBuffer(mask, line, "K", true, "BIB"));
    EXPECT_NE(line, "");
    ASSERT_FALSE(DoGestBuffer(mask, line, "K", false, "BIB"));
    EXPECT_EQ(line, "");
}

TEST_F(HoldingsTest, DisplayTextGroupsByLibrary) {
    // Kept as a string of its own: written inline before "B\t", the B would be read as another hex
    // digit of the escape.
    const std::string end = "\xFF";
    std::string text = "Scheda B1.\tB\tA 1\tB01\t\t\tMAG\t\t" + end +
                       "Scheda A.\tA\t\tA01\t\t\t\t7\t" + end +
                       "Intro\xFEScheda B2.\tB\t\t\tsolo nota\t\t\t\t" + end;
    FormatPosseText(text);
    EXPECT_EQ(text, "A\tScheda A\tInv. A01, Num. 7" + end +
                        "B\tScheda B1\tInv. B01, Coll. MAG A 1" + end +
                        "B\tIntro\xFEScheda B2\tNote: solo nota" + end);
}

} // namespace
} // namespace kora
