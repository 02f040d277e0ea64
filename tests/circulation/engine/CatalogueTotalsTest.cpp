// Totals, loan-book rows, generated inventories and loan statistics after
// sequences of movements on the demo catalogue.

#include "LoanTestSupport.h"
#include "circulation/engine/MovementChecks.h"
#include "common/DateTexts.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

namespace kora::test {
namespace {

// Dates are compared as text: Text() passes date fields through the same NormDate, so Day(0)
// equals a field stamped today and Day(15) the due date of a 15-day loan.
std::string Day(double offset) {
    return NormDate(vb::Variant(vb::Date{vb::Today() + offset}));
}

// Fixture that drives the loan service as the desk does and then reads the tables directly.
// Prepare opens a context, CommitRequest or MovOpera changes the database, and Value with its
// wrappers Number, Text and Book reads back what was written.
class CatalogueTotalsTest : public DemoDatabase {
protected:
    // A context of patron 00000001 for the copy inv of the loan-book table.
    std::string Prepare(const std::string& option, const std::string& inv,
                        const std::string& extra = {}) {
        // The service is started on the first call and reused afterwards, so several contexts in
        // one test act on the same database and their totals add up.
        Loans& loans = m_loans ? *m_loans : MainService();
        std::string h = loans.InitLoans();
        loans.ClearLoans(h);
        loans.LoanOption(h, option);
        loans.TestUteCod(h, std::string("00000001"));
        // Item data travels as one tagged string closed by a line break. The extra tags go at the
        // end, such as "BID#CAT0000001#" for a copy with a catalogue record.
        loans.DatiRic(h, "#COD#00000001#NAT#M#TIT#Titolo del prestito#AUT#Bianchi#COLL#A.9#INV#" +
                             inv + "#GIORNI#15#" + extra + "\r\n");
        return h;
    }
    std::int32_t LastUnk() {
        // Takes the highest key as the newest movement. It needs at least one committed movement,
        // because MAX over an empty table is Null.
        return static_cast<std::int32_t>(Value("SELECT MAX(UNK) FROM Q_MOVIM").ToLong());
    }
    // What the movement reading leaves in the context before an operation.
    void Read(const std::string& h, std::int32_t unk) {
        // Called before each MovOpera, even between the delivery and the return of one movement,
        // so that the context holds the row's current update stamp. The 15 days set here give the
        // due date in the delivery message.
        User& user = m_loans->Context(h);
        user.MovLastUpdate =
            Value("SELECT DATELASTUPDATE FROM Q_MOVIM WHERE UNK=" + std::to_string(unk));
        user.Giorni = 15;
    }
    vb::Variant Value(const std::string& sql) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        // No row gives an Empty variant, while a row with an unset field gives Null; Number and
        // Text treat the two alike.
        vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        return v;
    }
    long Number(const std::string& sql) {
        const vb::Variant v = Value(sql);
        // A missing row and a stored zero both read as 0, so the tests count rows with COUNT(*)
        // where the difference matters.
        return v.IsNull() || v.IsEmpty() ? 0 : v.ToLong();
    }
    std::string Text(const std::string& sql) {
        const vb::Variant v = Value(sql);
        if (v.IsNull() || v.IsEmpty()) return {};
        return v.IsDate() ? NormDate(v) : vb::Trim(v.ToString());
    }
    // Reads one column of a copy's loan-book row as text; numbers are therefore compared as "1" or
    // "2", and a missing row gives an empty string.
    std::string Book(const std::string& inv, const std::string& field) {
        return Text("SELECT " + field + " FROM Q_LIBRI WHERE M_NINVENT='" + inv + "'");
    }
};

TEST_F(CatalogueTotalsTest, RequestDeliveryReturnAndSecondLoanKeepEveryTotal) {
    // A loan request, then its delivery and its return at the desk.
    std::string h = Prepare("LOAN1", "INV000001");
    EXPECT_EQ(TokenAt(m_loans->CommitRequest(h, 6), "#", 1), "OK");
    std::int32_t unk = LastUnk();
    EXPECT_EQ(Number("SELECT COUNT(*) FROM COUNTERS"), 0) << "a request counts nothing";
    Read(h, unk);
    // Operation 1 delivers the request and operation 2, further down, returns it. The totals rise
    // at the delivery: patron and copy both go from 0 to 1.
    EXPECT_EQ(TokenAt(m_loans->MovOpera(h, 1, unk), "#", 1), "OK");
    EXPECT_EQ(Number("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'"), 1);
    EXPECT_EQ(Text("SELECT U_LASTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'"), Day(0));
    EXPECT_EQ(Book("INV000001", "TOTPRE"), "1");
    Read(h, unk);
    EXPECT_EQ(TokenAt(m_loans->MovOpera(h, 2, unk), "#", 1), "OK");
    // The return resets the copy's flag to 0 but leaves its total at 1, since the loan was counted
    // when it was delivered.
    EXPECT_EQ(Book("INV000001", "M_FLAG"), "0");
    EXPECT_EQ(Book("INV000001", "TOTPRE"), "1");

    // The copy is back: a direct loan of it counts in the copy's row too.
    h = Prepare("LOAN2", "INV000001");
    // With LOAN2 the movement is delivered in the same step: 6 makes a loan, flag 4, and 5, used
    // below, a reading, flag 3. With LOAN1 the same 6 only leaves a request.
    EXPECT_EQ(TokenAt(m_loans->CommitRequest(h, 6), "#", 1), "OK");
    EXPECT_EQ(Book("INV000001", "M_FLAG"), "4");
    EXPECT_EQ(Book("INV000001", "M_DATA"), Day(0));
    EXPECT_EQ(Book("INV000001", "TOTPRE"), "2");
    EXPECT_EQ(Book("INV000001", "LASTPRE"), Day(0));
    EXPECT_EQ(Book("INV000001", "TOTLET"), "0");
    // The descriptive fields stay without the desk's leave to change them.
    EXPECT_EQ(Book("INV000001", "M_TIT"), "Guida alla biblioteca");
    EXPECT_EQ(Number("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'"), 2);
    const std::string year = std::to_string(vb::Year(vb::Today()));
    // The library has one row per year, so the delivered request and the direct loan add up to 2
    // in a single COUNTERS row.
    EXPECT_EQ(Number("SELECT TOTPRE FROM COUNTERS WHERE CODBIB='INV' AND ANNO=" + year), 2);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM COUNTERS"), 1);

    // Returned and lent again: the copy's total grows, LASTPRE stays today.
    const long books = Number("SELECT COUNT(*) FROM Q_LIBRI");
    unk = LastUnk();
    Read(h, unk);
    EXPECT_EQ(TokenAt(m_loans->MovOpera(h, 2, unk), "#", 1), "OK");
    h = Prepare("LOAN2", "INV000001");
    // UPDATESCHEDA is the desk's leave to overwrite the description. The previous loan carried the
    // same title without it, and the loan book kept "Guida alla biblioteca".
    m_loans->Vars(h, "UPDATESCHEDA", vb::Variant(true));
    EXPECT_EQ(TokenAt(m_loans->CommitRequest(h, 6), "#", 1), "OK");
    EXPECT_EQ(Book("INV000001", "TOTPRE"), "3");
    EXPECT_EQ(Book("INV000001", "LASTPRE"), Day(0));
    EXPECT_EQ(Book("INV000001", "M_TIT"), "Titolo del prestito") << "with the desk's leave";
    EXPECT_EQ(Book("INV000001", "M_AUT"), "Bianchi");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM Q_LIBRI"), books) << "no row added";
    EXPECT_EQ(Number("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'"), 3);
    // The context holds the patron's new total too, and it must agree with the one in the table.
    EXPECT_EQ(m_loans->Vars(h, "UTETOTPRE").ToLong(), 3);
    // A copy outside the catalogue comes back marked as such.
    EXPECT_EQ(Text("SELECT M_CHIAVE FROM Q_MOVIM WHERE UNK=" + std::to_string(LastUnk())),
              "**********");

    // A reading delivered at once counts as a reading.
    h = Prepare("LOAN2", "INV000002");
    EXPECT_EQ(TokenAt(m_loans->CommitRequest(h, 5), "#", 1), "OK");
    EXPECT_EQ(Book("INV000002", "TOTLET"), "1");
    EXPECT_EQ(Book("INV000002", "LASTLET"), Day(0));
    EXPECT_EQ(Book("INV000002", "M_FLAG"), "3");
    // Readings have totals of their own: this one becomes 1 while the three loans stay in
    // U_TOTPRE.
    EXPECT_EQ(Number("SELECT U_TOTLET FROM Q_UTENTI WHERE U_CODICE='00000001'"), 1);
    EXPECT_EQ(Number("SELECT TOTLET FROM COUNTERS WHERE CODBIB='INV'"), 1);

    // The statistics row of the last movement.
    User& user = m_loans->Context(h);
    // Writes one statistics row from the movement this context has just committed, the reading,
    // hence S_FLAG 3.
    user.UpDateLoanStat();
    EXPECT_EQ(Number("SELECT COUNT(*) FROM TBLOANSTAT"), 1);
    EXPECT_EQ(Text("SELECT S_CODICE FROM TBLOANSTAT"), "00000001");
    EXPECT_EQ(Text("SELECT S_FLAG FROM TBLOANSTAT"), "3");
    EXPECT_EQ(Text("SELECT S_DATA FROM TBLOANSTAT"), Day(0));
    // FlagTrans back at 0 means that no transaction of the loan form is left open.
    EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
}

// A copy missing from the loan book gets a row there only if the option is on and the copy belongs
// to the own library; the loan itself succeeds in all three cases.
TEST_F(CatalogueTotalsTest, CopyRowIsMadeOnlyForTheOwnLibraryWhenAsked) {
    struct Case {
        const char* name;
        const char* inv;
        const char* bib;
        bool saveOption;
        bool expectRow;
    } cases[] = {
        {"catalogue record, option off", "INV000050", "INV", false, false},
        {"catalogue record, option on", "INV000051", "INV", true, true},
        {"another library's copy, option on", "INV000052", "ALT", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh database, so the queries without a WHERE clause further
        // down can see only this case's movement.
        TearDown();
        SetUp();
        std::string h = Prepare("LOAN2", c.inv, "BID#CAT0000001#");
        // -1 is True in the Visual Basic convention.
        DbOptions().SaveQLibriOn = c.saveOption ? -1 : 0;
        User& user = m_loans->Context(h);
        user.Proven = "NAVO";
        user.BibItem = c.bib;
        // Confirms that the context counts as a catalogue record before the commit; otherwise the
        // row counts below would test a different rule.
        EXPECT_TRUE(user.InCatalogo());
        const std::string answer = m_loans->CommitRequest(h, 6);
        EXPECT_EQ(TokenAt(answer, "#", 1), "OK") << answer;
        EXPECT_EQ(
            Number(std::string("SELECT COUNT(*) FROM Q_LIBRI WHERE M_NINVENT='") + c.inv + "'"),
            c.expectRow ? 1 : 0);
        // The new row is filled from the request: the COLL tag A.9 ends up in M_SEGNAT, and the
        // loan being saved is already counted.
        if (c.expectRow) {
            EXPECT_EQ(Book(c.inv, "TOTPRE"), "1");
            EXPECT_EQ(Book(c.inv, "M_TIT"), "Titolo del prestito");
            EXPECT_EQ(Book(c.inv, "M_SEGNAT"), "A.9");
        }
        // The catalogue record keeps its key in the movement.
        EXPECT_EQ(Text("SELECT M_CHIAVE FROM Q_MOVIM"), "CAT0000001");
        // The options outlive the loop, so the setting is put back to off before the next case or
        // test.
        DbOptions().SaveQLibriOn = 0;
    }
}

TEST_F(CatalogueTotalsTest, OlderMovementLeavesTheDescriptionAlone) {
    std::string h = Prepare("LOAN1", "INV000002");
    User& user = m_loans->Context(h);
    user.Vars("UPDATESCHEDA", vb::Variant(true));
    // The row was changed after the movement: its description wins.
    {
        // Stamps the loan-book row with the current time, which makes it newer than the movement
        // date passed to SaveQLibri below.
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT * FROM Q_LIBRI WHERE M_NINVENT='INV000002'", dao::dbOpenDynaset);
        rs->Edit();
        rs->SetValue("DATELASTUPDATE", vb::Variant(vb::Date{vb::Now()}));
        rs->Update();
    }
    // SaveQLibri takes the copy's data from the mask of the MOVIM set, so the test fills these
    // fields by hand instead of committing a movement.
    LoanSet("MOVIM").Mask->Item(vb::Variant("M_NINVENT"))->FieldValue = vb::Variant("INV000002");
    LoanSet("MOVIM").Mask->Item(vb::Variant("M_TIT"))->FieldValue = vb::Variant("Vecchio titolo");
    LoanSet("MOVIM").Mask->Item(vb::Variant("M_FLAG"))->FieldValue = vb::Variant("2");
    // The movement is dated one day before the row's stamp. The old title is therefore not written
    // and UPDATESCHEDA is switched off in the context, although it was set above; the flag still
    // changes to 2.
    user.SaveQLibri(false, true, vb::Variant(vb::Date{vb::Now() - 1}));
    EXPECT_FALSE(user.Vars("UPDATESCHEDA").ToBool());
    EXPECT_EQ(Book("INV000002", "M_TIT"), "Storia della citta");
    EXPECT_EQ(Book("INV000002", "M_FLAG"), "2");
    // Flag 2 is a request, so saving it adds nothing to the copy's loans.
    EXPECT_EQ(Book("INV000002", "TOTPRE"), "0");
}

TEST_F(CatalogueTotalsTest, PatronAndLibraryTotalsByCodeAndDate) {
    MainService();
    std::string h = m_loans->InitLoans();
    User& user = m_loans->Context(h);
    // Neither flag 2 nor flag 9 is a delivery, so not even an empty library row is created.
    user.UpDateTotals("INV", "00000002", "2");
    user.UpDateTotals("INV", "00000002", "9");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM COUNTERS"), 0) << "only deliveries count";
    // The date decides both the last-loan day and the year of the library's row, here 2024
    // whatever the current year is.
    m_loans->UpDateTotals(h, "INV", "00000002", "4", vb::Variant("10/03/2024"));
    EXPECT_EQ(Text("SELECT U_LASTPRE FROM Q_UTENTI WHERE U_CODICE='00000002'"), "10/03/2024");
    // An earlier loan counts but leaves the last-loan day where it is.
    user.UpDateTotals("INV", "00000002", "4", vb::Variant("01/02/2024"), vb::Variant(2),
                      vb::Variant(1));
    EXPECT_EQ(Text("SELECT U_LASTPRE FROM Q_UTENTI WHERE U_CODICE='00000002'"), "10/03/2024");
    // The first call adds the default 1 and the second adds 2, which makes 3. The last argument of
    // the second call is the number of reminders, 1.
    EXPECT_EQ(Number("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000002'"), 3);
    EXPECT_EQ(Number("SELECT U_TOTSOLL FROM Q_UTENTI WHERE U_CODICE='00000002'"), 1);
    EXPECT_EQ(user.UteTotPre, 3);
    // The library counts by year; a patron not found is no error.
    user.UpDateTotals("inv", "99999999", "3", vb::Variant("05/01/2025"));
    EXPECT_EQ(Number("SELECT TOTPRE FROM COUNTERS WHERE ANNO=2024 AND CODBIB='INV'"), 3);
    EXPECT_EQ(Number("SELECT TOTLET FROM COUNTERS WHERE ANNO=2025 AND CODBIB='INV'"), 1);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM COUNTERS"), 2);
    EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
}

// The totals are 32-bit Longs with 2147483647 as the highest value. An addition that goes beyond
// it must fail as a whole: the patron's row and the library's row both keep their values,
// whichever of them is full.
TEST_F(CatalogueTotalsTest, TotalsBeyondALongAreAnOverflowThatChangesNothing) {
    const std::string year = std::to_string(vb::Year(vb::Now()));
    struct Case {
        const char* what;
        const char* patron;   // SET clause of patron 00000002
        const char* counters; // TOTLET, TOTPRE of the library's row this year
        const char* tipo;
        vb::Variant count, reminders;
        bool overflow;
    } cases[] = {
        {"a count of 1e20", "U_TOTPRE=0", "0, 0", "4", vb::Variant("1e20"), vb::Variant(0), true},
        {"a negative one", "U_TOTPRE=0", "0, 0", "4", vb::Variant(-1e20), vb::Variant(0), true},
        {"one more than the patron's total holds", "U_TOTPRE=2147483647", "0, 0", "4",
         vb::Variant(1), vb::Variant(0), true},
        {"one more reading", "U_TOTLET=2147483647", "0, 0", "3", vb::Variant(1), vb::Variant(0),
         true},
        {"reminders of 1e20", "U_TOTSOLL=0", "0, 0", "4", vb::Variant(1), vb::Variant("1e20"),
         true},
        {"the library's total full", "U_TOTPRE=0", "0, 2147483647", "4", vb::Variant(1),
         vb::Variant(0), true},
        {"up to the last value", "U_TOTPRE=2147483646", "0, 2147483646", "4", vb::Variant("1"),
         vb::Variant(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // All three totals are zeroed first, because each case sets only the one it is about.
        Exec(std::string("UPDATE Q_UTENTI SET U_TOTLET=0, U_TOTPRE=0, U_TOTSOLL=0 WHERE "
                         "U_CODICE='00000002'"));
        Exec(std::string("UPDATE Q_UTENTI SET ") + c.patron + " WHERE U_CODICE='00000002'");
        // The library's row is made for the current year, since the call below passes an empty
        // date and so counts in this year.
        Exec("INSERT INTO COUNTERS (ANNO, CODBIB, TOTLET, TOTPRE) VALUES (" + year + ", 'INV', " +
             c.counters + ")");
        MainService();
        const std::string patronBefore =
            Text("SELECT U_TOTLET & '/' & U_TOTPRE & '/' & U_TOTSOLL FROM Q_UTENTI WHERE "
                 "U_CODICE='00000002'");
        const std::string libraryBefore =
            Text("SELECT TOTLET & '/' & TOTPRE FROM COUNTERS WHERE CODBIB='INV'");
        std::string h = m_loans->InitLoans();
        // ErrorOf catches the error, so the test can go on to inspect ErrState and the tables.
        ErrorOf([&] {
            m_loans->UpDateTotals(h, "INV", "00000002", c.tipo, vb::Variant(), c.count,
                                  c.reminders);
        });
        EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
        if (c.overflow) {
            // 6 is Visual Basic's overflow error.
            EXPECT_EQ(ErrState().SavedNumber, 6) << ErrState().Description;
            // The source lists the method twice because the error passes through two levels, the
            // service's UpDateTotals and the one of the context's User.
            EXPECT_TRUE(ErrState().Source.ends_with("UpDateTotals;UpDateTotals"))
                << ErrState().Source;
            // With the library's total full, the patron's could still grow from 0 to 1; finding it
            // unchanged shows that the two updates stand or fall together.
            EXPECT_EQ(Text("SELECT U_TOTLET & '/' & U_TOTPRE & '/' & U_TOTSOLL FROM Q_UTENTI "
                           "WHERE U_CODICE='00000002'"),
                      patronBefore);
            EXPECT_EQ(Text("SELECT TOTLET & '/' & TOTPRE FROM COUNTERS WHERE CODBIB='INV'"),
                      libraryBefore);
        } else {
            EXPECT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
            // 2147483646 plus 1 is exactly the limit, so the largest value itself is still
            // accepted, for patron and library alike.
            EXPECT_EQ(Number("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000002'"),
                      2147483647);
            EXPECT_EQ(Number("SELECT TOTPRE FROM COUNTERS WHERE CODBIB='INV'"), 2147483647);
        }
    }
}

// With NEWINV set and no inventory in the request, the commit generates the number, stores it in
// the movement marked "S" and records it in NEWINVS; the next commit continues from there.
TEST_F(CatalogueTotalsTest, NewInventoryNumbersAreGeneratedInTurn) {
    std::string h = Prepare("LOAN2", "");
    m_loans->Vars(h, "NEWINV", vb::Variant(1));
    std::string answer = m_loans->CommitRequest(h, 6);
    EXPECT_EQ(TokenAt(answer, "#", 1), "OK") << answer;
    const std::string first = GetParam(answer, "INV");
    EXPECT_EQ(first, "INV900001");
    EXPECT_NE(GetParam(answer, "MSG").find("Inventario generato: INV900001"), std::string::npos)
        << answer;
    EXPECT_EQ(Text("SELECT M_NINVENT FROM Q_MOVIM"), first);
    EXPECT_EQ(Text("SELECT M_NEWINV FROM Q_MOVIM"), "S");
    EXPECT_EQ(Text("SELECT INVENTARIO FROM NEWINVS"), first);

    h = Prepare("LOAN2", "");
    m_loans->Vars(h, "NEWINV", vb::Variant(1));
    answer = m_loans->CommitRequest(h, 6);
    EXPECT_EQ(GetParam(answer, "INV"), "INV900002");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM NEWINVS"), 2);

    // A copy that has a number gets no second one, and nothing is written.
    h = Prepare("LOAN2", "INV000002");
    m_loans->Vars(h, "NEWINV", vb::Variant(1));
    // The refusal must come before anything is kept: both counts below stay at 2, the numbers and
    // movements of the two loans above.
    const std::string error = ErrorOf([&] { m_loans->CommitRequest(h, 6); });
    EXPECT_NE(error.find("ERRORE NEWINV"), std::string::npos) << error;
    EXPECT_EQ(Number("SELECT COUNT(*) FROM NEWINVS"), 2);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM Q_MOVIM"), 2);
    EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
}

TEST_F(CatalogueTotalsTest, DeliveryGeneratesTheInventoryOfACopyWithoutOne) {
    // The movement checks are replaced by a plain OK, so the outcome of the delivery depends only
    // on the inventory rule.
    ScopedHook checks(MovementCheckHook(), [](User&, const std::string&, std::int32_t,
                                              std::int16_t) { return std::string("OK#MSG##"); });
    struct Case {
        const char* name;
        const char* inv; // of the request
        std::string action, inventory, newInv;
        long generated;
    } cases[] = {
        {"no inventory: one generated", "", "OK", "INV900001", "S", 1},
        {"an inventory already: refused, nothing written", "INV000002", "", "INV000002", "N", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string h = Prepare("LOAN1", c.inv);
        // An assertion that ends the test, because LastUnk and the delivery below need the
        // request's row.
        ASSERT_EQ(TokenAt(m_loans->CommitRequest(h, 6), "#", 1), "OK");
        const std::int32_t unk = LastUnk();
        Read(h, unk);
        // Set only now, after the request was committed, so that the number is generated by the
        // delivery and not by the request.
        m_loans->Vars(h, "NEWINV", vb::Variant(1));
        std::string answer;
        // If MovOpera throws, answer stays empty; that is why the refused case expects an empty
        // action.
        const std::string error = ErrorOf([&] { answer = m_loans->MovOpera(h, 1, unk); });
        EXPECT_EQ(TokenAt(answer, "#", 1), c.action);
        const std::string where = " FROM Q_MOVIM WHERE UNK=" + std::to_string(unk);
        EXPECT_EQ(Text("SELECT M_NINVENT" + where), c.inventory);
        EXPECT_EQ(Text("SELECT M_NEWINV" + where), c.newInv);
        EXPECT_EQ(Number("SELECT COUNT(*) FROM NEWINVS"), c.generated);
        if (c.generated) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(GetParam(answer, "INV"), c.inventory);
            // The delivery message gains a third line with the generated number, after the
            // confirmation and the due date 15 days ahead.
            EXPECT_EQ(GetParam(answer, "MSG"), "Consegna registrata\r\nRestituire entro il " +
                                                   Day(15) +
                                                   "\r\nInventario generato: " + c.inventory);
            EXPECT_EQ(Text("SELECT M_FLAG" + where), "4");
        } else {
            EXPECT_NE(vb::UCase(error).find("ERRORE NEWINV"), std::string::npos) << error;
            // The refused delivery leaves the movement a request, flag 2, and the library's totals
            // untouched.
            EXPECT_EQ(Text("SELECT M_FLAG" + where), "2");
            EXPECT_EQ(Number("SELECT COUNT(*) FROM COUNTERS"), 0);
        }
        EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
    }
}

} // namespace
} // namespace kora::test
