// Automatic insertion of linked records through the real record layer.

#include "AccessTestSupport.h"

#include "data/access/AutoInsert.h"
#include "data/definition/StoredProperties.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

// Runs DoAutoInser against an open catalogue and counts the AUTORI rows it leaves. SetUp fills the
// mask from the MaskFields property stored with CATALOGO and files one author, so a test starts
// from a single known row. A test puts text in the AUTORE mask field, passes that field's position
// and counts the authors through a recordset of its own. The runs leave their open sets in m_sets,
// and TearDown closes these while the database is still open.
class DbAutoInsertTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        Open();
        dao::TableDefPtr tdf = m_db->WorkDb()->TableDefs("CATALOGO");
        ColumnSource columns = ColumnSource::FromTableDef(*tdf);
        m_db->MFieldInit(GetDbProperty(tdf, "MaskFields"), "", m_mask, &columns);
        AddAuthor("Rossi, Mario");
    }
    void TearDown() override {
        for (const StringsRef& s : m_sets) {
            // CloseRecordset empties the string it is given, so it gets a copy and the entry in
            // m_sets keeps its handle.
            std::string handle = s->Stringa;
            m_db->CloseRecordset(handle);
        }
        AccessTest::TearDown();
    }
    void AddAuthor(const std::string& name) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset("AUTORI", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("NOME", vb::Variant(name));
        rs->Update();
        rs->Close();
    }
    // Mask items count from 1, which leaves 0 free to mean that no field has the name.
    std::int16_t Position(const std::string& name) {
        for (std::int32_t i = 1; i <= m_mask.Count(); ++i)
            if (m_mask.Item(vb::Variant(i))->Fieldname == name) return static_cast<std::int16_t>(i);
        return 0;
    }
    long Authors() {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset("AUTORI", dao::dbOpenDynaset);
        long n = rs->RecordCount();
        rs->Close();
        return n;
    }
    MaskCollection m_mask;
    StringsCollection m_sets;
};

TEST_F(DbAutoInsertTest, AddsOnlyTheValuesTheLinkedTableLacks) {
    // "Rossi, Mario" is on file from SetUp, so only the second name is new: 1 + 1 = 2 authors.
    m_mask.Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant("Rossi, Mario ; Bianchi, Anna");
    DoAutoInser(*m_db, "AUTO", m_mask, Position("AUTORE"), m_sets);
    EXPECT_EQ(Authors(), 2);
    EXPECT_EQ(m_db->FlagTrans("AUTO"), 0);

    // The second call reuses the set of the run and finds both values.
    DoAutoInser(*m_db, "AUTO", m_mask, Position("AUTORE"), m_sets);
    EXPECT_EQ(m_sets.Count(), 1);
    EXPECT_EQ(Authors(), 2);
}

TEST_F(DbAutoInsertTest, EmptyFieldInsertsNothingButOpensTheSet) {
    m_mask.Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant(std::string());
    DoAutoInser(*m_db, "AUTO", m_mask, Position("AUTORE"), m_sets);
    EXPECT_EQ(Authors(), 1);
    EXPECT_EQ(m_sets.Count(), 1);
}

} // namespace
} // namespace kora::test
