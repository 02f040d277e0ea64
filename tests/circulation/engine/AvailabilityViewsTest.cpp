/*
 * Checks two texts a User builds: VisNre turns a buffer of copies into availability lines, and
 * VisStatus lists the movements that keep a collocation from being available. SetUp replaces the
 * collocation and availability checks with fixed answers, so the VisNre lines follow from the
 * buffer and the loan parameters. The first stub also records what it was asked in checked, which
 * shows the order of the calls. VisStatus works on movements inserted with Add, around a current
 * day of 11/03/2026.
 */
#include "circulation/engine/AvailabilityViews.h"
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "common/StringUtilities.h"

namespace kora::test {
namespace {

class AvailabilityViewsTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        segna.emplace(SegnaCheckHook(),
                      [this](User& user, const std::string& coll, const std::string&, bool noRigid,
                             bool shortCheck, bool noSegna) {
                          EXPECT_TRUE(noRigid && shortCheck);
                          // The suffix marks calls made with noSegna set; in the test that is the
                          // copy whose row carries a status, "In restauro".
                          checked.push_back(coll + (noSegna ? " (stato)" : ""));
                          (void)user;
                          return std::string("OK#STATUS#SCAFFALE APERTO#MSG##");
                      });
        dispo.emplace(DispoCheckHook(), [](User&, bool shortCheck, std::int32_t, const std::string&,
                                           const std::string&) {
            // Only the text before "|" may reach the view, so the rest and its line break are
            // there to be cut off. A call without shortCheck gets STOP and would spoil the
            // expected lines.
            return std::string(shortCheck ? "OK#MSG#DISPONIBILE|dettagli\r\naltro#" : "STOP#");
        });
    }
    std::optional<ScopedHook<std::remove_reference_t<decltype(SegnaCheckHook())>>> segna;
    std::optional<ScopedHook<std::remove_reference_t<decltype(DispoCheckHook())>>> dispo;
    std::vector<std::string> checked;
};

TEST_F(AvailabilityViewsTest, LinesOfOtherLibrariesByCodeThenTheOwnOnes) {
    User& user = Patron("00000001", "");
    const std::string own = LoanParms().IDBIB;
    // Tab-separated rows of library, collocation, inventory, volume and status. ZZZ comes first
    // and again last, with the own library between, so neither input order nor a plain sort by
    // code gives the expected answer.
    const std::string buf = "ZZZ\tA 1\tZZZ000001\t\t\r\n" + own + "\tB 2\t" + own +
                            "000002\tvol. 1\tIn restauro\r\nAAA\tC 3\tAAA000003\t\t\r\n"
                            "ZZZ\tA 2\tZZZ000004\t\t\r\n";
    const std::string answer = user.VisNre(buf);
    // The short answer's first line before any "|"; the own library by its name.
    EXPECT_EQ(answer, "AAA\tColl. C 3, Inv. AAA000003\tDISPONIBILE\tScaffale aperto\t\r\n"
                      "ZZZ\tColl. A 1, Inv. ZZZ000001\tDISPONIBILE\tScaffale aperto\t\r\n"
                      "ZZZ\tColl. A 2, Inv. ZZZ000004\tDISPONIBILE\tScaffale aperto\t\r\n"
                      "Biblioteca civica dimostrativa\tColl. B 2, Inv. " +
                          own + "000002, vol. 1\tDISPONIBILE\tScaffale aperto\t\r\n");
    // GestBuffer holds the raw rows in the same order as the answer, so the nth line shown matches
    // the nth row kept.
    EXPECT_EQ(user.GestBuffer, "AAA\tC 3\tAAA000003\t\t\r\nZZZ\tA 1\tZZZ000001\t\t\r\n"
                               "ZZZ\tA 2\tZZZ000004\t\t\r\n" +
                                   own + "\tB 2\t" + own + "000002\tvol. 1\tIn restauro\r\n");
    // The checks run in input order, which means before the rows are sorted.
    EXPECT_EQ(checked, (std::vector<std::string>{"A 1", "B 2 (stato)", "C 3", "A 2"}));
    EXPECT_EQ(user.LoanOption, "LOAN0");

    EXPECT_EQ(user.VisNre(""), "");
    EXPECT_EQ(user.GestBuffer, "");

    // A library whose copies cannot be asked for.
    LoanParms().POSS_OBB = true;
    EXPECT_EQ(user.VisNre("AAA\tC 3\tAAA000003\t\t\r\n"),
              "AAA\tColl. C 3, Inv. AAA000003\tDisponibilit\xE0 non verificabile\t" +
                  Capitalize("OPERA NON POSSEDUTA DALLA BIBLIOTECA") + "\t\r\n");
}

TEST_F(AvailabilityViewsTest, OpenMovementsOfACollocation) {
    // Two hours must pass after a return: 9.30 gives 11.30, still ahead and so listed, while 7.30
    // gives 9.30, already past, and that movement is left out.
    LoanParms().ORERIDISP = 2;
    Add({.unk = 1,
         .cod = "00000002",
         .flag = "0",
         .extra = ", M_ORA",
         .extraValues = ", 0.3958333333"}); // returned at 9.30
    Add({.unk = 2,
         .cod = "00000003",
         .flag = "0",
         .inv = "INV000002",
         .extra = ", M_ORA",
         .extraValues = ", 0.3125"}); // at 7.30: available again
    Add({.unk = 3,
         .cod = "00000004",
         .flag = "4",
         .inv = "INV000003",
         .data = -31,
         .datares = "T-1"});
    User& user = Patron("00000001", "LOAN2");
    EXPECT_EQ(user.VisStatus("A.1.1"), "") << "only for a patron's own request";
    User& request = user;
    request.LoanOption = "LOAN0";
    // The blanks around the collocation are trimmed, as the text shows "A.1.1". This is the same
    // object as user; only LoanOption has changed since the empty answer above.
    const std::string text = request.VisStatus(" A.1.1 ");
    EXPECT_EQ(text, "DISPONIBILITA' NON VERIFICABILE\r\nPer la collocazione A.1.1 risultano i "
                    "seguenti movimenti:\r\n\r\n\r\n Stato: " +
                        Capitalize(request.TipoMov("0")) +
                        " (indicativamente disponibile dal 11/03/2026 dalle ore 11.30)\r\n---\r\n"
                        "\r\n Stato: " +
                        Capitalize(request.TipoMov("4")) + " (non restituito dal 10/03/2026)\r\n");
    EXPECT_EQ(request.VisStatus("B.2.2"), "");
}

} // namespace
} // namespace kora::test
