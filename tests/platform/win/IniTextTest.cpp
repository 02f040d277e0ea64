// Reading and rewriting INI text the way the Windows profile functions do.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win/IniText.h"

namespace {

using win::ini::FindValue;

// Checks functions that take the whole text of an INI file and return a value, a list or a new
// text, without touching a file. The lookups and lists share this one sample, which gathers
// awkward lines such as duplicate keys, unmatched quotes and a section repeated in another case.
// The edits bring their own short texts, since their results are compared byte for byte. The last
// test covers the name and value checks that keep an edit from changing the structure of a file. A
// line added to the sample also changes the expected lists.
const char* const kSample = "; settings of the station\r\n"
                            "[PARMS]\r\n"
                            "MACHINEID = BANCO1 \r\n"
                            "  NonAvo=S\r\n"
                            "Empty=\r\n"
                            "Quoted=\"  spaced  \"\r\n"
                            "Single='x'\r\n"
                            "Half=\"open\r\n"
                            "Mixed=\"a'\r\n"
                            "Semi=a;b\r\n"
                            ";Commented=1\r\n"
                            "   ; indented comment=2\r\n"
                            "Dup=first\r\n"
                            "dup=second\r\n"
                            "Inner=a=b\r\n"
                            "Bare\r\n"
                            "\r\n"
                            "[ Databases ]\r\n"
                            "LASTDB=C:\\DATI\\CAT.MDB\r\n"
                            "[parms]\r\n"
                            "Later=1\r\n"
                            "MACHINEID=OTHER\r\n";

// An expected nullopt means that the key is missing and an empty text that it is there without a
// value; callers need the difference to decide on a default.
struct ValueCase {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(WinIniText, FindValueFollowsTheProfileRules) {
    // MACHINEID stands in [PARMS] and again in the later [parms] with the value OTHER. The lookup
    // ends with the first section of that name, so OTHER is not reached under either spelling.
    const ValueCase cases[] = {
        {"PARMS", "MACHINEID", "BANCO1"},      // blanks around key and value trimmed
        {"parms", "machineid", "BANCO1"},      // names without regard to case
        {"PARMS", "NONAVO", "S"},              // leading blanks before the key
        {"PARMS", "Empty", ""},                // present and empty is not missing
        {"PARMS", "Quoted", "  spaced  "},     // quotes go, what they hold stays
        {"PARMS", "Single", "x"},              // single quotes too
        {"PARMS", "Half", "\"open"},           // an unmatched quote stays
        {"PARMS", "Mixed", "\"a'"},            // different quotes do not pair
        {"PARMS", "Semi", "a;b"},              // ";" inside a value is no comment
        {"PARMS", ";Commented", std::nullopt}, // comment lines are no keys
        {"PARMS", "Commented", std::nullopt},
        {"PARMS", "Dup", "first"},                    // the first key wins
        {"PARMS", "Inner", "a=b"},                    // value runs past a second "="
        {"PARMS", "Bare", ""},                        // line without "=" is a key without value
        {"PARMS", "Later", std::nullopt},             // only the first section of a name counts
        {"Databases", "LASTDB", "C:\\DATI\\CAT.MDB"}, // blanks inside the brackets trimmed
        {"  PARMS ", " MACHINEID ", "BANCO1"},        // blanks around the asked names ignored
        {"NOSUCH", "MACHINEID", std::nullopt},
        {"PARMS", "NOSUCH", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(FindValue(kSample, c.section, c.key), c.expected);
    }
}

TEST(WinIniText, ListsOfSectionsKeysAndEntries) {
    // Both spellings of the repeated section are listed, though a lookup by name reaches only the
    // first.
    EXPECT_EQ(win::ini::SectionNames(kSample),
              (std::vector<std::string>{"PARMS", "Databases", "parms"}));
    // Duplicates stay in the list as written, so Dup and dup both appear although FindValue
    // answers only with the first. Comment lines are left out.
    EXPECT_EQ(win::ini::KeyNames(kSample, "parms"),
              (std::vector<std::string>{"MACHINEID", "NonAvo", "Empty", "Quoted", "Single", "Half",
                                        "Mixed", "Semi", "Dup", "dup", "Inner", "Bare"}));
    EXPECT_EQ(win::ini::SectionLines(kSample, "DATABASES"),
              (std::vector<std::string>{"LASTDB=C:\\DATI\\CAT.MDB"}));
    auto lines = win::ini::SectionLines(kSample, "PARMS");
    // The indexes and back() below need these lines to exist, so the test stops here if they do
    // not.
    ASSERT_GE(lines.size(), 4u);
    // Blanks around the key and the value are gone, but the quotes in the next check stay: only
    // FindValue takes them off. A line without "=" is given without one.
    EXPECT_EQ(lines[0], "MACHINEID=BANCO1");
    EXPECT_EQ(lines[3], "Quoted=\"  spaced  \"");
    EXPECT_EQ(lines.back(), "Bare");
    EXPECT_TRUE(win::ini::KeyNames(kSample, "NOSUCH").empty());
    EXPECT_TRUE(win::ini::SectionNames("").empty());
}

TEST(WinIniText, KeysBeforeTheFirstSectionBelongToNone) {
    const char* text = "Orphan=1\n[A]\nKey=2\n";
    // An empty section name does not stand for the lines above the first header.
    EXPECT_EQ(FindValue(text, "", "Orphan"), std::nullopt);
    EXPECT_EQ(FindValue(text, "A", "Orphan"), std::nullopt);
    EXPECT_EQ(FindValue(text, "A", "Key"), "2");
}

TEST(WinIniText, LastLineWithoutLineEnding) {
    EXPECT_EQ(FindValue("[A]\nKey=tail", "A", "Key"), "tail");
    // A single "\r" at the end of the text counts as part of the line ending and not of the value.
    EXPECT_EQ(FindValue("[A]\r\nKey=tail\r", "A", "Key"), "tail");
}

// The edit is a plain function pointer, so each lambda must do without captures and carries its
// own section, key and value. It returns a new text and leaves the given one as it was.
struct EditCase {
    const char* name;
    const char* before;
    std::string (*edit)(std::string_view);
    const char* after;
};

TEST(WinIniText, EditsKeepEveryOtherLine) {
    // Setting changes the first of several equal keys, because that is the one FindValue reads.
    // Deleting must take them all: with K=1 and k=2 in a section, removing only the first would
    // make a lookup of K give 2 instead of nothing. A replaced line is written afresh as
    // key=value, so "  Key = old " loses its indent and blanks but keeps the spelling Key, even
    // when KEY was asked.
    const EditCase cases[] = {
        {"replace keeps the key's spelling and the line's neighbours",
         "; top\r\n[A]\r\n  Key = old \r\n; note\r\nNext=1\r\n",
         [](std::string_view t) { return win::ini::SetValue(t, "a", "KEY", "new"); },
         "; top\r\n[A]\r\nKey=new\r\n; note\r\nNext=1\r\n"},
        {"only the first of duplicate keys changes", "[A]\nK=1\nK=2\n",
         [](std::string_view t) { return win::ini::SetValue(t, "A", "K", "9"); },
         "[A]\nK=9\nK=2\n"},
        {"new key after the section's last entry, before blank lines and the next section",
         "[A]\nX=1\n; trailing comment\n\n[B]\nY=2\n",
         [](std::string_view t) { return win::ini::SetValue(t, "A", "New", "v"); },
         "[A]\nX=1\nNew=v\n; trailing comment\n\n[B]\nY=2\n"},
        {"new key in an empty section goes right after its header", "[A]\n[B]\n",
         [](std::string_view t) { return win::ini::SetValue(t, "A", "K", "v"); },
         "[A]\nK=v\n[B]\n"},
        {"new section at the end, after a blank line, in the file's line ending", "[A]\nX=1\n",
         [](std::string_view t) { return win::ini::SetValue(t, "B", "K", "v"); },
         "[A]\nX=1\n\n[B]\nK=v\n"},
        {"new section in a file whose last line has no ending", "[A]\r\nX=1",
         [](std::string_view t) { return win::ini::SetValue(t, "B", "K", "v"); },
         "[A]\r\nX=1\r\n\r\n[B]\r\nK=v\r\n"},
        {"empty text gets CRLF lines", "",
         [](std::string_view t) { return win::ini::SetValue(t, "S", "K", "v"); }, "[S]\r\nK=v\r\n"},
        {"empty value written as key=", "[A]\nK=1\n",
         [](std::string_view t) { return win::ini::SetValue(t, "A", "K", ""); }, "[A]\nK=\n"},
        {"new key appended to a last line without ending", "[A]\nX=1",
         [](std::string_view t) { return win::ini::SetValue(t, "A", "Y", "2"); },
         "[A]\nX=1\nY=2\n"},
        {"a key of another section with the same name is left alone", "[A]\nK=1\n[B]\nK=2\n",
         [](std::string_view t) { return win::ini::SetValue(t, "B", "K", "3"); },
         "[A]\nK=1\n[B]\nK=3\n"},
        {"delete key removes all its lines in the section only", "[A]\nK=1\nX=0\nk=2\n[B]\nK=3\n",
         [](std::string_view t) { return win::ini::DeleteKey(t, "A", "K"); },
         "[A]\nX=0\n[B]\nK=3\n"},
        {"delete of a missing key changes nothing", "[A]\nX=0\n",
         [](std::string_view t) { return win::ini::DeleteKey(t, "A", "K"); }, "[A]\nX=0\n"},
        {"delete section removes header and body up to the next header",
         "; top\n[A]\nX=1\n; in A\n\n[B]\nY=2\n",
         [](std::string_view t) { return win::ini::DeleteSection(t, "a"); }, "; top\n[B]\nY=2\n"},
        {"delete section removes every section of that name", "[A]\nX=1\n[B]\nY=2\n[a]\nZ=3\n",
         [](std::string_view t) { return win::ini::DeleteSection(t, "A"); }, "[B]\nY=2\n"},
        {"delete of the last section", "[A]\nX=1\n[B]\nY=2",
         [](std::string_view t) { return win::ini::DeleteSection(t, "B"); }, "[A]\nX=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full text is compared, so a lost blank line, a moved comment or a changed line
        // ending fails the row as well.
        EXPECT_EQ(c.edit(c.before), c.after);
    }
}

// Each check guards against text that would be read back as something else. A line break is
// refused everywhere, since "a\r\n[X]" as a value would start a new section on the next line.
TEST(WinIniText, NamesThatWouldBreakTheFileAreRefused) {
    struct NameCase {
        const char* text;
        bool section, key, value;
    };
    // "]" would end a section header early, and "=" would end a key early; in the other places
    // both are harmless. A key starting with "[" or ";" would be read as a header or a comment. An
    // empty section name is accepted, an empty key is not.
    const NameCase cases[] = {
        {"PARMS", true, true, true},       {"", true, false, true},
        {"a]b", false, true, true},        {"a=b", true, false, true},
        {"[x", true, false, true},         {";x", true, false, true},
        {"a\r\n[X]", false, false, false}, {"a\nb", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(win::ini::ValidSectionName(c.text), c.section);
        EXPECT_EQ(win::ini::ValidKeyName(c.text), c.key);
        EXPECT_EQ(win::ini::ValidValue(c.text), c.value);
    }
}

} // namespace
