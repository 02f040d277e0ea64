// SQL texts: the Jet translator (statements, criteria, sort texts), the
// checks on texts handed to the record layer, LIKE and date literals, and the
// translated SELECT run on a small SQLite database with the Jet functions.

#include "FuzzSupport.h"
#include "data/access/SqlGuard.h"
#include "platform/dao/sql/JetSql.h"

#include <sqlite3.h>

#include <map>

namespace {

// A fixed catalogue of two tables and two stored queries. Its table and column names match those
// created in Database(); change both together, or translated texts will fail to prepare and their
// execution goes untested.
class FuzzCatalog : public dao::sql::Catalog {
public:
    std::uint64_t Generation() const override { return 1; }
    bool IsTable(std::string_view name) const override { return Find(name) != nullptr; }
    std::optional<std::string> QuerySql(std::string_view name) const override {
        if (Same(name, "QLIBRI")) return "SELECT * FROM CATALOGO WHERE UNK > 0";
        // This query names itself as its source, so a translator that expands stored queries
        // without a stop would recurse for ever.
        if (Same(name, "QSELF")) return "SELECT * FROM QSELF";
        return std::nullopt;
    }
    std::vector<std::string> TableColumns(std::string_view table) const override {
        const auto* columns = Find(table);
        return columns ? *columns : std::vector<std::string>{};
    }
    // The table is ignored, so DATA has type 8 in both tables. Names that match none of the three,
    // even unknown ones, get 10.
    int ColumnType(std::string_view table, std::string_view column) const override {
        (void)table;
        if (Same(column, "DATA")) return 8;
        if (Same(column, "PREZZO")) return 5;
        return Same(column, "UNK") ? 4 : 10;
    }

private:
    // Only the first argument is folded to upper case, so the second must already be upper case:
    // "catalogo" matches "CATALOGO", but not the other way round.
    static bool Same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
        return true;
    }
    // Compares one by one, as a map lookup would be case-sensitive. The pointer leads into
    // m_tables and is valid as long as the catalogue lives.
    const std::vector<std::string>* Find(std::string_view name) const {
        for (const auto& [table, columns] : m_tables)
            if (Same(name, table)) return &columns;
        return nullptr;
    }
    std::map<std::string, std::vector<std::string>> m_tables{
        {"CATALOGO", {"UNK", "TITOLO", "AUTORE", "DATA", "PREZZO"}},
        {"POSSEDUTO", {"UNK", "INVENT", "SEGNA", "DATA"}}};
};

// Shared by RunSelect, which sets it to zero, and by the progress handler, which counts it up and
// stops the statement.
int& Steps() {
    static int steps = 0;
    return steps;
}

sqlite3* Database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        sqlite3_open(":memory:", &d);
        // This has to precede the CREATE TABLE statements: SQLite refuses a column whose collation
        // it does not know, and JETTEXT is not built in.
        dao::sql::RegisterJet(d);
        sqlite3_exec(d,
                     "CREATE TABLE CATALOGO (UNK INTEGER, TITOLO TEXT COLLATE JETTEXT,"
                     " AUTORE TEXT COLLATE JETTEXT, DATA REAL, PREZZO REAL);"
                     "CREATE TABLE POSSEDUTO (UNK INTEGER, INVENT TEXT COLLATE JETTEXT,"
                     " SEGNA TEXT COLLATE JETTEXT, DATA REAL);"
                     "INSERT INTO CATALOGO VALUES (1, 'Il nome', 'Rossi', 46000.5, 12.5);"
                     "INSERT INTO CATALOGO VALUES (2, NULL, 'Bianchi', NULL, NULL);"
                     "INSERT INTO POSSEDUTO VALUES (1, 'A 000123', 'XX.1', 46001);",
                     nullptr, nullptr, nullptr);
        // A text that makes SQLite loop for long is no fault of the program.
        sqlite3_progress_handler(
            d, 1000, [](void* steps) { return ++*static_cast<int*>(steps) > 200 ? 1 : 0; },
            &Steps());
        return d;
    }();
    return db;
}

// Statements of other kinds are not run, since the database is shared by all inputs and a change
// would alter later results.
void RunSelect(const dao::sql::Translation& t) {
    if (t.kind != dao::sql::StatementKind::Select || !t.attachments.empty()) return;
    sqlite3* db = Database();
    for (const std::string* sql : {&t.sql, &t.keyedSql}) {
        if (sql->empty()) continue;
        // Each text gets the full allowance. The handler is called about every 1000 SQLite
        // instructions and interrupts on call 201, so after roughly 201000.
        Steps() = 0;
        sqlite3_stmt* stmt = nullptr;
        // A text SQLite refuses is skipped. On failure it leaves the statement null, so there is
        // nothing to finalize.
        if (sqlite3_prepare_v2(db, sql->c_str(), -1, &stmt, nullptr) != SQLITE_OK) continue;
        // Stops after 50 rows, or earlier at the end, on an error or on an interrupt; the
        // statement is finalized in each case.
        for (int rows = 0; rows < 50 && sqlite3_step(stmt) == SQLITE_ROW; ++rows) {
        }
        sqlite3_finalize(stmt);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    const std::string text(Text(data, size));
    static const FuzzCatalog catalog;
    static int runs = 0;
    // Clears on runs 1000, 2000 and so on, which bounds the memory held, while texts in between
    // can still meet cached translations.
    if (++runs % 1000 == 0) dao::sql::ClearTranslationCache();

    // Each call has its own Quietly, because a text refused as a statement may still be a valid
    // expression, sort text or date.
    Quietly([&] { RunSelect(dao::sql::Translate(text, catalog)); });
    Quietly([&] { (void)dao::sql::TranslateExpression(text, catalog, {"UNK", "TITOLO", "DATA"}); });
    Quietly([&] { (void)dao::sql::TranslateExpression(text, catalog); });
    Quietly([&] { (void)dao::sql::TranslateOrderBy(text, catalog, {"UNK", "TITOLO"}); });
    Quietly([&] { (void)dao::sql::ParseDateLiteral(text); });

    // The four checks below run outside Quietly, so an exception from one of them ends the run as
    // a crash.
    std::string outside;
    (void)kora::OutsideLiterals(text, outside);
    (void)kora::SingleStatement(text);
    (void)kora::PlainCriteria(text);
    (void)kora::PlainName(text);

    // Without a separator the first part is the whole text and the second is empty.
    const std::vector<std::string> parts = Parts(text, 2);
    Quietly([&] { (void)dao::sql::LikeMatch(parts[0], parts[1]); });
    return 0;
}
