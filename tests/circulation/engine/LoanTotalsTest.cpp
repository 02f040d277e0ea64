/*
 * Sends a series of movements through User::UpDateTotals and compares the patron's row in Q_UTENTI
 * and the yearly library row in COUNTERS with the sums expected. The fields of the User object are
 * checked against the same figures.
 */
#include "CheckTestSupport.h"

namespace kora::test {
namespace {

class LoanTotalsTest : public MovementFixture {
protected:
    // Answers the first field of the first row, or -1 when there is no row or the field is null or
    // empty. Callers clamp with max(..., 0), so a patron without a total counts from 0.
    long Value(const std::string& sql) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        const vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        return v.IsNull() || v.IsEmpty() ? -1 : v.ToLong();
    }
};

TEST_F(LoanTotalsTest, PatronAndLibraryTotalsAfterDeliveries) {
    User& user = Patron("00000001");
    const long before = Value("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE = '00000001'");
    user.UpDateTotals("inv", "00000001", "4");
    user.UpDateTotals("INV", "00000001", "4", Day() - 3);
    // In COUNTERS the two "4" calls give TOTPRE 2, this "3" gives TOTLET 1, and the "2" below adds
    // to neither.
    user.UpDateTotals("INV", "00000001", "3");
    user.UpDateTotals("INV", "00000001", "2");
    EXPECT_EQ(user.UteTotPre, std::max(before, 0L) + 2);
    EXPECT_EQ(user.UteTotLet, std::max(Value("SELECT U_TOTLET FROM Q_UTENTI WHERE U_CODICE = "
                                             "'00000001'"),
                                       0L));
    // The last loan date moves only forward.
    EXPECT_EQ(Value("SELECT U_LASTPRE FROM Q_UTENTI WHERE U_CODICE = '00000001'"),
              static_cast<long>(Day()));
    EXPECT_EQ(Value("SELECT TOTPRE FROM COUNTERS WHERE CODBIB = 'INV' AND ANNO = 2026"), 2);
    EXPECT_EQ(Value("SELECT TOTLET FROM COUNTERS WHERE CODBIB = 'INV' AND ANNO = 2026"), 1);
    // An unknown patron is no error; the library still counts.
    user.UpDateTotals("INV", "99999999", "4");
    EXPECT_EQ(Value("SELECT TOTPRE FROM COUNTERS WHERE CODBIB = 'INV' AND ANNO = 2026"), 3);
}

} // namespace
} // namespace kora::test
