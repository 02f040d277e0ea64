// What the layer keeps between calls: snapshots small enough to stay in
// memory and those that take a table, the bounded statement cache, the
// emptiness of a set, and stored properties read again only after a change.

#include <gtest/gtest.h>

#include "DaoTestSupport.h"
#include "platform/dao/Connection.h"

using kora::test::ErrorOf;

namespace {

class LayerMemory : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("memory.mdb");
        one = dao::engine().CreateWorkspace("m1" + Tag(), "admin", "");
        two = dao::engine().CreateWorkspace("m2" + Tag(), "admin", "");
        db = one->CreateDatabase(path);
        kora::test::MakeTable(db, "TITOLI", {{"CODE", dao::dbText, 20}, {"VAL", dao::dbLong, 0}});
        other = two->OpenDatabase(path);
    }
    void TearDown() override {
        one->Close();
        two->Close();
    }
    void Fill(int rows) {
        auto rs = db->OpenRecordset("TITOLI", dao::dbOpenTable);
        one->BeginTrans();
        for (int i = 1; i <= rows; ++i) {
            rs->AddNew();
            rs->SetValue("CODE", "T\xe8" + std::to_string(i)); // "Tè1", "Tè2", ...
            rs->SetValue("VAL", i * 10);
            rs->Update();
        }
        one->CommitTrans();
        rs->Close();
    }
    std::string Tag() const { return std::to_string(reinterpret_cast<std::uintptr_t>(this)); }

    kora::test::ScratchDir dir;
    std::string path;
    dao::WorkspacePtr one, two;
    dao::DatabasePtr db, other;
};

// Below and above the rows a snapshot keeps in memory, values, finds and
// computed columns are the same.
TEST_F(LayerMemory, SnapshotsOfEverySizeGiveTheSameValuesAndFinds) {
    for (int rows : {3, 2500}) {
        SCOPED_TRACE(rows);
        db->Execute("DELETE FROM TITOLI");
        Fill(rows);
        auto rs = db->OpenRecordset("SELECT CODE, VAL, VAL * 2 AS DOPPIO FROM TITOLI ORDER BY VAL",
                                    dao::dbOpenSnapshot);
        EXPECT_EQ(rs->Fields("DOPPIO")->Type(), dao::dbLong) << "typed by what it holds";
        EXPECT_EQ(rs->Value("CODE").ToString(), "T\xe8"
                                                "1");
        rs->MoveLast();
        EXPECT_EQ(rs->RecordCount(), rows);
        EXPECT_EQ(rs->Value("VAL").ToLong(), rows * 10);
        EXPECT_EQ(rs->Value("DOPPIO").ToLong(), rows * 20);
        rs->FindFirst("CODE = 'T\xe8"
                      "2'");
        ASSERT_FALSE(rs->NoMatch());
        EXPECT_EQ(rs->Value("VAL").ToLong(), 20);
        rs->FindNext("VAL > 20");
        ASSERT_FALSE(rs->NoMatch());
        EXPECT_EQ(rs->Value("VAL").ToLong(), 30);
        rs->FindFirst("VAL = 7");
        EXPECT_TRUE(rs->NoMatch());
        EXPECT_EQ(rs->Value("VAL").ToLong(), 30) << "the position stays";
        // Fixed at open, whatever others change.
        other->Execute("UPDATE TITOLI SET VAL = 0");
        rs->MoveFirst();
        EXPECT_EQ(rs->Value("VAL").ToLong(), 10);
        rs->Close();
    }
}

TEST_F(LayerMemory, TheStatementCacheStaysBoundedAndADroppedSnapshotTakesItsStatements) {
    Fill(3);
    for (int i = 0; i < 1500; ++i) {
        // A new text each time, as a query with its key spliced in.
        auto rs = db->OpenRecordset("SELECT * FROM TITOLI WHERE VAL <> " + std::to_string(100 + i),
                                    dao::dbOpenSnapshot);
        rs->FindFirst("VAL = 20"); // gives the snapshot its table
        EXPECT_FALSE(rs->NoMatch());
        rs->Close();
    }
    EXPECT_LE(db->Conn().CachedStatements(), dao::Connection::kCachedStatements);
    EXPECT_LT(db->Scratch()->CachedStatements(), 50u) << "each snapshot's own went with it";
    // What was evicted is prepared again.
    auto rs = db->OpenRecordset("SELECT * FROM TITOLI WHERE VAL <> 0", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->RecordCount(), 3);
}

TEST_F(LayerMemory, ASetIsEmptyWhenNoRecordCanBeReached) {
    EXPECT_TRUE(db->OpenRecordset("TITOLI", dao::dbOpenTable)->IsEmpty());
    EXPECT_TRUE(db->OpenRecordset("TITOLI", dao::dbOpenDynaset)->IsEmpty());
    Fill(2);
    auto table = db->OpenRecordset("TITOLI", dao::dbOpenTable);
    auto dynaset = db->OpenRecordset("TITOLI", dao::dbOpenDynaset);
    auto snapshot = db->OpenRecordset("TITOLI", dao::dbOpenSnapshot);
    EXPECT_FALSE(table->IsEmpty());
    EXPECT_FALSE(dynaset->IsEmpty());
    dynaset->MoveLast();
    dynaset->Delete(); // this set's own deletion
    EXPECT_FALSE(dynaset->IsEmpty());
    other->Execute("DELETE FROM TITOLI WHERE VAL = 10"); // another user's
    EXPECT_TRUE(dynaset->IsEmpty());
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_FALSE(snapshot->IsEmpty()) << "a snapshot's rows are fixed";
    snapshot->Close();
    EXPECT_EQ(ErrorOf([&] { snapshot->IsEmpty(); }), 3420);
}

TEST_F(LayerMemory, StoredPropertiesAreReadAgainAfterAChange) {
    db->Properties().Append(db->CreateProperty("Nota", dao::dbText, vb::Variant("prima")));
    auto value = [](const dao::DatabasePtr& d) {
        d->Properties().Refresh();
        return d->Properties()("Nota")->Value().ToString();
    };
    EXPECT_EQ(value(other), "prima");
    other->Properties()("Nota")->SetValue(vb::Variant("seconda"));
    EXPECT_EQ(value(other), "seconda") << "its own change";
    // Another user's change shows once this connection reads the file again.
    db->OpenRecordset("TITOLI", dao::dbOpenTable)->Close();
    EXPECT_EQ(value(db), "seconda");
    db->Properties()("Nota")->SetValue(vb::Variant("terza"));
    EXPECT_EQ(value(db), "terza");
}

} // namespace
