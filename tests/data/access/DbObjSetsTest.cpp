// Named sets on a real catalogue: handles, areas, moves, seeks, field values
// and record loading.

#include "AccessTestSupport.h"

#include "data/definition/Areas.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

class DbObjSetsTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        AddTitles({{"Cuore", "1886"}, {"Ambra", "1999"}, {"Bosco", "2001"}});
        Open();
    }
};

TEST_F(DbObjSetsTest, TableSetMovesInIndexOrderAndReportsItsEnds) {
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(m_db->RecordCount(set), 3);
    EXPECT_TRUE(m_db->MoveFirst(set)) << "already on the first record";
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Ambra");
    EXPECT_FALSE(m_db->MoveNext(set));
    EXPECT_FALSE(m_db->MoveNext(set));
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Cuore");
    EXPECT_TRUE(m_db->MoveNext(set)) << "past the last record";
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Cuore");
    EXPECT_FALSE(m_db->TbEOF(set));
    EXPECT_TRUE(m_db->MovePrevious(set) == false);
    EXPECT_FALSE(m_db->MoveLast(set)) << "was not on the last record";
    m_db->CloseRecordset(set);
    EXPECT_TRUE(set.empty());
}

TEST_F(DbObjSetsTest, SeekAndLoadRecord) {
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    EXPECT_FALSE(m_db->RsSeek(set, {"Bosco"}, "="));
    EXPECT_EQ(m_db->FieldValue(set, "ANNO").ToString(), "2001");
    EXPECT_TRUE(m_db->RsSeek(set, {"Zeta"}, ">=")) << "past the last key";
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Cuore") << "left on the last record";

    std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(set);
    ASSERT_TRUE(mask);
    ASSERT_GT(mask->Count(), 0);
    EXPECT_EQ(m_db->RecSeek(set, *mask, {"Amb"}), "3 records");
    EXPECT_EQ(mask->Item(vb::Variant("TITOLO"))->FieldValue.ToString(), "Ambra");
    EXPECT_EQ(m_db->LoadRecord(set, *mask, 5), "3 records");
    EXPECT_EQ(mask->Item(vb::Variant("TITOLO"))->FieldValue.ToString(), "Bosco");
    m_db->CloseRecordset(set);
}

TEST_F(DbObjSetsTest, SetsOfOneFormShareAnAreaThatEndsWithTheLast) {
    std::string a = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    std::string b = m_db->OpenRecordset("F1", "CATALOGO", 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(m_db->FormId(b), "F1");
    m_db->CloseRecordset(a);
    EXPECT_TRUE(m_db->FormArea("F1"));
    m_db->CloseRecordset(b);
    EXPECT_FALSE(m_db->FormArea("F1"));
    std::string closed = a;
    m_db->CloseRecordset(closed);
    EXPECT_TRUE(closed.empty());
}

TEST_F(DbObjSetsTest, DynasetSeeksOnItsOrderField) {
    std::string set = m_db->OpenRecordset("F1", "SELECT * FROM CATALOGO ORDER BY TITOLO", 2, {},
                                          false, "CATALOGO");
    EXPECT_FALSE(m_db->RsSeek(set, {"Bosco"}, "="));
    EXPECT_EQ(m_db->FieldValue(set, "ANNO").ToString(), "2001");
    EXPECT_TRUE(m_db->RsSeek(set, {"Nessuno"}, "="));
    m_db->CloseRecordset(set);
}

TEST_F(DbObjSetsTest, BadInputGetsAClearErrorAndOpensNothing) {
    EXPECT_EQ(ErrorOf([&] { m_db->OpenRecordset("F1", "NONESISTE", 1); }), 3078);
    EXPECT_FALSE(m_db->FormArea("F1"));
    EXPECT_EQ(ErrorOf([&] { m_db->OpenRecordset("F1", "@IDUSERS", 1); }), ErrGeneral);
    EXPECT_NE(m_lastError.find("TABELLA RISERVATA"), std::string::npos) << m_lastError;
    EXPECT_EQ(ErrorOf([&] { m_db->MoveFirst("12345"); }), 5);
    std::string set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    m_db->MoveFirst(set);
    EXPECT_EQ(ErrorOf([&] { m_db->RsSeek(set, {"a", "b", "c", "d", "e", "f"}, "="); }), 5);
    EXPECT_EQ(m_db->FieldValue(set, "TITOLO").ToString(), "Ambra") << "nothing moved";
    m_db->CloseRecordset(set);
}

TEST_F(DbObjSetsTest, EmptyHandleAnswersEmpty) {
    EXPECT_TRUE(m_db->MoveNext(""));
    EXPECT_TRUE(m_db->TbEOF(""));
    EXPECT_FALSE(m_db->RsSeek("", {"x"}, "="));
    EXPECT_EQ(m_db->RecordCount(""), 0);
    EXPECT_TRUE(m_db->FieldValue("", "TITOLO").IsEmpty());
    EXPECT_TRUE(m_db->OpenRecordset("F1", "").empty());
}

} // namespace
} // namespace kora::test
