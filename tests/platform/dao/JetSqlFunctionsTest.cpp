// The Jet text order, LIKE, date literals and the VB functions inside SQL.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "JetSqlFixture.h"
#include "platform/vb/Clock.h"

namespace {

using kora::test::JetDb;
using kora::test::SqliteCatalog;

// Each pair is compared in both directions, so an order that isn't antisymmetric fails too.
// Accents count only as a tie-break: "élan" comes before "Eva" because l precedes v, and before
// "elans" because it is shorter, but after "elan", where nothing but the accent differs.
TEST(JetSqlCollation, FollowsJetGeneralOrder) {
    struct Case {
        const char* a; // UTF-8, as SQLite stores texts
        const char* b;
        int sign;
    } cases[] = {
        {"rossi", "ROSSI", 0},
        {"Rossi", "rossa", 1},
        {"abc", "abcd", -1},
        {"", "", 0},
        {"città", "CITTÀ", 0},
        {"citta", "città", -1},
        {"è", "e", 1},
        {"Zeta", "alfa", 1},
        {"a_b", "aab", -1},
        {"10", "9", -1},
        {"œuvre", "ŒUVRE", 0},
        {"日本", "日本", 0},
        {"日本", "日", 1},
        {"x日", "x本", -1},
        // Accented letters beside their plain letter; the accent decides
        // only between words otherwise equal.
        {"élan", "zeta", -1},
        {"ebano", "élan", -1},
        {"élan", "Eva", -1},
        {"elan", "élan", -1},
        {"ÉLAN", "élan", 0},
        {"élan", "elans", -1},
        {"èlan", "élan", -1},
        {"Èneide", "eco", 1},
        {"òpera", "pera", -1},
        {"Città", "cittadino", -1},
        {"ça", "cz", -1},
        {"ñ", "n", 1},
        {"œuvre", "øuvre", -1},
        {"Šaban", "saba", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int got = dao::sql::CompareText(c.a, c.b);
        // The comparison may return any positive or negative int; this reduces it to 1, 0 or -1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign);
        const int back = dao::sql::CompareText(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
        const int ansi = dao::sql::CompareAnsi(vb::Utf8ToAnsi(c.a), vb::Utf8ToAnsi(c.b));
        // The Japanese cases are left out here since their characters have no ANSI code and would
        // not survive the conversion. All of them have 日 in the first text.
        if (std::string(c.a).find("日") == std::string::npos) {
            EXPECT_EQ((ansi > 0) - (ansi < 0), c.sign);
        }
    }
}

TEST(JetSqlCollation, UniqueIndexAndOrderInSqlite) {
    JetDb db;
    // The collation sits on the column, so the UNIQUE index, ORDER BY and = all follow it without
    // naming it again.
    db.Exec(std::string("CREATE TABLE T (NOME TEXT COLLATE ") + dao::sql::kTextCollation +
            " UNIQUE)");
    // Both NULLs go in, as SQLite treats NULLs in a UNIQUE index as different from one another.
    db.Exec("INSERT INTO T VALUES ('ROSSI'), ('bianchi'), ('Città'), (NULL), (NULL)");
    // 'rossi' equals the stored 'ROSSI' and breaks the index, while 'citta' differs from 'Città'
    // by its accent and is accepted.
    EXPECT_THROW(db.Exec("INSERT INTO T VALUES ('rossi')"), std::runtime_error);
    EXPECT_NO_THROW(db.Exec("INSERT INTO T VALUES ('citta')"));
    // By bytes the capitals would come first, with Città and ROSSI ahead of bianchi.
    EXPECT_EQ(kora::test::Joined(
                  db.Column("SELECT NOME FROM T WHERE NOME IS NOT NULL ORDER BY NOME", "NOME")),
              "bianchi,citta,Città,ROSSI");
    EXPECT_EQ(db.Rows("SELECT count(*) FROM T WHERE NOME = 'rossi'").front(), "1");
}

// The pairs cover * for any run, ? for one character, # for one digit, and [a-c] or [!a-c] for
// sets. Brackets also make a wildcard literal, so "a[*]b" matches "a*b" but not "axb", and a "["
// that is never closed stands for itself. Case is ignored, in sets too.
TEST(JetSqlLike, JetWildcards) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"Rossi", "ros*", true},  {"Rossi", "*SSI", true}, {"Rossi", "R?ssi", true},
        {"Rossi", "R?si", false}, {"A12", "A##", true},    {"A1B", "A##", false},
        {"b", "[a-c]", true},     {"B", "[a-c]", true},    {"d", "[a-c]", false},
        {"d", "[!a-c]", true},    {"a", "[!a-c]", false},  {"a*b", "a[*]b", true},
        {"axb", "a[*]b", false},  {"a?", "a[?]", true},    {"x#", "x[#]", true},
        {"", "*", true},          {"", "?", false},        {"abc", "abc", true},
        {"abc", "ab", false},     {"[x", "[x", true},      {"a-", "a[-]", true},
        {"àb", "À*", true},       {"ab", "a*b*", true},    {"ab", "a**b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        EXPECT_EQ(dao::sql::LikeMatch(vb::Utf8ToAnsi(c.text), vb::Utf8ToAnsi(c.pattern)), c.match);
    }
    // Many stars cost no more than a pass per star.
    EXPECT_FALSE(dao::sql::LikeMatch(std::string(5000, 'a'), "*a*a*a*a*a*a*a*a*a*a*b"));
    // Here the only b is the last character, so every star has to give way until the end is
    // reached; the text without a b must fail just as quickly. Trying each way to share the
    // letters among the stars would never finish.
    EXPECT_TRUE(dao::sql::LikeMatch(std::string(5000, 'a') + "b", "*a*a*a*a*a*a*a*a*a*a*b"));
    // The same through SQLite's LIKE operator, on UTF-8 texts.
    JetDb db;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern);
        // A match must come back as -1, Jet's True, not the 1 of SQLite's built-in LIKE.
        EXPECT_EQ(db.Rows(std::string("SELECT '") + c.text + "' LIKE '" + c.pattern + "'").front(),
                  c.match ? "-1" : "0");
    }
    EXPECT_EQ(db.Rows("SELECT NULL LIKE 'a'").front(), "<null>");
}

// An OLE date counts days from 12/30/1899, with the time as a fraction: 12/31/2026 is 46387, and
// 18:00 adds 0.75. A time alone falls on day 0. Literals are month first and never swapped, so
// 31/12/2026 is no date. Two-digit years split between centuries: 26 gives 2026, 45 gives 1945.
TEST(JetSqlDates, LiteralsAreOleDates) {
    struct Case {
        const char* text;
        double value; // NAN: no date
    } cases[] = {
        {"12/31/2026", 46387},
        {"12-31-2026", 46387},
        {"1/2/2026", 46024},
        {"2026-01-02", 46024},
        {"12/30/1899", 0},
        {"12/29/1899", -1},
        {"1/1/26", 46023},
        {"1/1/45", 16438},
        {"12/31/2026 18:00:00", 46387.75},
        {"12-31-2026 06:00", 46387.25},
        {"12.00.00", 0.5},
        {"6:00 PM", 0.75},
        {"12:00 AM", 0},
        {"2/30/2026", NAN},
        {"31/12/2026", NAN},
        {"12/31", NAN},
        {"25:00:00", NAN},
        {"abc", NAN},
        {"", NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = dao::sql::ParseDateLiteral(c.text);
        // NAN differs from everything, itself included, so the "no date" cases have to be told
        // apart with isnan.
        if (std::isnan(c.value)) {
            EXPECT_FALSE(got.has_value());
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_NEAR(*got, c.value, 1e-9);
        }
    }
}

// Every test gets its own database and its own ONE row: N is an integer, X a real, S has a space
// at each end, Z is NULL.
class JetSqlFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        db.Exec("CREATE TABLE ONE (N INTEGER, X REAL, S TEXT, Z TEXT)");
        db.Exec("INSERT INTO ONE VALUES (7, 2.5, ' Rossi ', NULL)");
    }
    // The value of one Jet expression over the one-row table, as SQLite's text.
    std::string Eval(const std::string& expr) {
        // Takes the same path as a real query, translation first and SQLite second. SQLite's text
        // keeps the type visible: an integer shows as "7", a real as "7.0". An error in a function
        // leaves as the exception thrown by Rows.
        const auto t = dao::sql::Translate("SELECT " + expr + " AS R FROM ONE", catalog);
        return db.Rows(t.sql).front();
    }

    // Fixes Now, Date and Time at 46387.75, 46387 and 0.75. It is declared before the ScopedClock
    // that refers to it, so it is destroyed after it.
    vb::ManualClock clock{46387.75}; // 31/12/2026 18:00
    vb::ScopedClock scoped{clock};
    JetDb db;
    // Has to follow db: it takes the handle from it on construction.
    SqliteCatalog catalog{db.db()};
};

// Halves round to the even neighbour: CInt(2.5) is 2, CInt(3.5) is 4. IIf computes only the branch
// it picks, or 1/0 would fail, and a Null condition picks the second. DateAdd stops at the month's
// end, so two months after 12/31/2026 is 46446, 28 February 2027. DateDiff counts boundaries
// crossed, hence one year from 12/31/2026 to 1/1/2027. Null wins over a division by zero, and the
// power binds tighter than the minus, so -2 ^ 2 is -4.
TEST_F(JetSqlFunctions, VbSemantics) {
    struct Case {
        const char* expr;
        const char* result;
    } cases[] = {
        {"IIf(N > 5, 'alto', 'basso')", "alto"},
        {"IIf(Z, 1, 2)", "2"},
        {"IIf(N = 7, 'ok', 1/0)", "ok"},
        {"Nz(Z, 'vuoto')", "vuoto"},
        {"Nz(Z)", ""},
        {"Nz(N, 0)", "7"},
        {"IsNull(Z)", "-1"},
        {"IsNull(S)", "0"},
        {"Val(' 12abc')", "12.0"},
        {"Val('1 2 3')", "123.0"},
        {"Str(N)", " 7"},
        {"CStr(X)", "2.5"},
        {"CInt(X)", "2"},
        {"CInt(3.5)", "4"},
        {"CLng('12')", "12"},
        {"CDbl('2.25')", "2.25"},
        {"CBool(N)", "-1"},
        {"Len(S)", "7"},
        {"Left(S, 3)", " Ro"},
        {"Right(S, 3)", "si "},
        {"Mid(S, 2, 3)", "Ros"},
        {"Mid(S, 5)", "si "},
        {"Mid$(S, 2, 3) & Left$(S, 2) & UCase$('x')", "Ros RX"},
        {"InStr(S, 'SS')", "4"},
        {"InStr(5, S, 's')", "5"},
        {"InStr('1278', '7')", "3"},
        {"UCase(S)", " ROSSI "},
        {"LCase(S)", " rossi "},
        {"Trim(S) & '|'", "Rossi|"},
        {"LTrim(S) & '|'", "Rossi |"},
        {"RTrim(S) & '|'", " Rossi|"},
        {"Space(3) & '|'", "   |"},
        {"String(3, '*')", "***"},
        {"Chr(65)", "A"},
        {"Asc('a')", "97"},
        {"Format(X, '0.00')", "2.50"},
        {"Format(46387, 'dd/mm/yyyy')", "31/12/2026"},
        {"Format(Z)", ""},
        {"Now()", "46387.75"},
        {"Date()", "46387.0"},
        {"Time()", "0.75"},
        {"DateValue(Now)", "46387.0"},
        {"DATEVALUE(NOW) - 46380", "7.0"},
        {"TimeValue(46387.25)", "0.25"},
        {"DateSerial(2026, 12, 31)", "46387.0"},
        {"DateSerial(2026, 13, 1)", "46388.0"},
        {"DateAdd('m', 2, #12/31/2026#)", "46446.0"},
        {"DateAdd('d', -1, 46387)", "46386.0"},
        {"DateAdd('yyyy', 1, #2/29/2024#)", "45716.0"},
        {"DateDiff('d', #12/1/2026#, #12/31/2026#)", "30"},
        {"DateDiff('m', #12/31/2026#, #1/1/2027#)", "1"},
        {"DateDiff('yyyy', #12/31/2026#, #1/1/2027#)", "1"},
        {"DatePart('q', #8/15/2026#)", "3"},
        {"Year(46387)", "2026"},
        {"Month(46387)", "12"},
        {"Day(46387)", "31"},
        {"Hour(Now)", "18"},
        {"Minute(46387.75 + 1/1440)", "1"},
        {"Second(0.5 + 30/86400)", "30"},
        {"Weekday(#12/31/2026#)", "5"},
        {"Abs(-N)", "7.0"},
        {"Int(-2.5)", "-3.0"},
        {"Fix(-2.5)", "-2.0"},
        {"Round(2.5)", "2.0"},
        {"Round(3.5)", "4.0"},
        {"Round(2.345, 2)", "2.34"},
        {"Sgn(-X)", "-1"},
        {"N Mod 4", "3"},
        {"N \\ 2", "3"},
        {"N / 2", "3.5"},
        {"Z / 0", "<null>"},
        {"2 ^ 10", "1024.0"},
        {"-2 ^ 2", "-4.0"},
        {"'a' + 'b'", "ab"},
        {"N + 1", "8"},
        {"N & 'x'", "7x"},
        {"Z & Z", "<null>"},
        {"Left(Z, 2)", "<null>"},
        {"Len(Z)", "<null>"},
        {"UCase(Z)", "<null>"},
        {"Year(Z)", "<null>"},
        {"DateAdd('d', 1, Z)", "<null>"},
        {"Z + 1", "<null>"},
        {"True", "-1"},
        {"Not True", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        try {
            EXPECT_EQ(Eval(c.expr), c.result);
        } catch (const std::exception& e) {
            // Caught for each case, so one failing expression doesn't hide the results of those
            // after it.
            ADD_FAILURE() << e.what();
        }
    }
}

// CStr and CInt refuse a Null that Left or UCase would pass through. The others break a range:
// CInt holds 16 bits, so 40000 overflows, Chr(300) is past 255, and Mid counts from 1. N / 0 fails
// here because N has a value.
TEST_F(JetSqlFunctions, ConversionsOfNullAndBadArgumentsFailTheStatement) {
    for (const char* expr :
         {"CStr(Z)", "CInt(Z)", "CLng('abc')", "Chr(300)", "Asc('')", "DateAdd('x', 1, 46387)",
          "Mid(S, 0)", "CInt(40000)", "N / 0", "N \\ 0", "N Mod 0"}) {
        SCOPED_TRACE(expr);
        try {
            Eval(expr);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The "Errore " prefix tells an error raised by the Jet functions from one of SQLite's
            // own, such as an unknown function name.
            EXPECT_NE(std::string(e.what()).find("Errore "), std::string::npos) << e.what();
        }
    }
}

TEST(JetSqlExtension, LoadsIntoTheSqliteShell) {
    const std::string library = std::string(KORA_BINARY_DIR) + "/lib/libjetsql.so";
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 shell";
    // Without the sqlite3 shell the test is skipped, but a library that wasn't built is a failure.
    ASSERT_TRUE(std::ifstream(library).good()) << library;
    kora::test::ScratchDir dir;
    const std::string file = dir.file("ARCHIVIO.MDB");
    const std::string script = dir.file("q.sql");
    // The stream is a temporary, closed and flushed at the end of this statement, so the script is
    // complete on disk before the shell reads it. SQLite adds the platform's suffix to the name
    // given to .load.
    std::ofstream(script, std::ios::trunc)
        << ".load " << std::string(KORA_BINARY_DIR) << "/lib/libjetsql\n"
        << "CREATE TABLE T (NOME TEXT COLLATE JETTEXT);\n"
        << "INSERT INTO T VALUES ('ROSSI'), ('bianchi'), ('élan'), ('zeta');\n"
        << "SELECT count(*) FROM T WHERE NOME = 'rossi';\n"
        << "SELECT count(*) FROM T WHERE NOME BETWEEN 'e' AND 'f';\n"
        << "SELECT NOME FROM T ORDER BY NOME;\n"
        << "SELECT ucase(NOME) FROM T WHERE NOME LIKE 'b*';\n"
        << "SELECT jet_round(2.5), nz(NULL, 'x'), jet_format(46387, 'dd/mm/yyyy');\n";
    // Error messages join the normal output, so a failed load shows up in the text compared below.
    const std::string command = "sqlite3 -batch " + file + " < " + script + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    // Read to the end before pclose: a shell still writing into a full pipe would never exit.
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    // The second 1 is élan, found between 'e' and 'f'; by bytes it would sort after zeta.
    EXPECT_EQ(output, "1\n1\nbianchi\nélan\nROSSI\nzeta\nBIANCHI\n2.0|x|31/12/2026\n");
}

} // namespace
