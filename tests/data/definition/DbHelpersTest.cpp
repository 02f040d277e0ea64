// The DAO access helpers and the field value routines.

#include "DbTestSupport.h"

#include "common/DatabaseLog.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/TableChanges.h"
#include "platform/dao/Dao.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

class DbHelpersTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        m_db = dao::engine().CreateDatabase(m_dir.file("H.MDB"));
        dao::TableDefPtr t = m_db->CreateTableDef("T");
        dao::FieldPtr unk = t->CreateField("UNK", dao::dbLong);
        unk->SetAttributes(dao::dbAutoIncrField);
        t->Fields().Append(unk);
        t->Fields().Append(t->CreateField("CODICE", dao::dbText, 10));
        t->Fields().Append(t->CreateField("N", dao::dbLong));
        t->Fields().Append(t->CreateField("FLAG", dao::dbBoolean));
        dao::IndexPtr primary = t->CreateIndex("PRIMARY");
        primary->Fields().Append(primary->CreateField("UNK"));
        primary->SetPrimary(true);
        primary->SetUnique(true);
        t->Indexes().Append(primary);
        dao::IndexPtr codice = t->CreateIndex("CODICE");
        codice->Fields().Append(codice->CreateField("CODICE"));
        t->Indexes().Append(codice);
        m_db->TableDefs().Append(t);
    }
    void TearDown() override {
        CloseDb(m_db);
        DefinitionTest::TearDown();
    }
    void Add(const std::string& codice, int n, bool flag) {
        dao::RecordsetPtr rs = m_db->OpenRecordset("T", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("CODICE", vb::Variant(codice));
        rs->SetValue("N", vb::Variant(n));
        rs->SetValue("FLAG", vb::Variant(flag));
        rs->Update();
        rs->Close();
    }
    ScratchDir m_dir;
    dao::DatabasePtr m_db;
};

TEST_F(DbHelpersTest, EmptinessAndCountOfEachKindOfSet) {
    for (int kind : {dao::dbOpenTable, dao::dbOpenDynaset, dao::dbOpenSnapshot}) {
        dao::RecordsetPtr rs = Open_Recordset(m_db, "T", static_cast<std::int16_t>(kind));
        EXPECT_TRUE(RsIsEmpty(rs)) << kind;
        EXPECT_EQ(RsCount(rs), 0) << kind;
        CloseRs(rs);
    }
    Add("A", 1, true);
    Add("B", 2, false);
    for (int kind : {dao::dbOpenTable, dao::dbOpenDynaset, dao::dbOpenSnapshot}) {
        dao::RecordsetPtr rs = Open_Recordset(m_db, "T", static_cast<std::int16_t>(kind));
        EXPECT_FALSE(RsIsEmpty(rs)) << kind;
        EXPECT_EQ(RsCount(rs), 2) << kind;
        CloseRs(rs);
    }
}

} // namespace
} // namespace kora::test
