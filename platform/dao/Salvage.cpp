#include "platform/dao/Salvage.h"

#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Ansi.h"

#include <sqlite3.h>

#include <limits>
#include <memory>

namespace dao {

namespace {

using Stmt = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Stmt Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return Stmt(nullptr, sqlite3_finalize);
    }
    return Stmt(st, sqlite3_finalize);
}

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// A write into the fresh file that failed: a full disk or a damaged copy.
[[noreturn]] void WriteFailed(int rc) {
    Raise((rc & 0xff) == SQLITE_FULL ? 3026 : 3343, "DBEngine");
}

struct SchemaEntry {
    std::string type, name, sql;
};

// The first row number above after that a seek can reach, as
// seekable(after) tells; after a damaged stretch the seeks into it fail.
bool Seekable(sqlite3* db, const std::string& table, std::int64_t after) {
    Stmt st = Prepare(db, "SELECT rowid FROM " + Quoted(table) +
                              " WHERE rowid > ?1 ORDER BY rowid LIMIT 1");
    if (!st) return false;
    sqlite3_bind_int64(st.get(), 1, after);
    const int rc = sqlite3_step(st.get());
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// The smallest row number past a failing one from which seeks work again,
// or nothing when none does up to the largest row number.
bool SkipDamage(sqlite3* db, const std::string& table, std::int64_t failing, std::int64_t& resume) {
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    std::int64_t bad = failing, step = 1;
    for (;;) {
        const std::int64_t probe = bad > top - step ? top : bad + step;
        if (Seekable(db, table, probe)) {
            // Narrow down between the last failing probe and this one.
            std::int64_t good = probe;
            while (good - bad > 1) {
                const std::int64_t mid = bad + (good - bad) / 2;
                if (Seekable(db, table, mid))
                    good = mid;
                else
                    bad = mid;
            }
            resume = good;
            return true;
        }
        if (probe == top) return false;
        bad = probe;
        step = step > top / 2 ? top : step * 2;
    }
}

// Copies the rows of one rowid table; the loss counted as the row numbers
// stepped over.
RepairLoss CopyTable(sqlite3* from, sqlite3* to, const std::string& table) {
    RepairLoss loss{vb::Utf8ToAnsi(table), 0};
    Stmt columns = Prepare(from, "SELECT * FROM " + Quoted(table) + " LIMIT 0");
    if (!columns) {
        loss.rows = -1;
        return loss;
    }
    const int count = sqlite3_column_count(columns.get());
    std::string names = "rowid", marks = "?1";
    for (int c = 0; c < count; ++c) {
        names += ", " + Quoted(sqlite3_column_name(columns.get(), c));
        marks += ", ?" + std::to_string(c + 2);
    }
    Stmt insert =
        Prepare(to, "INSERT INTO " + Quoted(table) + "(" + names + ") VALUES(" + marks + ")");
    Stmt read = Prepare(from, "SELECT " + names + " FROM " + Quoted(table) +
                                  " WHERE rowid > ?1 ORDER BY rowid");
    if (!insert || !read) {
        loss.rows = -1;
        return loss;
    }
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (;;) {
        sqlite3_reset(read.get());
        sqlite3_bind_int64(read.get(), 1, last);
        int rc;
        while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            for (int c = 0; c <= count; ++c)
                sqlite3_bind_value(insert.get(), c + 1, sqlite3_column_value(read.get(), c));
            const std::int64_t rowid = sqlite3_column_int64(read.get(), 0);
            const int written = sqlite3_step(insert.get());
            sqlite3_reset(insert.get());
            if (written != SQLITE_DONE) WriteFailed(written);
            last = rowid;
        }
        if (rc == SQLITE_DONE) return loss;
        std::int64_t resume = 0;
        if (!SkipDamage(from, table, last, resume)) {
            loss.rows = -1;
            return loss;
        }
        loss.rows += resume - last;
        last = resume;
    }
}

} // namespace

std::vector<RepairLoss> SalvageRows(sqlite3* from, sqlite3* to) {
    std::vector<SchemaEntry> entries;
    {
        Stmt st = Prepare(from, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL");
        if (!st) Raise(3343, "DBEngine");
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            auto text = [&](int c) {
                const auto* t = sqlite3_column_text(st.get(), c);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            entries.push_back({text(0), text(1), text(2)});
        }
        if (rc != SQLITE_DONE) Raise(3343, "DBEngine");
    }
    auto exec = [&](const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(to, sql.c_str(), nullptr, nullptr, &error);
        sqlite3_free(error);
        return rc;
    };
    std::vector<RepairLoss> losses;
    exec("BEGIN");
    for (const auto& e : entries) {
        if (e.type != "table" || e.name.rfind("sqlite_", 0) == 0) continue;
        if (const int rc = exec(e.sql); rc != SQLITE_OK) WriteFailed(rc);
    }
    for (const auto& e : entries) {
        if (e.type != "table" || e.name.rfind("sqlite_", 0) == 0) continue;
        RepairLoss loss = CopyTable(from, to, e.name);
        if (loss.rows != 0) losses.push_back(loss);
    }
    // The counters of AUTOINCREMENT tables, as far as they can be read.
    if (Stmt seq = Prepare(from, "SELECT name, seq FROM sqlite_sequence")) {
        Stmt put = Prepare(to, "INSERT INTO sqlite_sequence(name, seq) VALUES(?1, ?2)");
        while (put && sqlite3_step(seq.get()) == SQLITE_ROW) {
            sqlite3_bind_value(put.get(), 1, sqlite3_column_value(seq.get(), 0));
            sqlite3_bind_value(put.get(), 2, sqlite3_column_value(seq.get(), 1));
            sqlite3_step(put.get());
            sqlite3_reset(put.get());
        }
    }
    // Indexes are made anew from the saved rows; a unique one the saved rows
    // break is left out rather than losing the rows.
    for (const auto& e : entries)
        if (e.type == "index" || e.type == "view" || e.type == "trigger") exec(e.sql);
    if (const int rc = exec("COMMIT"); rc != SQLITE_OK) {
        exec("ROLLBACK");
        WriteFailed(rc);
    }
    return losses;
}

} // namespace dao
