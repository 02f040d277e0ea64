/*
 * Pins two small text formats. Switch strings hold options such as /NAME or /NAME=value, where a
 * doubled slash stands for a slash inside a value; GetSwitch reads one and can also cut it out,
 * and SwitchSeparator and RemoveSwitch cover the special cases. Field lists hold entries of the
 * form name, options, #length#, and are popped, located, quoted or replaced by name. Each test
 * runs a table of texts, and those that edit in place work on a fresh copy.
 */
#include "data/definition/SwitchStrings.h"
#include "data/definition/FieldItems.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

namespace kora {
namespace {

struct FlagCase {
    const char* text;
    const char* name;
    bool expected;
};

// A flag counts only if its name ends there, at a slash, a space or the end of the text. In
// /NOEMPTYVALUES=1/NOEMPTY the first match lies inside a longer name, so the answer is false
// although the real flag follows.
TEST(GetSwitch, FlagsExamineOnlyTheFirstOccurrence) {
    const FlagCase cases[] = {
        {"/NOEMPTY/X=1", "/NOEMPTY", true},
        {"/NOEMPTYVALUES=1/NOEMPTY", "/NOEMPTY", false},
        {"/NOEMPTY=A/NOEMPTY", "/NOEMPTY", false},
        {"/x=1/noktable", "/NOKTABLE", true},
        {"/ISPOSSE /LIBRI", "/ISPOSSE", true},
        {"ignored text/MAINTABLE", "/MAINTABLE", true},
        {"/A=1", "/B", false},
        {"", "/B", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bool(GetSwitch(std::string_view(c.text), c.name)), c.expected) << c.text;
}

struct ValueCase {
    const char* text;
    const char* name;
    const char* expected;
};

TEST(GetSwitch, ValuesRunToTheNextSingleSlash) {
    // In /A=1//2/B=x the doubled slash becomes one and the single slash ends the value, giving
    // "1/2". Blanks around a value are trimmed, and letter case in the name is ignored.
    const ValueCase cases[] = {
        {"/A=1//2/B=x", "/A=", "1/2"},
        {"/A=1//2/B=x", "/B=", "x"},
        {"/L=  Titolo proprio  /X", "/L=", "Titolo proprio"},
        {"/l=minuscolo", "/L=", "minuscolo"},
        {"/X=1", "/Y=", ""},
        {"/PATH=a////b", "/PATH=", "a//b"},
        {"/END=", "/END=", ""},
        // The first occurrence decides, even inside a longer name.
        {"/L=uno/L=due", "/L=", "uno"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSwitch(std::string_view(c.text), c.name).Text, c.expected) << c.text;
}

TEST(GetSwitch, RemoveCutsTheSwitchWhateverTheResult) {
    std::string text = "/X=1/L= a label /Y";
    // The result is trimmed, but the cut takes the blanks as well: " a label " goes entirely and
    // /Y follows /X=1 directly.
    EXPECT_EQ(GetSwitch(text, "/L=", true).Text, "a label");
    EXPECT_EQ(text, "/X=1/Y");
    std::string flags = "/A/B";
    EXPECT_FALSE(GetSwitch(flags, "/C", true));
    EXPECT_EQ(flags, "/A/B");
}

struct SeparatorCase {
    const char* text;
    const char* expected;
};

TEST(SwitchSeparator, DefaultValueOrCharacterCode) {
    // An absent or empty switch gives the default passed in; CHR(n) gives the character with that
    // code, and other text stands for itself.
    const SeparatorCase cases[] = {
        {"/FIELDSEP=CHR(9)/AREASEP=X", "\t"},
        {"/FIELDSEP=chr(124)", "|"},
        {"/FIELDSEP=-", "-"},
        {"/FIELDSEP=", " ; "},
        {"/LOAN=S", " ; "},
        {"/FIELDSEP=//", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwitchSeparator(c.text, "/FIELDSEP=", " ; "), std::string(c.expected)) << c.text;
    // Kept out of the table because a C string ends at a null character and would compare as
    // empty. The codes just outside 0 to 255 raise an error.
    EXPECT_EQ(SwitchSeparator("/FIELDSEP=CHR(0)", "/FIELDSEP=", " ; "), std::string(1, '\0'));
    EXPECT_THROW(SwitchSeparator("/FIELDSEP=CHR(256)", "/FIELDSEP=", " ; "), vb::Error);
    EXPECT_THROW(SwitchSeparator("/FIELDSEP=CHR(-1)", "/FIELDSEP=", " ; "), vb::Error);
}

struct RemoveCase {
    const char* text;
    const char* name;
    const char* expected;
};

TEST(RemoveSwitch, KeepsWhatLiesAround) {
    const RemoveCase cases[] = {
        {"/X=1/L= a label /Y", "/L=", "/X=1/Y"},
        {"/A=x//y/B=2", "/A=", "/B=2"},
        {"/NOVISIBLE/NOEDITABLE", "/NOVISIBLE", "/NOEDITABLE"},
        {"/a=1/B=2", "/A=", "/B=2"},
        {"/X=1", "/Z=", "/X=1"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        RemoveSwitch(text, c.name);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

struct PopCase {
    const char* list;
    const char* name;
    const char* options;
    const char* rest;
};

// Returns the options of the named entry and takes the entry out of the list, length included. The
// name must match whole: looking for A in A#2#CA/X#3# removes the first entry and leaves CA alone.
TEST(PopHashField, CutsTheItemWithItsLength) {
    const PopCase cases[] = {
        {"A#2#B/X#3#C#4#", "B", "/X", "A#2#C#4#"},
        {"A#2#B#3#C#4#", "B", "", "A#2#C#4#"},
        {"A/L=x/T=y#2#B#3#", "a", "/L=x/T=y", "B#3#"},
        {"A#2#CA/X#3#", "A", "", "CA/X#3#"},
        {"A#2#B#3#", "Z", "", "A#2#B#3#"},
        {"A#2#C#4#", "C", "", "A#2#"},
    };
    for (const auto& c : cases) {
        std::string list = c.list;
        EXPECT_EQ(PopHashField(list, c.name), c.options) << c.list;
        EXPECT_EQ(list, c.rest) << c.list;
    }
}

struct EntryCase {
    const char* list;
    const char* name;
    int start;
    int end;
    const char* text;
};

// Positions count from 1. For B in A#2#B/X#3#C#4# the start is 5 and the end is 8, the hash before
// the length. The quoted text reaches three characters past that hash: with a one-digit length
// this includes the first letter of the next entry, while #255 loses its closing hash.
TEST(FieldEntries, FindAndQuote) {
    const EntryCase cases[] = {
        {"A#2#B/X#3#C#4#", "B", 5, 8, "B/X#3#C"},  {"A#2#B/X#3#C#4#", "A", 1, 2, "A#2#B"},
        {"A#2#B/X#3#C#4#", "Z", 0, 0, ""},         {"A#2#CA/X#3#", "A", 1, 2, "A#2#C"},
        {"A#2#B/X#12#C#4#", "B", 5, 8, "B/X#12#"}, {"A#2#B#255#", "B", 5, 6, "B#255"},
        {"a#2#b/x#3#", "B", 5, 8, "b/x#3#"},
    };
    for (const auto& c : cases) {
        // Set to -1 so that the 0 expected for an absent name must have been written by the call
        // itself.
        int start = -1, end = -1;
        FindFieldEntry(c.list, c.name, start, end);
        EXPECT_EQ(start, c.start) << c.list << " " << c.name;
        // The end has a meaning only when the name was found, so it is not compared otherwise.
        if (c.start) {
            EXPECT_EQ(end, c.end) << c.list << " " << c.name;
        }
        EXPECT_EQ(FieldEntryText(c.list, c.name), c.text) << c.list << " " << c.name;
    }
}

TEST(FieldEntries, ReplaceTheWholeEntry) {
    std::string list = "A#2#B/X#3#C#4#";
    // The old entry goes up to and including the hash after its length, so the new text has to
    // bring its own length and closing hash. An unknown name leaves the list unchanged.
    ReplaceFieldEntry(list, "B", "D#5#");
    EXPECT_EQ(list, "A#2#D#5#C#4#");
    ReplaceFieldEntry(list, "A", "A/L=x#2#");
    EXPECT_EQ(list, "A/L=x#2#D#5#C#4#");
    ReplaceFieldEntry(list, "Z", "Q#1#");
    EXPECT_EQ(list, "A/L=x#2#D#5#C#4#");
}

} // namespace
} // namespace kora
