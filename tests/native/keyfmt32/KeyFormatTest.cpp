// Sort keys and display forms of the keyfmt32 library, called through its
// exported C interface.

#include "native/keyfmt32/keyfmt32.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Maps every byte to itself, so a test that changes a few entries sees only those changes. The int
// counter can reach 256 and end the loop, which an unsigned char could not.
std::array<unsigned char, 256> IdentityTable() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    return table;
}

std::string Blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// Runs a routine on a copy of text in a buffer with generous room behind it.
template <typename Routine> std::string Rewrite(const std::string& text, Routine routine) {
    std::vector<char> buffer(text.begin(), text.end());
    // The routines lengthen the text in place, so the copy needs spare space; the zero fill also
    // supplies the terminating NUL. The widest padding in these tests adds 22 blanks.
    buffer.resize(text.size() + 200, '\0');
    routine(buffer.data());
    return std::string(buffer.data());
}

struct PadCase {
    const char* name;
    std::string text;
    int room;
    std::string expected;
};

TEST(KeyFormat, XLatePadsNumbersWithinRoom) {
    const std::string thirteen = "1234567890123";
    // A number is filled with blanks to 12 columns: "1" gets 11, "105" gets 9, twelve digits get
    // none. Room is the limit on the whole resulting length: "1 2" grows from 3 to 14 and then to
    // 25, and at 24 the second field is left out entirely rather than cut. The low 16 bits of
    // 0x18000, read as a signed number, are -32768.
    const PadCase cases[] = {
        {"single digit", "A1B", 100, "A" + Blanks(11) + "1B"},
        {"leading zeros stay outside", "007", 100, "00" + Blanks(11) + "7"},
        {"zero alone is no number", "0", 100, "0"},
        {"long number stops padding", "12 " + thirteen + " 5", 200,
         Blanks(10) + "12 " + thirteen + " 5"},
        {"eleven digits", "12345678901", 100, " 12345678901"},
        {"twelve digits stay", "123456789012", 100, "123456789012"},
        {"room equal to length", "a1b2", 4, "a1b2"},
        {"room for one field", "1 2", 14, Blanks(11) + "1 2"},
        {"room for exactly both", "1 2", 25, Blanks(11) + "1 " + Blanks(11) + "2"},
        {"room one short of both", "1 2", 24, Blanks(11) + "1 2"},
        {"number at end", "vol 10", 100, "vol " + Blanks(10) + "10"},
        {"digits with zero inside", "a105b", 100, "a" + Blanks(9) + "105b"},
        {"negative room pads nothing", "1", 0x18000, "1"},
    };
    auto table = IdentityTable();
    for (const auto& c : cases) {
        std::string got = Rewrite(c.text, [&](char* t) { XLate(t, table.data(), c.room, 0); });
        EXPECT_EQ(got, c.expected) << c.name;
        // A null table means no translation, so the result must equal that of the identity table.
        std::string noTable = Rewrite(c.text, [&](char* t) { XLate(t, nullptr, c.room, 0); });
        EXPECT_EQ(noTable, c.expected) << c.name << " (no table)";
    }
}

TEST(KeyFormat, XLateTranslatesBeforePadding) {
    auto table = IdentityTable();
    table[' '] = 0; // blanks dropped
    table['a'] = 'A';
    table[0xE0] = 'A'; // a with grave accent
    // The "7" is a separate literal because a hex escape would otherwise take it in as another
    // digit.
    const std::string text = std::string("a b \xE0") + "7";
    std::string got = Rewrite(text, [&](char* t) { XLate(t, table.data(), 100, 0); });
    // The padding blanks come after translation and so survive it.
    EXPECT_EQ(got, "AbA" + Blanks(11) + "7");

    // KEYFMT_NOPAD drops only the blanks; the table is still applied.
    got = Rewrite(text, [&](char* t) { XLate(t, table.data(), 100, KEYFMT_NOPAD); });
    EXPECT_EQ(got, "AbA7");
}

TEST(KeyFormat, XLateLeavesNullAndEmptyTexts) {
    auto table = IdentityTable();
    XLate(nullptr, table.data(), 10, 0);
    char empty[4] = "";
    XLate(empty, table.data(), 10, 0);
    EXPECT_STREQ(empty, "");
}

struct MaskCase {
    std::string text;
    std::string display;
    std::string sort;
};

TEST(KeyFormat, MaskRoutinesResolveSegments) {
    // Three backslashes enclose one display part and one sort part. In "a\b\c\d\e" the first three
    // are used up, giving b or c, and the fourth stays as text. Fewer than three change nothing,
    // and either part may be empty.
    const MaskCase cases[] = {
        {"pre\\D\\S\\post", "preDpost", "preSpost"},
        {"\\Il \\\\Nome della rosa", "Il Nome della rosa", "Nome della rosa"},
        {"x\\\\\\y", "xy", "xy"},
        {"a\\b\\c\\d\\e", "abd\\e", "acd\\e"},
        {"one\\slash", "one\\slash", "one\\slash"},
        {"two\\sla\\shes", "two\\sla\\shes", "two\\sla\\shes"},
        {"\\A\\B\\ and \\C\\D\\", "A and C", "B and D"},
        {"no segment", "no segment", "no segment"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rewrite(c.text, Mask_Display), c.display) << c.text;
        EXPECT_EQ(Rewrite(c.text, Mask_Sort), c.sort) << c.text;
    }
}

struct KeyCase {
    const char* name;
    std::string text;
    int32_t flags;
    std::string expected;
};

TEST(KeyFormat, KeySortRunsStepsInOrder) {
    auto table = IdentityTable();
    // This entry reveals the order: "x" becomes "Y" only if upper casing runs before the table.
    table['X'] = 'Y';
    const std::string accented = "\xE0\xC8"; // a grave, E grave
    // The mask is resolved first, then case, then table and padding. Case changes leave the
    // accented bytes alone, and lower wins when both case flags are set.
    const KeyCase cases[] = {
        {"upper", "abC" + accented, KEYFMT_UPPER, "ABC" + accented},
        {"lower", "abC" + accented, KEYFMT_LOWER, "abc" + accented},
        {"both give lower", "AbC", KEYFMT_UPPER | KEYFMT_LOWER, "abc"},
        {"translate and pad", "x1", KEYFMT_UPPER | KEYFMT_TRANSLATE, "Y" + Blanks(11) + "1"},
        {"translate without padding", "X1", 0x44, "Y1"},
        {"no table step without 0x04", "X1", 0x02 | 0x08 | 0x10 | 0x80, "X1"},
        {"mask before case", "\\Il \\\\nome 3", 0x20 | 0x02 | 0x04, "NOME " + Blanks(11) + "3"},
        {"mask left alone without 0x20", "\\a\\b\\", 0x02, "\\A\\B\\"},
    };
    for (const auto& c : cases) {
        std::string got =
            Rewrite(c.text, [&](char* t) { Key_Sort(t, c.flags, table.data(), 100); });
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(KeyFormat, KeySortWithoutTranslationIgnoresRoomAndTable) {
    // A flag word without 0x04 must not read the table or pad, whatever room.
    char text[8] = "a1";
    // With a null table and no room, the call can succeed only by skipping the whole translation
    // step.
    Key_Sort(text, KEYFMT_UPPER, nullptr, 0);
    EXPECT_STREQ(text, "A1");
}

TEST(KeyFormat, KeySortPaddingStopsAtRoom) {
    auto table = IdentityTable();
    // Room for the text plus one field: the second number stops the pass.
    std::string text = "1-2";
    std::vector<char> buffer(text.begin(), text.end());
    // Three characters, one field of 11 blanks and the NUL fill this buffer exactly, so a second
    // field would run past it.
    buffer.resize(3 + 11 + 1, '\0');
    Key_Sort(buffer.data(), KEYFMT_TRANSLATE, table.data(), 14);
    EXPECT_EQ(std::string(buffer.data()), Blanks(11) + "1-2");
}

} // namespace
