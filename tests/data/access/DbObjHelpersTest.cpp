// Query helpers, deleting while walking, and reordering a set.

#include "AccessTestSupport.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

// Exercises the query helpers and the walking calls on four titles opened as an indexed table set.
// In TITOLO order the records are Ambra 1999, Bosco 2001, Cuore 1886 and Dado 2001, and the
// expected positions in the tests follow from that order. m_set belongs to form F1, so the
// transaction checks look at F1's count, which must be back at 0 after a helper has run.
class DbObjHelpersTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        AddTitles({{"Cuore", "1886"}, {"Ambra", "1999"}, {"Bosco", "2001"}, {"Dado", "2001"}});
        Open();
        m_set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    }
    void TearDown() override {
        if (m_db) m_db->CloseRecordset(m_set);
        AccessTest::TearDown();
    }
    std::string m_set;
};

TEST_F(DbObjHelpersTest, SumsRoundHalvesToEven) {
    // A filter that matches no row gives 0 and raises no error.
    EXPECT_EQ(m_db->SumExecute("CATALOGO", "VAL(ANNO)", "TITOLO='Nessuno'"), 0);
    EXPECT_EQ(m_db->SumExecute("CATALOGO", "VAL(ANNO)"), 1886 + 1999 + 2001 + 2001);
    // The filter leaves one row, so the sum is the constant itself: 2.5 goes down to 2, while 3.5
    // below goes up to 4.
    EXPECT_EQ(m_db->SumExecute("CATALOGO", "2.5", "TITOLO='Cuore'"), 2);
    EXPECT_EQ(m_db->SumExecute("CATALOGO", "3.5", "TITOLO='Cuore'"), 4);
}

TEST_F(DbObjHelpersTest, PurgeAndStatementsRunInTheFormsTransaction) {
    // Purging a table that does not exist must pass quietly; an error here would end the test.
    m_db->TbPurge("F1", "NONESISTE");
    m_db->SqlExecute("F1", "UPDATE CATALOGO SET ANNO='1' WHERE TITOLO='Cuore'");
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    EXPECT_EQ(m_db->OneValue("CATALOGO", "ANNO", "TITOLO", "Cuore").ToString(), "1");
    EXPECT_EQ(m_db->OneValue("CATALOGO", "ANNO", "TITOLO", "Nessuno").ToString(), "");
    EXPECT_NE(ErrorOf([&] { m_db->SqlExecute("F1", "UPDATE NONESISTE SET X=1"); }), 0);
    // The failed statement must close its own transaction too, or the count would stay at 1.
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    m_db->TbPurge("F1", "CATALOGO");
    EXPECT_EQ(m_db->RecordCount(m_set), 0);
}

TEST_F(DbObjHelpersTest, DeletingWhileWalkingCarriesOnWithTheNextRecord) {
    m_db->MoveFirst(m_set); // Ambra
    m_db->MoveNext(m_set);  // Bosco
    // With Bosco gone, the next step has to land on Cuore; stepping on from Cuore would skip it
    // and reach Dado.
    m_db->RecDelete(m_set);
    EXPECT_FALSE(m_db->MoveNext(m_set));
    EXPECT_EQ(m_db->FieldValue(m_set, "TITOLO").ToString(), "Cuore");
    EXPECT_EQ(m_db->RecordCount(m_set), 3);
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
}

TEST_F(DbObjHelpersTest, OrderOnAFieldWithoutIndexTurnsTheSetIntoADynaset) {
    m_db->Order(m_set, "ANNO DESC");
    EXPECT_EQ(m_db->tipo(m_set), 2);
    m_db->MoveFirst(m_set);
    // Bosco and Dado share the year 2001, so the check reads the year and not the title.
    EXPECT_EQ(m_db->FieldValue(m_set, "ANNO").ToString(), "2001");
    m_db->Order(m_set, "TITOLO");
    EXPECT_EQ(m_db->tipo(m_set), 1);
    EXPECT_EQ(m_db->Order(m_set), "TITOLO");
    // False means found, as with RsSeek. ANNO has no index, yet the set must still report its
    // TITOLO order after the search.
    EXPECT_TRUE(m_db->SearchValue(m_set, {"1886"}, "=", "ANNO") == false);
    EXPECT_EQ(m_db->Order(m_set), "TITOLO");
}

TEST_F(DbObjHelpersTest, BookmarksSurviveAndStaleOnesAreIgnored) {
    m_db->MoveLast(m_set);
    const vb::Variant last = m_db->BookMark(m_set);
    m_db->MoveFirst(m_set);
    m_db->BookMark(m_set, last);
    EXPECT_EQ(m_db->FieldValue(m_set, "TITOLO").ToString(), "Dado");
    // A value that is no bookmark raises nothing and leaves the set on Dado.
    m_db->BookMark(m_set, vb::Variant("rubbish"));
    EXPECT_EQ(m_db->FieldValue(m_set, "TITOLO").ToString(), "Dado");
}

TEST_F(DbObjHelpersTest, RoundingOfLireAndEuro) {
    // One euro is 1936.27 lire: 1 gives 1936, 2 gives 3872.54 and so 3873, and 193627 lire give
    // back 100.
    EXPECT_EQ(DbObj::round_euro(vb::Variant(1)), 1936);
    EXPECT_EQ(DbObj::round_euro(vb::Variant(2)), 3873);
    EXPECT_EQ(DbObj::round_lire(vb::Variant(193627)), 100);
}

} // namespace
} // namespace kora::test
