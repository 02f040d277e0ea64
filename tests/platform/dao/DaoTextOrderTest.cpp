// Accented letters in the general text order, through every path that
// orders or compares texts: ORDER BY, indexes, Seek, criteria; and files
// whose indexes an older order built.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "DaoTestSupport.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Strings.h"

namespace {

// Checks that accented words sort beside their plain letter whichever way texts are ordered or
// compared. The fixture fills the indexed table PAROLE with seven words in mixed order, and its
// tests read them back by query, along the index and by Seek, turning the stored ANSI text into
// UTF-8 before comparing. The last test does without the fixture: it builds a file through plain
// SQLite under an older order, lets the engine open it, then inspects the index and the version
// stamp over a separate plain connection.
class Words : public ::testing::Test {
protected:
    void SetUp() override {
        ws = dao::engine().CreateWorkspace(
            "words" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), "admin", "");
        db = ws->CreateDatabase(dir.file("words.mdb"));
        kora::test::MakeTable(db, "PAROLE", {{"NOME", dao::dbText, 40}});
        kora::test::AddIndex(db, "PAROLE", "NOME", "NOME");
        auto rs = db->OpenRecordset("PAROLE", dao::dbOpenTable);
        for (const char* word : {"zeta", "élan", "Eva", "ebano", "elan", "Èneide", "fico"}) {
            rs->AddNew();
            rs->SetValue("NOME", vb::Ansi(word));
            rs->Update();
        }
    }
    void TearDown() override { ws->Close(); }

    std::string Listed(const dao::RecordsetPtr& rs) {
        std::string out;
        // Bof and Eof are both true only when there are no rows; MoveFirst on an empty DAO
        // recordset raises an error, so the empty list is returned first.
        if (rs->Bof() && rs->Eof()) return out;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            if (!out.empty()) out += ',';
            out += vb::AnsiToUtf8(rs->Value("NOME").ToString());
        }
        return out;
    }

    kora::test::ScratchDir dir;
    dao::WorkspacePtr ws;
    dao::DatabasePtr db;
};

TEST_F(Words, OrderByIndexAndCriteriaPutAccentsBesideTheirLetter) {
    // The accent decides only between otherwise equal words: b, l, n, v order the words in e, and
    // elan comes before élan. By plain bytes é (0xE9) and È (0xC8) would fall after zeta.
    const std::string sorted = "ebano,elan,élan,Èneide,Eva,fico,zeta";
    EXPECT_EQ(
        Listed(db->OpenRecordset("SELECT NOME FROM PAROLE ORDER BY NOME", dao::dbOpenSnapshot)),
        sorted);
    auto table = db->OpenRecordset("PAROLE", dao::dbOpenTable);
    table->SetIndex("NOME");
    EXPECT_EQ(Listed(table), sorted) << "MoveNext along the index";
    // fico is greater than the bare 'f', so the range ends at Eva; Èneide is inside it despite its
    // accented capital.
    EXPECT_EQ(Listed(db->OpenRecordset(
                  "SELECT NOME FROM PAROLE WHERE NOME BETWEEN 'e' AND 'f' ORDER BY NOME",
                  dao::dbOpenDynaset)),
              "ebano,elan,élan,Èneide,Eva");
    EXPECT_EQ(Listed(db->OpenRecordset(vb::Ansi("SELECT NOME FROM PAROLE WHERE NOME = 'ÉLAN'"),
                                       dao::dbOpenSnapshot)),
              "élan")
        << "case ignored, accents count";
    // Eva equals 'eva' when case is ignored, so the strict comparison leaves it out.
    EXPECT_EQ(Listed(db->OpenRecordset(
                  vb::Ansi("SELECT NOME FROM PAROLE WHERE NOME < 'eva' ORDER BY NOME DESC"),
                  dao::dbOpenSnapshot)),
              "Èneide,élan,elan,ebano");
}

TEST_F(Words, SeekFindsAccentedWordsBesideTheirLetter) {
    struct Case {
        // The inequality operators look for the nearest entry in index order: "<" with "eo" lands
        // on Èneide, the last word below it, and ">" with "elan" steps to élan because the accent
        // makes it a later key.
        const char* op;
        const char* key;
        const char* found; // nullptr: NoMatch
    } cases[] = {
        {">", "zzz", nullptr},  {">", "elan", "élan"},  {">=", "em", "Èneide"},
        {"<", "eo", "Èneide"},  {"=", "ÉLAN", "élan"},  {"=", "eneide", nullptr},
        {"<", "elan", "ebano"}, {">", "Èneide", "Eva"},
    };
    auto rs = db->OpenRecordset("PAROLE", dao::dbOpenTable);
    rs->SetIndex("NOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.key);
        rs->MoveFirst();
        rs->Seek(c.op, {vb::Variant(vb::Ansi(c.key))});
        EXPECT_EQ(rs->NoMatch(), c.found == nullptr);
        // A failed Seek leaves no record to rely on, so the field is read only where a match is
        // expected.
        if (c.found) {
            EXPECT_EQ(vb::AnsiToUtf8(rs->Value("NOME").ToString()), c.found);
        }
    }
}

// The order the earlier builds gave JETTEXT: lower-case bytes.
int OldOrder(void*, int na, const void* a, int nb, const void* b) {
    // SQLite passes lengths with texts that need not end in a null, hence the sized views. In this
    // order élan follows zeta, since é is 0xE9 and z is 0x7A.
    const std::string x =
        vb::LCase(vb::Utf8ToAnsi(std::string_view(static_cast<const char*>(a), na)));
    const std::string y =
        vb::LCase(vb::Utf8ToAnsi(std::string_view(static_cast<const char*>(b), nb)));
    return x.compare(y);
}

// The first column of the first row, through a plain connection with the layer's collation.
std::string FirstValue(const std::string& file, const char* sql) {
    sqlite3* raw = nullptr;
    std::string value;
    if (sqlite3_open(file.c_str(), &raw) == SQLITE_OK) {
        // Has to come before the statement is prepared: SQLite refuses to use a column or index
        // whose collation the connection does not know.
        dao::sql::RegisterJet(raw);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // Finalizing releases the column text, which is why value took a copy first; a null
        // statement is accepted too.
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return value;
}

TEST(TextOrderUpgrade, FilesIndexedUnderTheOldOrderAreReindexedOnceOnOpen) {
    kora::test::ScratchDir dir;
    const std::string file = dir.file("vecchio.mdb");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_create_collation(raw, "JETTEXT", SQLITE_UTF8, nullptr, OldOrder);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE T (NOME TEXT COLLATE JETTEXT);"
                           "CREATE INDEX TNOME ON T(NOME);"
                           "INSERT INTO T VALUES ('zeta'), ('élan'), ('ebano'), ('fico');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    auto ws = dao::engine().CreateWorkspace("upgrade", "admin", "");
    {
        auto db = ws->OpenDatabase(file);
        // Read along an index still in the old order, élan would come last, after zeta.
        auto rs = db->OpenRecordset("SELECT NOME FROM T WHERE NOME > 'e' ORDER BY NOME",
                                    dao::dbOpenSnapshot);
        std::string seen;
        for (; !rs->Eof(); rs->MoveNext())
            seen += vb::AnsiToUtf8(rs->Value("NOME").ToString()) + ",";
        EXPECT_EQ(seen, "ebano,élan,fico,zeta,");
        db->Close();
    }
    // The check compares neighbouring index entries with the collation now registered, so "ok"
    // means that the index was rebuilt in the new order.
    EXPECT_EQ(FirstValue(file, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(FirstValue(file, "SELECT Value FROM MSysInfo WHERE Name = 'CollationVersion'"), "2");
    // Once stamped the file is not reindexed again: a row placed out of order
    // by the old collation behind the layer's back stays where it is.
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_create_collation(raw, "JETTEXT", SQLITE_UTF8, nullptr, OldOrder);
    // The new order wants èra between élan and fico. The old one ranks it below élan, 0xE8 under
    // 0xE9, so its index entry cannot land there.
    ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO T VALUES ('èra');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    {
        auto db = ws->OpenDatabase(file);
        db->Close();
    }
    // Another reindex during the open above would have moved the entry to its place and given
    // "ok".
    EXPECT_NE(FirstValue(file, "PRAGMA integrity_check"), "ok");
    ws->Close();
}

} // namespace
