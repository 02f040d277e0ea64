/*
 * Checks how loan query templates are filled in and how their stored queries are cleaned up. A
 * template and its tagged parameters go through ExpandLoanQuery for the text alone, or through
 * MakeQueryDefChain for SQL that can be opened on the work database. The last test starts the
 * service over query definitions planted beforehand and looks at which ones survive.
 */
#include "LoanTestSupport.h"
#include "circulation/engine/LoanQueries.h"

namespace kora::test {
namespace {

class LoanQuerySlotsTest : public DemoDatabase {};

TEST_F(LoanQuerySlotsTest, BareSlotsTakeDatesAndNumbersOnly) {
    struct Case {
        const char* templateText;
        const char* parameters;
        const char* expected; // "" = refused
    } cases[] = {
        {"M_DATA>=$DATE$", "#DATE#26/12/2026#", "M_DATA>=#2026-12-26#"},
        {"M_DATA>=$DATE$", "#DATE#3/1/2027#", "M_DATA>=#2027-01-03#"},
        {"M_DATA>=$DATE$", "#DATE#46000#", "M_DATA>=#2025-12-09#"},
        {"M_DATA>=$DATE$", "#DATE#domani#", ""},
        {"M_NUMRIC=$NUM$", "#NUM#12#", "M_NUMRIC=12"},
        {"M_NUMRIC=$NUM$", "#NUM#1 OR 1=1#", ""},
        {"M_NUMRIC=$NUM$", "", ""},
        {"M_CODICE='$COD$'", "#COD#O'Neil#", "M_CODICE='O''Neil'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateText + std::string(" ") + c.parameters);
        // A refusal opens a message box, so its answer is queued before the call; accepted rows
        // queue nothing.
        if (!*c.expected) SetNextAnswer(mb::IdOk);
        EXPECT_EQ(ExpandLoanQuery(c.templateText, c.parameters), c.expected);
    }
}

TEST_F(LoanQuerySlotsTest, DateSlotSelectsFromThatDay) {
    // The rows go in through Exec's own connection, which is closed again before MainService opens
    // the copy.
    Exec("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_DATA, M_BIBCON) VALUES ('00000001', '1', "
         "46000, 'INV')");
    Exec("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_DATA, M_BIBCON) VALUES ('00000002', '1', "
         "46010, 'INV')");
    MainService();
    // 46005 is 14/12/2025: only the later row is on or after it.
    const std::string sql = MakeQueryDefChain(
        *m_db, "#SQL#SELECT M_CODICE FROM Q_MOVIM WHERE M_DATA>=$DATE$", "#DATE#14/12/2025#");
    ASSERT_FALSE(sql.empty());
    dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Value("M_CODICE").ToString(), "00000002");
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    rs->Close();
}

TEST_F(LoanQuerySlotsTest, StartingStationRemovesTemporaryQueriesOfStoppedOnes) {
    {
        dao::DatabasePtr db = dao::engine().OpenDatabase(Mdb());
        db->CreateQueryDef("MYQUERYDEF999_1", "SELECT * FROM Q_MOVIM");
        // Built on the query before it, so the cleanup has to cope with a temporary query that
        // reads another one.
        db->CreateQueryDef("MYQUERYDEF999_2", "SELECT * FROM MYQUERYDEF999_1");
        db->CreateQueryDef("MYQUERYDEF12345_1", "SELECT * FROM Q_MOVIM");
        db->CreateQueryDef("QUTENTI", "SELECT * FROM Q_UTENTI");
        // Registers 12345 and leaves 999 unregistered, which is the difference the cleanup goes
        // by.
        db->Execute("INSERT INTO [@IDUSERS] (UNK) VALUES (12345)");
        db->Close();
    }
    MainService().InitLoans();
    dao::DatabasePtr work = m_db->WorkDb();
    // Re-reads the collection, so the lookups below see the state after InitLoans.
    work->QueryDefs().Refresh();
    EXPECT_FALSE(work->QueryDefs().Find("MYQUERYDEF999_1"));
    EXPECT_FALSE(work->QueryDefs().Find("MYQUERYDEF999_2"));
    // A station still registered keeps its own; other queries are not touched.
    EXPECT_TRUE(work->QueryDefs().Find("MYQUERYDEF12345_1"));
    EXPECT_TRUE(work->QueryDefs().Find("QUTENTI"));
}

} // namespace
} // namespace kora::test
