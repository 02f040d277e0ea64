// The record and holdings tag buffers as loaders and writers use them.

#include "maintenance/formats/TagBuffers.h"

#include <gtest/gtest.h>

namespace kora {
namespace {

class TagBuffersTest : public ::testing::Test {
protected:
    // Both buffers are shared by the whole program, so each test starts by emptying them and
    // setting their top slots to 98 and 6.
    void SetUp() override {
        RecordTags().Reset(98);
        PosseTags().Reset(6);
    }
    // Starts from a text of its own, so a caller can tell a tag read as empty from a call that did
    // not touch the text.
    static std::string Get(const std::string& tag, int& occ) {
        std::string text = "unchanged";
        GetTag(tag, text, occ);
        return text;
    }
};

// A stored qualifier wins over the default, which is 1 for tag 18 and 2 for tags 20 and 74.
// Without an author the qualifier reads as empty even if it holds a value, and an author of blanks
// counts as none.
TEST_F(TagBuffersTest, QualifierTagsDefaultWhenTheirAuthorHasAValue) {
    struct Case {
        const char* main;
        const char* mainValue;
        const char* qualifier;
        const char* qualifierValue;
        const char* expected;
    } cases[] = {
        {"17", "Rossi, Mario", "18", "", "1"},
        {"17", "Rossi, Mario", "18", "3", "3"},
        {"17", "", "18", "3", ""},
        {"19", "Bianchi", "20", "", "2"},
        {"72", "Verdi", "74", "", "2"},
        {"21", "  ", "22", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.main) + "=" + c.mainValue + " " + c.qualifier + "=" +
                     c.qualifierValue);
        RecordTags().Reset(98);
        SetTag(c.main, c.mainValue);
        SetTag(c.qualifier, c.qualifierValue);
        int occ = 1;
        EXPECT_EQ(Get(c.qualifier, occ), c.expected);
    }
}

TEST_F(TagBuffersTest, PlaceholdersReadAsEmpty) {
    struct Case {
        // A placeholder counts only for its own tag and in either letter case: "s.n." reads as
        // empty in 112 but stays a text in 111.
        int tag;
        const char* stored;
        const char* expected;
    } cases[] = {{3, "[s.d.]", ""},           {3, "S.D.", ""},      {3, "1950", "1950"},
                 {111, "[S.l.]", ""},         {112, "s.n.", ""},    {112, "[s.e.]", ""},
                 {112, "Einaudi", "Einaudi"}, {111, "S.N.", "S.N."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetTag(TagText(c.tag), c.stored);
        EXPECT_EQ(GetTagText(c.tag), c.expected);
    }
}

TEST_F(TagBuffersTest, MissingOccurrencesAndOddTagNumbers) {
    SetTag("7", "uno");
    // An occurrence of 0 asks to append, and the call returns the number it used, here 2.
    int occ = 0;
    SetTag("7", "due", occ);
    EXPECT_EQ(occ, 2);
    occ = 3;
    EXPECT_EQ(Get("7", occ), "");
    EXPECT_EQ(occ, 0);
    // Above the top slot, an occurrence of 2 comes back as 0 but an occurrence of 1 stays 1, so
    // occ alone does not prove that such a tag exists.
    occ = 2;
    EXPECT_EQ(Get("500", occ), ""); // above the top slot
    EXPECT_EQ(occ, 0);
    occ = 1;
    EXPECT_EQ(Get("500", occ), "");
    EXPECT_EQ(occ, 1);
    // Neither "0" nor "abc" names a tag, so the text is left untouched instead of being emptied.
    occ = 1;
    EXPECT_EQ(Get("0", occ), "unchanged");
    EXPECT_EQ(Get("abc", occ), "unchanged");
    // Slot 0 is reached as tag 32000, since "0" is not accepted as a tag.
    SetTag("32000", "slot zero");
    EXPECT_EQ(GetTagText(32000), "slot zero");
    // The number is read from the start of the text and halves are rounded to the even neighbour,
    // so 12.5 gives 12 and 13.5 gives 14. 70000 does not fit in 16 bits and gives 0.
    EXPECT_EQ(TagNumber("12abc"), 12);
    EXPECT_EQ(TagNumber("12.5"), 12);
    EXPECT_EQ(TagNumber("13.5"), 14);
    EXPECT_EQ(TagNumber("70000"), 0);
    // Reading trims; the holdings buffer answers the text as stored.
    SetTag("9", "  spazi  ");
    EXPECT_EQ(GetTagText(9), "spazi");
    SetPosseTag("2", "  INV  ");
    EXPECT_EQ(GetPosseTagText(2), "  INV  ");
}

TEST_F(TagBuffersTest, SetTagAppendsOverwritesAndExtends) {
    SetTag("7", "a");
    int occ = 2;
    SetTag("7", "b", occ);
    occ = 0;
    SetTag("7", "c", occ);
    EXPECT_EQ(occ, 3);
    occ = 0;
    SetTag("7", "", occ); // an empty append writes nothing
    EXPECT_EQ(TagOccurrences("7"), 3);
    occ = 1;
    SetTag("7", "", occ); // but empties an existing occurrence
    EXPECT_EQ(GetTagText(7, 1), "");
    // Writing occurrence 5 when there are three creates the fourth as an empty text.
    occ = 5;
    SetTag("7", "e", occ);
    EXPECT_EQ(TagOccurrences("7"), 5);
    EXPECT_EQ(GetTagText(7, 4), "");
    EXPECT_EQ(GetTagText(7, 5), "e");
    // Writing above the top slot raises it, here from 98 to 120.
    SetTag("120", "oltre");
    EXPECT_EQ(RecordTags().Top(), 120);
    EXPECT_EQ(TagOccurrences("120"), 1);
    EXPECT_EQ(TagOccurrences("32000"), 0);
}

TEST_F(TagBuffersTest, HoldingsWritesKeepEmptyTextsAndNeverAppend) {
    // An empty text is stored as an occurrence of its own, so occ stays 1 when it is read back.
    SetPosseTag("4", "");
    int occ = 1;
    std::string text = "x";
    GetPosseTag("4", text, occ);
    EXPECT_EQ(occ, 1);
    EXPECT_EQ(text, "");
    // In the record buffer 0 would append. Here the write is dropped, and the read that follows
    // finds no occurrence and sets occ to 0.
    occ = 0;
    SetPosseTag("5", "niente", occ);
    occ = 1;
    GetPosseTag("5", text, occ);
    EXPECT_EQ(occ, 0);
    SetPosseTag("40", "alto");
    EXPECT_EQ(PosseTags().Top(), 40);
    EXPECT_EQ(GetPosseTagText(40), "alto");
}

} // namespace
} // namespace kora
