// Texts from anywhere: whatever the bytes, the translator and the DBF reader
// answer with a result or a numbered error, never a crash or a stray exception.
#include <fstream>
#include <random>

#include "JetSqlFixture.h"
#include "platform/dao/drivers/DbfFile.h"
#include "platform/vb/Error.h"

namespace {

using kora::test::JetDb;
using kora::test::SqliteCatalog;

// Only a dao::Error is an accepted refusal; any other std::exception is reported with the SQL that
// caused it. The tokens are joined blindly, so most statements make no sense, and the point is how
// the translator ends, not what it returns.
TEST(JetSqlRobustness, RandomTokenSoup) {
    JetDb db;
    db.Exec("CREATE TABLE T (A INTEGER, B TEXT)");
    SqliteCatalog catalog(db.db());
    // P is no column of T, so a statement that reads from Q also takes the translator through a
    // saved query with a parameter.
    catalog.SetQuery("Q", "SELECT A FROM T WHERE A > [P]");
    // Besides keywords there are pieces made to break a lexer: lone quotes, brackets and #, a call
    // left open, a date with an impossible year, and an integer too large for 64 bits.
    const char* const words[] = {"SELECT",
                                 "FROM",
                                 "WHERE",
                                 "T",
                                 "Q",
                                 "A",
                                 "B",
                                 "[x y]",
                                 "*",
                                 ",",
                                 "(",
                                 ")",
                                 "=",
                                 "<>",
                                 "AND",
                                 "OR",
                                 "NOT",
                                 "LIKE",
                                 "'a*'",
                                 "IN",
                                 "BETWEEN",
                                 "IS",
                                 "NULL",
                                 "#1/2/2003#",
                                 "#99999999/1/1#",
                                 "12",
                                 "99999999999999999999",
                                 "1.5e3",
                                 "&",
                                 "+",
                                 "-",
                                 "/",
                                 "\\",
                                 "MOD",
                                 "^",
                                 "INNER",
                                 "LEFT",
                                 "JOIN",
                                 "ON",
                                 "GROUP",
                                 "BY",
                                 "ORDER",
                                 "HAVING",
                                 "DESC",
                                 "TOP",
                                 "DISTINCTROW",
                                 "AS",
                                 "IIF",
                                 "LEFT(",
                                 "COUNT(*)",
                                 "SUM",
                                 "EXISTS",
                                 "UPDATE",
                                 "SET",
                                 "DELETE",
                                 "INSERT",
                                 "INTO",
                                 "VALUES",
                                 "PARAMETERS",
                                 "Text",
                                 ";",
                                 ".",
                                 "!",
                                 "Now",
                                 "T.A",
                                 "Q.A",
                                 "'",
                                 "\"x\"",
                                 "IN 'f'",
                                 "#",
                                 "[",
                                 "]"};
    // The seed is fixed and the standard defines mt19937's sequence, so every run builds the same
    // statements and a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        // Odd rounds start with SELECT, or few statements would get past their first word. From 1
        // to 14 tokens follow.
        std::string sql = round % 2 ? "SELECT " : "";
        const int length = 1 + static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i)
            sql += std::string(words[random() % std::size(words)]) + " ";
        try {
            const auto t = dao::sql::Translate(sql, catalog);
            sqlite3_stmt* st = nullptr;
            // The result code is ignored on purpose, as SQLite may well reject the SQL, for
            // instance over an unknown column. On failure st stays null, which sqlite3_finalize
            // accepts. Nothing is stepped, so a generated DELETE or UPDATE never touches T and all
            // rounds see the same schema.
            sqlite3_prepare_v2(db.db(), t.sql.c_str(), -1, &st, nullptr);
            sqlite3_finalize(st);
        } catch (const dao::Error&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << sql << ": " << e.what();
        }
    }
}

TEST(JetSqlRobustness, DamagedDbfFiles) {
    std::string good;
    {
        std::ifstream in(std::string(KORA_TEST_DATA) + "/dbf/CLIENTI.DBF", std::ios::binary);
        // Stream-buffer iterators take every byte as it is; formatted reading would drop those
        // that look like white space.
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string memo;
    {
        std::ifstream in(std::string(KORA_TEST_DATA) + "/dbf/CLIENTI.DBT", std::ios::binary);
        memo.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The rounds below take remainders by the size of this string, and a missing file would make
    // that a division by zero.
    ASSERT_FALSE(good.empty());
    std::mt19937 random(54321);
    // The kinds rotate with the round, so the same memo bytes are also read under formats they
    // were not written in.
    const dao::drivers::MemoKind kinds[] = {dao::drivers::MemoKind::DBase3,
                                            dao::drivers::MemoKind::DBase4,
                                            dao::drivers::MemoKind::FoxPro};
    for (int round = 0; round < 5000; ++round) {
        // Each round starts from fresh copies, so damage doesn't pile up and stays at one to six
        // overwritten positions in each file.
        std::string bytes = good;
        std::string memoBytes = memo;
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < changes; ++i) {
            bytes[random() % bytes.size()] = static_cast<char>(random());
            memoBytes[random() % memoBytes.size()] = static_cast<char>(random());
        }
        // Every seventh round cuts the table and every fifth the memo, so a round such as 35 cuts
        // both. The new length runs from 0 to one less than the old, which includes an empty file.
        if (round % 7 == 0) bytes.resize(random() % bytes.size());
        if (round % 5 == 0) memoBytes.resize(random() % memoBytes.size());
        try {
            // The parsed table is thrown away: damaged bytes may still form a valid file, so both
            // a result and a dao::Error will do.
            dao::drivers::ParseDbf(bytes, memoBytes, kinds[round % 3], "T");
        } catch (const dao::Error&) {
        } catch (const std::exception& e) {
            // The round alone doesn't recreate the bytes; the generator has to run from its seed
            // up to that round, as each one draws a varying count of numbers.
            ADD_FAILURE() << "round " << round << ": " << e.what();
        }
    }
}

} // namespace
