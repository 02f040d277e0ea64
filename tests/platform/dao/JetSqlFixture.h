/*
 * Opens an in-memory SQLite connection, runs SQL on it and hands results back as plain strings
 * that a test can compare. SqliteCatalog answers the translator's questions about names: table
 * columns come live from the same connection, saved queries from a map filled by the test. A test
 * usually creates its tables with Exec, translates Jet SQL against the catalog and passes the
 * resulting SQL to Rows or Column. The catalog only borrows the sqlite3 handle, so the JetDb has
 * to be declared before it and outlive it. SQLite failures in Exec, Rows and Column surface as
 * std::runtime_error ending with the statement.
 */
#pragma once
// A small SQLite database with the Jet collation and functions, and a
// catalog over it, for the translator's tests (no object model needed).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Ansi.h"

namespace kora::test {

// Names cross this class in ANSI while SQLite keeps UTF-8, so a table name is converted on the way
// in and column names on the way out.
class SqliteCatalog : public dao::sql::Catalog {
public:
    explicit SqliteCatalog(sqlite3* db) : m_db(db) {}

    // Moves on SetQuery and Touch only. A CREATE or DROP run through JetDb::Exec leaves it as it
    // was, and Touch is the way to announce such a change.
    std::uint64_t Generation() const override { return m_generation; }
    // A name with no columns is no table; a failed prepare in TableColumns also returns an empty
    // list and so reads as "not a table".
    bool IsTable(std::string_view name) const override { return !TableColumns(name).empty(); }
    std::optional<std::string> QuerySql(std::string_view name) const override {
        // The map orders its keys by bytes, so a lookup by key would miss another casing. Scanning
        // with CompareAnsi lets "clienti" find a query saved as "CLIENTI".
        for (const auto& [key, sql] : m_queries)
            if (dao::sql::CompareAnsi(key, name) == 0) return sql;
        return std::nullopt;
    }
    std::vector<std::string> TableColumns(std::string_view table) const override {
        std::vector<std::string> columns;
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT name FROM pragma_table_info(?1)";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return columns;
        const std::string utf8 = vb::AnsiToUtf8(table);
        sqlite3_bind_text(st, 1, utf8.c_str(), -1, SQLITE_TRANSIENT);
        // SQLite's text pointer lasts only until the next step or the finalize, so each name is
        // converted and stored inside the loop.
        while (sqlite3_step(st) == SQLITE_ROW)
            columns.push_back(
                vb::Utf8ToAnsi(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
        return columns;
    }

    void SetQuery(const std::string& name, const std::string& sql) {
        m_queries[name] = sql;
        m_generation = NextGeneration();
    }
    void Touch() { m_generation = NextGeneration(); }

private:
    // The counter is shared by all catalogs, so two of them never show the same generation, even
    // when one is built after another is gone. The first value handed out is 2.
    static std::uint64_t NextGeneration() {
        static std::uint64_t counter = 1;
        return ++counter;
    }
    sqlite3* m_db;
    std::map<std::string, std::string> m_queries;
    std::uint64_t m_generation = NextGeneration();
};

class JetDb {
public:
    // Registration comes before any other SQL: a table declared with the Jet collation can't be
    // used on a connection that doesn't know it.
    JetDb() {
        sqlite3_open(":memory:", &m_db);
        dao::sql::RegisterJet(m_db);
    }
    // sqlite3_close refuses to close while a statement is still open, which is why Rows and Column
    // finalize theirs before they throw.
    ~JetDb() { sqlite3_close(m_db); }
    // A copy would close the same handle a second time.
    JetDb(const JetDb&) = delete;
    JetDb& operator=(const JetDb&) = delete;

    sqlite3* db() const { return m_db; }

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The message is allocated by SQLite: it is copied first, then freed, and only then
            // does the exception leave.
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + " in: " + sql);
        }
    }

    // Parameters as the object model binds them: numbers as numbers.
    static void Bind(sqlite3_stmt* st, const std::vector<std::string>& params) {
        // SQLite numbers parameters from 1, the vector from 0. Parameters beyond the end of the
        // vector stay NULL.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            char* end = nullptr;
            const long long n = std::strtoll(params[i].c_str(), &end, 10);
            // A number only if strtoll used up the whole string: "12" is bound as an integer,
            // while "12abc", "2.5" and "" are bound as text.
            if (!params[i].empty() && end && *end == '\0')
                sqlite3_bind_int64(st, index, n);
            else
                sqlite3_bind_text(st, index, params[i].c_str(), -1, SQLITE_TRANSIENT);
        }
    }

    // Rows of an SQLite statement, each row its columns' texts joined by "|"
    // (NULL as "<null>"); positional parameters bound in order.
    std::vector<std::string> Rows(const std::string& sql,
                                  const std::vector<std::string>& params = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_db)) + " in: " + sql);
        Bind(st, params);
        std::vector<std::string> rows;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) row += "|";
                const auto* text = sqlite3_column_text(st, c);
                row += text ? reinterpret_cast<const char*>(text) : "<null>";
            }
            rows.push_back(row);
        }
        // The message belongs to the connection and later calls may replace it, so it is saved
        // before the finalize. The throw waits until the statement is released.
        const std::string error = sqlite3_errmsg(m_db);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(error + " in: " + sql);
        return rows;
    }

    // One column (by name) of every row.
    std::vector<std::string> Column(const std::string& sql, const std::string& column,
                                    const std::vector<std::string>& params = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_db)) + " in: " + sql);
        Bind(st, params);
        // The match is exact, case included. With no match index stays -1, the loop never steps
        // the statement, and the error is thrown after the finalize.
        int index = -1;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            if (column == sqlite3_column_name(st, c)) index = c;
        std::vector<std::string> values;
        int rc = SQLITE_DONE;
        while (index >= 0 && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(st, index);
            values.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
        const std::string error = sqlite3_errmsg(m_db);
        sqlite3_finalize(st);
        if (index < 0) throw std::runtime_error("no column " + column + " in: " + sql);
        if (rc != SQLITE_DONE) throw std::runtime_error(error + " in: " + sql);
        return values;
    }

private:
    sqlite3* m_db = nullptr;
};

inline std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

} // namespace kora::test
