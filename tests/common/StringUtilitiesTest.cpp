#include "common/StringUtilities.h"

#include "TestSupport.h"
#include "common/ErrorConvention.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace kora;

TEST(StringUtilities, ValuesAndFlags) {
    EXPECT_EQ(Max(std::string("2"), std::string("10")), "2") << "texts compare as texts";
    EXPECT_EQ(Max(2, 10), 10);
    EXPECT_EQ(Min(std::string("2"), std::string("10")), "10");
    EXPECT_TRUE(IsYes("s"));
    EXPECT_FALSE(IsYes("SI"));
    EXPECT_EQ(YesNo(true), "S");
    EXPECT_EQ(YesNo(false), "N");
    EXPECT_EQ(BoolText(-1), "True");
    EXPECT_EQ(BoolText(0), "False");
    EXPECT_TRUE(SameTextTrimmed("Rossi  ", "ROSSI"));
    EXPECT_FALSE(SameTextTrimmed(" Rossi", "ROSSI"));
    EXPECT_TRUE(ContainsText("Biblioteca Civica", "civ"));
    EXPECT_FALSE(ContainsText("Biblioteca", ""));
}

TEST(StringUtilities, IsNumberText) {
    struct Case {
        const char* text;
        bool number;
    } cases[] = {
        {"0", true},
        {"00", true},
        {"0012", true},
        {"-5", true},
        {"123456789012345", true},
        {"", false},
        {" 12", false},
        {"+5", false},
        {"-05", false},
        {"1,5", false},
        {"1.5", false},
        {"1E3", false},
        {"1234567890123456", false},
        {"-", false},
        {"12 ", false},
        {"-0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumberText(c.text), c.number) << "'" << c.text << "'";
}

TEST(StringUtilities, PiecesOfTexts) {
    struct Case {
        const char* what;
        std::string result;
        const char* expected;
    } cases[] = {
        {"Capitalize", Capitalize("rOSSI"), "Rossi"},
        {"StripAmpersand", StripAmpersand("&Salva && esci"), "Salva  esci"},
        {"DropComma", DropComma("a,b,c"), "ab,c"},
        {"DropComma none", DropComma("abc"), "abc"},
        {"AccessKeyWord", AccessKeyWord("Nuovo &record qui"), "&record"},
        {"AccessKeyWord none", AccessKeyWord("Nuovo record"), "Nuovo record"},
        {"ParentFolder", ParentFolder("C:\\A\\B.TXT"), "C:\\A"},
        {"ParentFolder none", ParentFolder("B.TXT"), ""},
        {"ParentFolder of a Linux path", ParentFolder("/srv/dati/B.TXT"), "/srv/dati"},
        {"BareFieldName", BareFieldName("[TAB].[CAMPO]/X"), "TAB"},
        {"BareFieldName plain", BareFieldName("CAMPO/S=1"), "CAMPO"},
        {"BareFieldName open", BareFieldName("[CAMPO"), "CAMPO"},
        {"FirstDigits", FirstDigits("a1b2c3", 2), "12"},
        {"FirstDigits all", FirstDigits("a1b2c3", 0), "123"},
        {"RemoveText", RemoveText("ABABB", "AB"), "B"},
        {"RemoveText empty", RemoveText("ABC", ""), "ABC"},
        {"CutWord", CutWord("Rossi, - Mario", "-"), "Rossi Mario"},
        {"CutWord absent", CutWord("Rossi Mario", "#"), "Rossi Mario"},
        {"CutWord one side", CutWord("-- x", "x"), ""},
        {"DisplayPart", DisplayPart("\\Il \\\\nome"), "Il nome"},
        {"SortPart", SortPart("\\Il \\\\nome"), "NOME"},
        {"SortPart two", SortPart("\\a\\b\\ \\c\\d\\"), "B D"},
        {"DisplayPart short", DisplayPart("a\\b\\c"), "a\\b\\c"},
        {"CutAtMarks", CutAtMarks(std::string("A\\B") + char(29) + char(252) + "C"), "AB"},
        {"PrintableText", PrintableText(std::string("a\tb") + char(200)), "a b "},
        {"PlainLetters", PlainLetters(vb::Ansi("ÈàçñÖý×")),
         "Eacn"
         "Oy\xD7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(StringUtilities, CutLeft) {
    std::string text = "ABCDE";
    EXPECT_EQ(CutLeft(text, 2), "AB");
    EXPECT_EQ(text, "CDE");
    EXPECT_EQ(CutLeft(text, 10), "CDE");
    EXPECT_EQ(text, "");
}

TEST(StringUtilities, Searching) {
    EXPECT_EQ(InStrBack("ABCB", "B", 3), 2);
    EXPECT_EQ(InStrBack("ABCB", "B"), 4);
    EXPECT_EQ(InStrBack("ABCB", "BC"), 0);
    EXPECT_EQ(InStrBack("ABCB", "X"), 0);
    EXPECT_EQ(InStrNth("AAAA", "AA", 2), 3);
    EXPECT_EQ(InStrNth("AAAA", "AA", 3), 0);
    EXPECT_EQ(InStrNth("AAAA", "AA", 0), 0);
}

TEST(StringUtilities, ArrayRemovalKeepsTheLowerBound) {
    BoundedArray<std::int16_t> numbers{1, {5, 6, 7}};
    RemoveAtInt(numbers, 1);
    EXPECT_EQ(numbers.items, (std::vector<std::int16_t>{6, 7}));
    EXPECT_EQ(numbers.lowerBound, 1);
    BoundedArray<std::int16_t> single{0, {5}};
    RemoveAtInt(single, 0);
    EXPECT_EQ(single.items, (std::vector<std::int16_t>{0}));
    BoundedArray<std::string> texts{0, {"a", "b", "c"}};
    RemoveAtText(texts, 1);
    EXPECT_EQ(texts.items, (std::vector<std::string>{"a", "c"}));
    BoundedArray<std::int16_t> values{0, {4, 8, 4}};
    RemoveInt(values, 4);
    EXPECT_EQ(values.items, (std::vector<std::int16_t>{8, 4}));
    RemoveInt(values, 99);
    EXPECT_EQ(values.items.size(), 2u);
    EXPECT_EQ(IndexOfInt(values, 4), 1);
    EXPECT_EQ(IndexOfText(BoundedArray<std::string>{3, {"x", "y"}}, "y"), 4);
    EXPECT_EQ(IndexOfText(BoundedArray<std::string>{3, {"x", "y"}}, "Y"), -1);
}

TEST(StringUtilities, FindRecord) {
    BoundedArray<NumberTextId> records{1, {{10, "A", 100}, {20, "B", 200}, {10, "C", 300}}};
    struct Case {
        int start;
        int field;
        vb::Variant value;
        int offset;
    } cases[] = {
        {1, 1, vb::Variant(10), 0},  {2, 1, vb::Variant(10), 1},   {1, 2, vb::Variant("C"), 2},
        {1, 3, vb::Variant(200), 1}, {1, 2, vb::Variant("c"), -1}, {1, 4, vb::Variant(10), -1},
        {1, 1, vb::Variant(99), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindRecord(records, c.start, c.field, c.value), c.offset)
            << c.start << "/" << c.field;
}

TEST(StringUtilities, DialogResultIsTakenOnce) {
    SetDialogResult(6);
    EXPECT_EQ(TakeDialogResult(), 6);
    EXPECT_EQ(TakeDialogResult(), 0);
}

TEST(StringUtilities, GetFileReadsBinaryAndRaisesUnderItsName) {
    kora::test::ScratchDir dir;
    std::string content("A\r\nB\0C", 6);
    std::ofstream(dir.file("data.bin"), std::ios::binary) << content;
    EXPECT_EQ(GetFile(dir.file("data.bin")), content);
    try {
        GetFile(dir.file("missing.bin"));
        FAIL() << "no error";
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.Number(), 53);
        EXPECT_EQ(error.Source(), "GetFile");
    }
    ErrClear(true);
}

} // namespace
