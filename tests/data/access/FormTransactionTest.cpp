// The transaction guard of a form area: rolled back unless committed, and the
// error being reported survives its rollback.

#include "AccessTestSupport.h"

#include "common/ErrorChain.h"
#include "common/ErrorNumbers.h"
#include "data/access/FormTransaction.h"
#include "platform/vb/Err.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

class FormTransactionTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        Open();
        m_set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    }
    void TearDown() override {
        vb::Err().Clear();
        ErrClear(true);
        if (m_db) m_db->CloseRecordset(m_set);
        AccessTest::TearDown();
    }
    int Depth() { return m_db->FormArea("F1")->MyWorkSpace->TransactionDepth(); }
    std::string m_set;
};

TEST_F(FormTransactionTest, EndsTheTransactionOnEveryWayOut) {
    {
        FormTransaction trans(*m_db, "F1");
        EXPECT_EQ(m_db->FlagTrans("F1"), 1);
        trans.Commit();
    }
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    EXPECT_EQ(Depth(), 0);
    {
        FormTransaction trans(*m_db, "F1");
        trans.Rollback();
        EXPECT_EQ(m_db->FlagTrans("F1"), 0);
        EXPECT_EQ(Depth(), 0);
    }
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    // An inner guard of the same area only gives back its own level.
    {
        FormTransaction outer(*m_db, "F1");
        { FormTransaction inner(*m_db, "F1"); }
        EXPECT_EQ(m_db->FlagTrans("F1"), 1);
        EXPECT_EQ(Depth(), 1);
    }
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    EXPECT_EQ(Depth(), 0);
}

TEST_F(FormTransactionTest, ErrorInFlightSurvivesAFailingRollback) {
    try {
        FormTransaction trans(*m_db, "F1");
        // The area lost count of its level: the rollback reports an anomaly.
        m_db->FormArea("F1")->FlagTrans = 0;
        try {
            vb::Raise(ErrGeneral, "Test", "errore originale");
        } catch (...) {
            vb::Err().CaptureCurrent();
            throw;
        }
    } catch (...) {
        EXPECT_EQ(vb::Err().Number(), ErrGeneral);
        EXPECT_EQ(vb::Err().Description(), "errore originale");
        ErrSaveCurrent("Caller");
    }
    EXPECT_EQ(ErrState().SavedNumber, ErrGeneral);
    EXPECT_EQ(ErrState().Description.find("ROLLBACK"), std::string::npos) << ErrState().Description;
    EXPECT_EQ(Depth(), 0);
}

} // namespace
} // namespace kora::test
