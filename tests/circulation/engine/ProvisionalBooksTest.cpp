/*
 * Fills a request from the provisional books when its item is outside the catalogue, then runs
 * loan members through a facade that picks the context by its handle. SearchQLibri answers true
 * when nothing was found and false when the request has been filled, so the expectations read
 * inverted.
 */
#include "CheckTestSupport.h"
#include "platform/vb/Strings.h"

namespace kora::test {
namespace {

class ProvisionalBooksTest : public MovementFixture {};

TEST_F(ProvisionalBooksTest, RequestsOutsideTheCatalogueTakeTheProvisionalRow) {
    Exec("INSERT INTO Q_LIBRI (M_CHIAVE, M_NATURA, M_TIT, COMPLEMENTO, M_ANNO, M_NINVENT, "
         "M_SEGNAT, DEWEY) VALUES ('**********', 'M', 'Storia', 'dal 1900', '1990', 'INV000077', "
         "'C.1', "
         "'945')");
    Exec("INSERT INTO Q_LIBRI (M_CHIAVE, M_NATURA, M_TIT, COMPLEMENTO, M_ANNO, M_NINVENT) VALUES "
         "('**********', 'S', 'Rivista', ': mensile', '1990', 'INV000078')");
    User& user = Patron("00000001");
    EXPECT_TRUE(user.SearchQLibri("INV999999"));
    EXPECT_FALSE(user.SearchQLibri("INV000077"));
    // The " : " is supplied for "dal 1900" but not doubled for ": mensile" below, which brings its
    // own colon.
    EXPECT_EQ(user.Tit, "Storia : dal 1900");
    EXPECT_EQ(user.Anno, "1990");
    EXPECT_EQ(user.Coll(), "C.1");
    EXPECT_EQ(user.Dew, "945");
    EXPECT_EQ(user.Bid, "**********");
    EXPECT_TRUE(user.InProvvisorio());
    EXPECT_TRUE(user.QLibriFound());
    user.ClearLoans();
    EXPECT_FALSE(user.SearchQLibri("INV000078"));
    EXPECT_EQ(user.Tit, "Rivista : mensile");
    // A serial (M_NATURA 'S') gets no year, although its row stores 1990.
    EXPECT_EQ(user.Anno, "");
    // A catalogued request is never filled from the provisional books.
    user.ClearLoans();
    user.Bid = "BID0000001";
    EXPECT_TRUE(user.SearchQLibri("INV000077"));
    EXPECT_EQ(user.Tit, "");
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

class CheckFacadeTest : public MovementFixture {};

TEST_F(CheckFacadeTest, MembersRunOnTheHandlesContext) {
    Add({.unk = 1, .cod = "00000002", .flag = "4", .data = -10});
    Patron("00000001");
    Loans& loans = *m_loans;
    // A handle in upper case must still find its context and come back as it was passed.
    std::string handle = vb::UCase(m_handle);
    EXPECT_EQ(loans.ReadMovim(handle, 1).substr(0, 3), "OK#");
    EXPECT_EQ(handle, vb::UCase(m_handle));
    // Reading a movement replaces the patron: 00000001 was opened, but movement 1 belongs to
    // 00000002.
    EXPECT_EQ(Context().Cod, "00000002");
    ErrorOf([&] { loans.ReadMovim(handle, 0); });
    EXPECT_NE(ErrState().Source.find("ReadMovim"), std::string::npos) << ErrState().Source;
    EXPECT_EQ(loans.GetColls(handle, -1), "#MSG#Scegliere la collocazione#BUFFER#");
    EXPECT_EQ(loans.TestPausa(handle), "OK#MSG##NOME#");
}

} // namespace
} // namespace kora::test
