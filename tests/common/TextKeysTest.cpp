/*
 * Compares the two builders of sort keys, SortKey and KeySort, over one table of texts and flags,
 * then checks the text routines around them. The routines change their text in place, so the
 * helpers Sort and Key work on a copy and return it. Both pass an identity table unless a case
 * brings its own, so that a result shows the effect of the flags alone.
 */
#include "common/TextKeys.h"

#include "common/ErrorConvention.h"
#include "common/NativeLibraries.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

namespace {

using namespace kora;

// Entry c holds the character c, so translating with this table changes nothing. A case overwrites
// single entries to see one mapping at work.
std::string IdentityTable() {
    std::string table(256, '\0');
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<char>(c);
    return table;
}

std::string Blanks(int n) {
    return std::string(n, ' ');
}

std::string Sort(const std::string& text, int flags, std::string table = IdentityTable()) {
    std::string key = text;
    std::int16_t f = static_cast<std::int16_t>(flags);
    SortKey(key, f, table);
    return key;
}

std::string Key(const std::string& text, int flags, std::string table = IdentityTable()) {
    std::string key = text;
    std::int16_t f = static_cast<std::int16_t>(flags);
    KeySort(key, f, table);
    return key;
}

// With 0x04 a number is set right-aligned in 12 places: "2" gets 11 blanks. The two builders part
// at leading zeros, where "007" becomes "00" and a padded "7" in SortKey but a padded "007" in
// KeySort, and at 13 digits, which SortKey leaves alone and KeySort cuts to 12.
TEST(TextKeys, LibraryAndApplicationKeys) {
    struct Case {
        const char* text;
        int flags;
        std::string sortKey;
        std::string keySort;
    } cases[] = {
        {"Vol. 2", 0x04, "Vol. " + Blanks(11) + "2", "Vol. " + Blanks(11) + "2"},
        {"007", 0x04, "00" + Blanks(11) + "7", Blanks(9) + "007"},
        {"Rossi", 0x01, "rossi", "ROSSI"},
        {"Rossi", 0x02, "ROSSI", "rossi"},
        {"Rossi", 0x03, "rossi", "ROSSI"},
        {"Anno 1998, n. 3", 0x80, Blanks(8) + "1998", Blanks(8) + "1998"},
        {"Senza cifre", 0x80, "Senza cifre", "Senza cifre"},
        {"ABC", 0x10, "ABC", ""},
        {"12AB", 0x10, "12AB", "12"},
        {"a b  c", 0x08, "a b  c", "abc"},
        {"\\Il \\\\nome", 0x20, "nome", "nome"},
        {"1234567890123 x", 0x04, "1234567890123 x", "123456789012 x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sort(c.text, c.flags), c.sortKey) << "SortKey " << c.text << " " << c.flags;
        EXPECT_EQ(Key(c.text, c.flags), c.keySort) << "KeySort " << c.text << " " << c.flags;
    }
    // The application maps accented letters too; the library only a to z.
    EXPECT_EQ(Key(vb::Ansi("perché"), 0x01), vb::Ansi("PERCHÉ"));
    EXPECT_EQ(Sort(vb::Ansi("perché"), 0x02), vb::Ansi("PERCHé"));
}

// The text has 300 characters. Padding all 150 numbers would take 150 * 13 = 1950, so SortKey has
// to stop padding at its 512, while KeySort returns the full 1950.
TEST(TextKeys, LibraryKeyStaysWithinItsRoom) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "1 ";
    std::string key = Sort(text, 0x04);
    EXPECT_LE(key.size(), 512u);
    EXPECT_GT(key.size(), text.size()) << "numbers are padded while there is room";
    // Application keys have no limit.
    EXPECT_EQ(Key(text, 0x04).size(), 150u * 13);
}

TEST(TextKeys, TranslationTable) {
    std::string table = IdentityTable();
    table['a'] = 'b';
    // A character mapped to NUL is dropped, not replaced: "a-a" becomes "bb".
    table['-'] = '\0';
    std::string text = "a-a";
    TranslateChars(text, table);
    EXPECT_EQ(text, "bb");
    EXPECT_EQ(Sort("a-a 5", 0x04, table), "bb " + Blanks(11) + "5");
    EXPECT_EQ(Sort("a-a", 0x04, ""), "a-a") << "no table, no translation";
    std::string shortText = "z";
    // The table has entries 0 to 2 only, and "z" is character 122, so the lookup has to raise an
    // error.
    EXPECT_THROW(TranslateChars(shortText, "abc"), vb::Error);
    try {
        Key("z 1", 0x04, "abc");
        FAIL();
    } catch (const vb::Error& error) {
        EXPECT_NE(error.Source().find("KeySort"), std::string::npos);
    }
    ErrClear(true);
}

TEST(TextKeys, DisplayForms) {
    std::string text = "\\Il \\\\nome";
    EXPECT_EQ(MaskDisplayText(text), "Il nome");
    std::string sortForm = text;
    MaskSortText(sortForm);
    EXPECT_EQ(sortForm, "nome");
    DisplayMasked(text);
    EXPECT_EQ(text, "Il nome");
    std::string empty;
    DisplayMasked(empty);
    EXPECT_EQ(empty, "");
    std::string unmasked = "a\\b";
    EXPECT_EQ(MaskDisplayText(unmasked), "a\\b");
}

// Inserted text is not searched again, or replacing "a" by "aa" would never end. Positions count
// from 1, and 0 means that no digit follows.
TEST(TextKeys, SmallRoutines) {
    std::string text = "aaa";
    ReplaceAllText(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    ReplaceAllText(text, "", "x");
    EXPECT_EQ(text, "aaaaaa");
    std::int16_t start = 1;
    EXPECT_EQ(FirstDigitPos(start, "ab3d5"), 3);
    start = 4;
    EXPECT_EQ(FirstDigitPos(start, "ab3d5"), 5);
    start = 6;
    EXPECT_EQ(FirstDigitPos(start, "ab3d5"), 0);
    EXPECT_EQ(CompareText("a", "b"), -1);
    EXPECT_EQ(CompareText("b", "a"), 1);
    EXPECT_EQ(CompareText("ab", "ab"), 0);
    EXPECT_EQ(CompareText("a", "ab"), -1);
    // 0xE9 is 233 as an unsigned code and sorts after "f" (102); compared as a signed char it
    // would be negative and sort before.
    EXPECT_EQ(CompareText("\xE9", "f"), 1) << "by character codes";
}

TEST(TextKeys, MissingLibraryOrRoutineIsAnErrorOfTheCall) {
    try {
        NativeRoutine("nosuchlibrary", "Anything");
        FAIL();
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.Number(), 48);
    }
    try {
        NativeRoutine("keyfmt32", "NoSuchRoutine");
        FAIL();
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.Number(), 453);
    }
}

} // namespace
