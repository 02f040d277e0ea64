#include "common/TaggedStrings.h"

#include <gtest/gtest.h>

namespace {

using namespace kora;

TEST(GetToken, FieldsBySeparator) {
    struct Case {
        const char* text;
        const char* sep;
        int n;
        const char* field;
    } cases[] = {
        {"a,,b", ",", 1, "a"},     {"a,,b", ",", 2, ""},  {"a,,b", ",", 3, "b"},
        {"a,,b", ",", 4, ""},      {"a  b", " ", 1, "a"}, {"a  b", " ", 2, "b"},
        {"a,b,", ",", 3, ""},      {",a", ",", 1, ""},    {",a", ",", 2, "a"},
        {" a", " ", 1, ""},        {"abc", "", 1, ""},    {"x#y#z", "#", 3, "z"},
        {"a<>b<>c", "<>", 2, "b"}, {"", ",", 1, ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        std::int16_t n = static_cast<std::int16_t>(c.n);
        EXPECT_EQ(GetToken(text, c.sep, n), c.field) << c.text << " n=" << c.n;
        EXPECT_EQ(text, c.text) << "text changed without pop";
    }
}

TEST(GetToken, PopLeavesTheRest) {
    std::string text = "x#y#z";
    std::int16_t n = 0;
    EXPECT_EQ(GetToken(text, "#", n), "x");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(text, "y#z");

    text = "a  b  c";
    n = 2;
    EXPECT_EQ(GetToken(text, " ", n, true), "b");
    EXPECT_EQ(text, "c") << "the run of blanks after the field goes too";

    text = "last";
    n = 0;
    EXPECT_EQ(GetToken(text, ",", n), "last");
    EXPECT_EQ(text, "");
}

TEST(TaggedString, GetParamAndTakeParam) {
    struct Case {
        const char* text;
        const char* key;
        const char* get;
        const char* take;
        const char* after;
    } cases[] = {
        {"OK#CODICE#123#NOME#ROSSI", "action", "OK", "", "OK#CODICE#123#NOME#ROSSI"},
        {"OK#CODICE#123#NOME#ROSSI", "codice", "123", "123", "OK#NOME#ROSSI"},
        {"OK#CODICE#123#NOME#ROSSI", "NOME", "ROSSI", "ROSSI", "OK#CODICE#123"},
        {"OK#codice#123", "CODICE", "", "123", "OK"},
        {"ACTION#A#1#B#2", "B", "2", "2", "ACTION#A#1"},
        {"ACTION#A#1#B#2", "A", "1", "1", "ACTION#B#2"},
        {"#A#1#B#2", "A", "1", "1", "B#2"},
        {"OK#X#1", "Y", "", "", "OK#X#1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetParam(c.text, c.key), c.get) << c.text << " " << c.key;
        if (std::string(c.key) == "action") continue;
        std::string text = c.text;
        EXPECT_EQ(TakeParam(text, c.key), c.take) << c.text << " " << c.key;
        EXPECT_EQ(text, c.after) << c.text << " " << c.key;
    }
}

TEST(InList, MembershipAndRemoval) {
    struct Case {
        const char* list;
        const char* item;
        const char* sep;
        bool member;
        const char* afterRemove;
    } cases[] = {
        {"A,B,C", "b", ",", true, "A,C"},
        {"A,B,C", "A", ",", true, "B,C"},
        {"A,B,C", "C", ",", true, "A,B"},
        {"A", "a", ",", true, ""},
        {"AB,C", "A", ",", false, "AB,C"},
        {"A,B", "B ", ",", true, "A"},
        {"X\r\nY\r\nZ", "Y", "\r\n", true, "X\r\nZ"},
        {"", "A", ",", false, ""},
    };
    for (const auto& c : cases) {
        std::string list = c.list;
        EXPECT_EQ(InList(list, c.item, c.sep), c.member) << c.list << " / " << c.item;
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(InList(list, c.item, c.sep, true), c.member);
        EXPECT_EQ(list, c.afterRemove) << c.list << " / " << c.item;
    }
}

TEST(AppendItem, SeparatorOnlyBetweenItems) {
    std::string text;
    AppendItem(text, "", ",");
    EXPECT_EQ(text, "");
    AppendItem(text, "A", ",");
    EXPECT_EQ(text, "A");
    AppendItem(text, "", ",");
    EXPECT_EQ(text, "A");
    AppendItem(text, "", ",", true);
    EXPECT_EQ(text, "A,");
    std::string lines = "X";
    EXPECT_EQ(AppendItem(lines, "Y"), "X\r\nY");
}

TEST(SplitSql, Parts) {
    struct Case {
        const char* sql;
        const char* select;
        const char* from;
        const char* where;
        const char* order;
        const char* tables;
    } cases[] = {
        {"SELECT A.X, B.Y FROM A LEFT JOIN B ON A.K = B.K WHERE A.X > 1 ORDER BY A.X DESC",
         "A.X, B.Y", "A LEFT JOIN B ON A.K = B.K", "A.X > 1", "A.X", "A,B"},
        {"SELECT * FROM T1, T2 WHERE T1.K = T2.K", "*", "T1, T2", "T1.K = T2.K", "", "T1,T2"},
        {"SELECT X FROM T GROUP BY X", "X", "T GROUP BY X", "", "", "T"},
        {"LIBRI", "", "", "", "LIBRI", ""},
        {"SELECT * FROM A INNER JOIN (B INNER JOIN C ON B.K = C.K) ON A.K = B.K", "*",
         "A INNER JOIN (B INNER JOIN C ON B.K = C.K) ON A.K = B.K", "", "", "A,B,C"},
    };
    for (const auto& c : cases) {
        SqlParts parts = SplitSql(c.sql);
        EXPECT_EQ(parts.selectList, c.select) << c.sql;
        EXPECT_EQ(parts.fromPart, c.from) << c.sql;
        EXPECT_EQ(parts.wherePart, c.where) << c.sql;
        EXPECT_EQ(parts.orderBy, c.order) << c.sql;
        EXPECT_EQ(parts.tables, c.tables) << c.sql;
    }
}

TEST(PadKeyNumber, NumericTailPadded) {
    struct Case {
        const char* key;
        int length;
        int start;
        const char* mask;
        const char* result;
        int startAfter;
    } cases[] = {
        {"AB007", 8, 3, nullptr, "AB000007", 3},
        {"AB007", 8, 3, "AB!!!!99", "AB    07", 3},
        {"ab12", 6, 3, nullptr, "AB0012", 3},
        {"AB000", 8, 3, nullptr, "AB", 3},
        {"ABX7", 6, 3, nullptr, "AB00X7", 3}, // a tail that is no number is padded too
        {"AB 12 ", 6, 3, nullptr, "AB0012", 3},
        {"15", 4, 0, nullptr, "0015", 1},
        {"", 4, 1, nullptr, "", 1},
        {"AB123456789", 8, 3, nullptr, "AB123456789", 3},
    };
    for (const auto& c : cases) {
        std::string key = c.key;
        std::int16_t start = static_cast<std::int16_t>(c.start);
        if (c.mask)
            PadKeyNumber(key, c.length, start, std::string(c.mask));
        else
            PadKeyNumber(key, c.length, start);
        EXPECT_EQ(key, c.result) << c.key;
        EXPECT_EQ(start, c.startAfter) << c.key;
    }
}

TEST(EscapeQuotes, EveryApostropheIsDoubled) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"L'ARTE", "L''ARTE"},
        {"'NDRANGHETA'", "''NDRANGHETA''"},
        // A doubled apostrophe in a value is doubled again: left alone it
        // would end the literal and let the rest of the value into the SQL.
        {"L''ARTE", "L''''ARTE"},
        {"X'' OR 1=1 --", "X'''' OR 1=1 --"},
        {"", ""},
        {"ROSSI", "ROSSI"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeQuotes(c.text), c.escaped) << c.text;
}

TEST(SplitNameParticle, SurnameFirst) {
    struct Case {
        const char* name;
        const char* surname;
        const char* firstName;
    } cases[] = {
        {"De Rossi Luca", "DE ROSSI", "LUCA"},
        {"D' Amico Anna", "D' AMICO", "ANNA"},
        {"Rossi", "ROSSI", ""},
        {"  rossi   mario ", "ROSSI", "  MARIO"},
        {"DE LA FUENTE JOSE", "DE LA", "FUENTE JOSE"},
        {"Scuola Media Dante", "SCUOLA MEDIA DANTE", ""},
        {"Biblioteca civica", "BIBLIOTECA CIVICA", ""},
    };
    for (const auto& c : cases) {
        std::string first = "x";
        std::string surname = "x";
        SplitNameParticle(c.name, first, surname);
        EXPECT_EQ(surname, c.surname) << c.name;
        EXPECT_EQ(first, c.firstName) << c.name;
    }
}

TEST(IsNameOfBody, KeywordNeedsABlankAfterIt) {
    EXPECT_TRUE(IsNameOfBody("ISTITUTO TECNICO"));
    EXPECT_TRUE(IsNameOfBody("CIVICO MUSEO DI ROMA"));
    EXPECT_FALSE(IsNameOfBody("AMICI DEL MUSEO"));
    EXPECT_FALSE(IsNameOfBody("ENTERPRISE SPA"));
}

TEST(KeyName, Labels) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{13, "[Invio]"}, {27, "[Esc]"}, {45, "[Ins]"}, {46, "[Canc]"},
                 {112, "[F1]"},   {120, "[F9]"}, {121, ""},     {65, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyName(c.code), c.name) << c.code;
}

} // namespace
