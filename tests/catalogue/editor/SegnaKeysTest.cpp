// The text key of shelf marks and the normalisation of typed shelf marks.

#include "catalogue/editor/SegnaGuide.h"

#include "data/definition/DbOptions.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

// Pins down how a shelf mark becomes a text key that plain string comparison puts in shelf order,
// and how typed marks are tidied first. SegmentKey rewrites one dot-separated segment in place to
// 40 characters and returns true when it cannot; SegnaKey joins the segments' keys, and
// NormalizeSegna cleans the typed text. The tests need no database. This helper works on a copy so
// that literals can be passed, and drops the return value.
std::string Segment(const std::string& s) {
    std::string k = s;
    SegmentKey(k);
    return k;
}

// Each digit run is right-aligned in ten places: "12" becomes eight blanks and 12, then 30 blanks
// to reach 40. In "a7b" the letters are raised to capitals and the 7 takes nine blanks before it.
TEST(SegnaKeysTest, DigitRunsAreRightAlignedAndLeadingZerosOfASegmentGo) {
    EXPECT_EQ(Segment("12"), std::string(8, ' ') + "12" + std::string(30, ' '));
    EXPECT_EQ(Segment("a7b"), "A" + std::string(9, ' ') + "7B" + std::string(28, ' '));
    // Zeros go at the start of a segment, so 012 equals 12, but A012 and A12 stay different. The
    // first empty segment ends the key, which makes A..B equal to A and .A equal to nothing.
    struct Same {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"MAG.A.12", "mag.a.12 ", true},
        {"MAG.A.012", "MAG.A.12", true},
        {"MAG.A12", "MAG.A012", false},
        {".A", "", true},
        {"A..B", "A", true},
        {"A.", "A", true},
        {"  MAG . A", "MAG", false},
    };
    for (const Same& c : cases)
        EXPECT_EQ(SegnaKey(c.a) == SegnaKey(c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(SegnaKey("MAG.A.12").size(), 3u * SegmentKeyWidth);
}

// Blank padding puts 2 before 10, digits before letters, and a shorter segment before a longer
// one, so the MAG.B shelf comes before MAG2.
TEST(SegnaKeysTest, KeysSortShelfMarksAsStaffReadThem) {
    const char* ordered[] = {"MAG.A.2",  "MAG.A.10",   "MAG.A.10.1", "MAG.A.10A",
                             "MAG.A.11", "MAG.A.B",    "MAG.B",      "MAG2",
                             "MAG10",    "SALA.1.100", "SALA.10.1"};
    for (std::size_t i = 1; i < std::size(ordered); ++i)
        EXPECT_LT(SegnaKey(ordered[i - 1]), SegnaKey(ordered[i]))
            << ordered[i - 1] << " < " << ordered[i];
}

TEST(SegnaKeysTest, SegmentsThatCannotBeMadeSortable) {
    // Four letters and four runs widened to ten places would need 44 characters, more than the 40
    // of a segment. Plain letters that are too long are cut instead.
    std::string s = "A1B2C3D4";
    EXPECT_TRUE(SegmentKey(s));
    std::string letters40(40, 'X');
    EXPECT_FALSE(SegmentKey(letters40));
    EXPECT_EQ(letters40, std::string(40, 'X'));
    std::string longer = std::string(40, 'Y') + "ZZ";
    EXPECT_FALSE(SegmentKey(longer));
    EXPECT_EQ(longer, std::string(40, 'Y'));
    std::string longRun = "12345678901234";
    EXPECT_FALSE(SegmentKey(longRun)) << "a run of ten digits or more stays as it is";
    EXPECT_EQ(longRun.substr(0, 14), "12345678901234");
    EXPECT_EQ(SegnaKey("A1B2C3D4.X").size(), 80u) << "the key never fails";
}

TEST(SegnaKeysTest, SegmentCountStripAndTrimCompare) {
    // Counting stops at the first empty segment, as the key does, so "A..C" has one.
    EXPECT_EQ(SegmentCount("A.B.C"), 3);
    EXPECT_EQ(SegmentCount("A..C"), 1);
    EXPECT_EQ(SegmentCount(""), 0);
    EXPECT_EQ(SegmentCount(".A"), 0);
    EXPECT_EQ(StripLeadingZeros(" 0042 ", 5), "42   ");
    EXPECT_EQ(StripLeadingZeros("000", 3), "0  ");
    EXPECT_EQ(StripLeadingZeros("123456", 4), "1234");
    EXPECT_TRUE(SameTrimText(" mag.a ", "MAG.A"));
    EXPECT_FALSE(SameTrimText("MAG.A", "MAG.B"));
}

TEST(SegnaKeysTest, NormalisationPasses) {
    // Doubled blanks and dots are reduced in a single pass, so three become two. Splitting turns
    // blanks and hyphens into dots after that pass, which is why "1 - 2" ends with three dots.
    struct Case {
        std::string typed;
        bool split;
        std::string expected;
    } cases[] = {
        {"MAG . A .. 12", false, "MAG.A.12"},
        {"MAG A-12", true, "MAG.A.12"},
        {"MAG   B", false, "MAG  B"},
        {"A...B", false, "A..B"},
        {". MAG.A..", false, "MAG.A"},
        {std::string("MAG\xA0\xA0"
                     "A"),
         false, "MAG A"},
        {"SALA  1-2", true, "SALA.1.2"},
        {"SALA 1 - 2", true, "SALA.1...2"},
        {"MAG.A.12", false, "MAG.A.12"},
    };
    for (Case& c : cases) {
        std::string arg = c.typed;
        EXPECT_EQ(NormalizeSegna(arg, c.split), c.expected) << c.typed;
        EXPECT_EQ(arg, c.expected) << c.typed;
    }
}

TEST(SegnaKeysTest, UnderTheMelvoreProfileTheArgumentKeepsWhatWasTyped) {
    // The options are shared by the whole process, so they are put back at the end.
    const DbOptionsRecord saved = DbOptions();
    DbOptions().Person = "MELVORE";
    std::string typed = "MAG . A";
    EXPECT_EQ(NormalizeSegna(typed), "MAG.A");
    EXPECT_EQ(typed, "MAG . A");
    std::string dump = "MAG . A-1";
    EXPECT_EQ(NormalizeSegna(dump, true), "MAG.A.1");
    // With splitting on, the argument receives the cleaned text but not the split: the hyphen
    // stays.
    EXPECT_EQ(dump, "MAG.A-1");
    DbOptions() = saved;
}

} // namespace
} // namespace kora::test
