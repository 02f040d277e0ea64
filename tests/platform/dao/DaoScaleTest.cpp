// A table set works from the current key: opening it, seeking and moving
// cost the same on a big table as on a small one. The work is counted in
// SQLite virtual-machine steps on the database's own connection.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "DaoTestSupport.h"
#include "platform/dao/Connection.h"

namespace {

long g_steps = 0;

int CountStep(void*) {
    ++g_steps;
    return 0;
}

void Fill(const dao::DatabasePtr& db, const std::string& table, long rows) {
    kora::test::MakeTable(db, table, {{"CODE", dao::dbText, 20}, {"VAL", dao::dbLong, 0}});
    kora::test::AddIndex(db, table, "CODE", "CODE");
    db->Conn().Exec(
        "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x + 1 < " +
        std::to_string(rows) + ") INSERT INTO " + table +
        "(CODE, VAL) SELECT printf('C%09d', (x * 7919) % " + std::to_string(rows) + "), x FROM c");
}

// Steps of: open a table set, set the index, MoveFirst, Seek, 100 x MoveNext.
long WalkSteps(const dao::DatabasePtr& db, const std::string& table, long rows) {
    g_steps = 0;
    sqlite3_progress_handler(db->Conn().Handle(), 1, CountStep, nullptr);
    auto rs = db->OpenRecordset(table, dao::dbOpenTable);
    rs->SetIndex("CODE");
    rs->MoveFirst();
    char key[32];
    std::snprintf(key, sizeof key, "C%09ld", rows / 2);
    rs->Seek(">=", {vb::Variant(key)});
    EXPECT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Value("CODE").ToString(), key);
    for (int i = 0; i < 100; ++i)
        rs->MoveNext();
    std::snprintf(key, sizeof key, "C%09ld", rows / 2 + 100);
    EXPECT_EQ(rs->Value("CODE").ToString(), key);
    rs->MovePrevious();
    rs->MoveLast();
    rs->Close();
    sqlite3_progress_handler(db->Conn().Handle(), 0, nullptr, nullptr);
    return g_steps;
}

TEST(TableSetScale, ABigTableCostsNoMoreThanASmallOne) {
    kora::test::ScratchDir dir;
    auto ws = dao::engine().CreateWorkspace("scale", "admin", "");
    auto db = ws->CreateDatabase(dir.file("scale.mdb"));
    const long small = 1000;
    const long big = 200000;
    Fill(db, "SMALL", small);
    Fill(db, "BIG", big);
    long smallSteps = WalkSteps(db, "SMALL", small);
    long bigSteps = WalkSteps(db, "BIG", big);
    EXPECT_GT(smallSteps, 100);
    // A scan of the big table alone would take far more steps than its rows.
    EXPECT_LT(bigSteps, big / 4);
    EXPECT_LT(bigSteps, smallSteps * 2) << smallSteps;
    ws->Close();
}

} // namespace
