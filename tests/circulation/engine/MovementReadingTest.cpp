/*
 * Checks how ReadMovim turns a stored movement into a verdict, a status text and the patron's
 * context, and how TestStorico decides whether a movement is over and belongs to history. Rows are
 * added with day offsets from a fixed current date, 11/03/2026 at 10.30, so the expected dates can
 * be written out. Patron supplies the current user, whose context each ReadMovim call overwrites.
 * The history tests set the loan parameters first and then pass one open row at a time.
 */
#include "circulation/engine/MovementReading.h"
#include "CheckTestSupport.h"
#include "circulation/engine/MovementHistory.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "platform/vb/Strings.h"

namespace kora::test {
namespace {

class MovementReadingTest : public MovementFixture {};

TEST_F(MovementReadingTest, StatusTextsAndActions) {
    // Delivered 1 March (10 days ago) with 30 days: due 31/03/2026.
    Add({.unk = 1, .cod = "00000001", .flag = "4", .data = -10});
    // Delivered on 30 January, so the 30 days ended on 1 March, and the text changes from the date
    // to return by to the date since when the loan is overdue.
    Add({.unk = 2, .cod = "00000001", .flag = "4", .data = -40});
    Add({.unk = 3, .cod = "00000001", .flag = "4", .data = -40, .solle = "2"});
    // With G alone the two reminders belong to the time before a renewal and are not mentioned;
    // the H in the next row makes them count again.
    Add({.unk = 4, .cod = "00000001", .flag = "4", .data = -40, .solle = "2", .flags = "G"});
    Add({.unk = 5, .cod = "00000001", .flag = "4", .data = -40, .solle = "2", .flags = "GH"});
    Add({.unk = 6, .cod = "00000001", .flag = "8", .solle = "A"});
    // Only A in M_SOLLE adds the note that the patron was notified; D leaves the plain reservation
    // text.
    Add({.unk = 7, .cod = "00000001", .flag = "8", .solle = "D"});
    Add({.unk = 8, .cod = "00000001", .flag = "0"});
    Add({.unk = 9, .cod = "00000001", .flag = "9"});
    // A request without an inventory number asks for one when its flags hold N; with A, as in the
    // next row, it is accepted as it stands.
    Add({.unk = 10, .cod = "00000001", .flag = "2", .inv = "", .flags = "N"});
    Add({.unk = 11, .cod = "00000001", .flag = "2", .inv = "", .flags = "A"});
    // A stored due date takes precedence over delivery date plus days: T5 is five days from today,
    // 16/03/2026, although 30 days from the delivery have passed.
    Add({.unk = 12, .cod = "00000001", .flag = "4", .data = -40, .datares = "T5"});
    User& user = Patron("00000001");
    // The kind names come from the user's own TipoMov, so the test checks how the texts are built
    // and not their wording.
    const std::string loan = Capitalize(user.TipoMov("4"));
    const std::string reservation = Capitalize(user.TipoMov("8"));
    struct Case {
        int unk;
        std::string action, msg;
    } cases[] = {
        {1, "OK", loan + ": restituire il 31/03/2026"},
        {2, "OK", loan + ": non restituito dal 01/03/2026"},
        {3, "OK", loan + ": non restituito dal 01/03/2026 (utente sollecitato)"},
        {4, "OK", loan + ": non restituito dal 01/03/2026"},
        {5, "OK", loan + ": non restituito dal 01/03/2026 (utente sollecitato)"},
        {6, "OK", reservation + " (utente avvisato)"},
        {7, "OK", reservation},
        {8, "STOP", vb::UCase(Capitalize(user.TipoMov("0")))},
        {9, "STOP", vb::UCase(Capitalize(user.TipoMov("9")))},
        {10, "ASKINV", vb::UCase(Capitalize(user.TipoMov("2")))},
        {11, "OK", Capitalize(user.TipoMov("2"))},
        {12, "OK", loan + ": restituire il 16/03/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unk);
        const std::string answer = user.ReadMovim(c.unk);
        // TESTUTE stays 0 because every row belongs to the patron already loaded. Closed
        // movements, flags 0 and 9, answer STOP with only the kind in capitals.
        EXPECT_EQ(answer, c.action + "#MSG#" + c.msg + "#TESTUTE#0");
        EXPECT_EQ(user.MovUnk, c.unk);
    }
    // These values are what the last call left, so row 12 must remain the last case in the table.
    EXPECT_EQ(user.DataRes, "16/03/2026");
    EXPECT_EQ(user.Tit, "Titolo");
    EXPECT_EQ(user.Coll(), "A.1.1");
    EXPECT_EQ(user.Period(), "A");
    EXPECT_EQ(LabelTexts()[0], "Autore");
    EXPECT_EQ(LabelTexts()[2], "A.1.1");
}

TEST_F(MovementReadingTest, AnotherPatronsMovementChangesThePatron) {
    Add({.unk = 1, .cod = "00000002", .flag = "4"});
    User& user = Patron("00000001");
    // Reading another patron's movement switches the context to that patron and reports it with
    // -1, the numeric form of True in VB. The second read finds the patron already in place and
    // answers 0.
    EXPECT_EQ(GetParam(user.ReadMovim(1), "TESTUTE"), "-1");
    EXPECT_EQ(user.Cod, "00000002");
    EXPECT_EQ(GetParam(user.ReadMovim(1), "TESTUTE"), "0");
}

TEST_F(MovementReadingTest, MissingRowsAndBadIdsAreErrors) {
    User& user = Patron("00000001");
    EXPECT_NE(ErrorOf([&] { user.ReadMovim(0); }).find("ERRORE NEI PARAMETRI: UNK=0"),
              std::string::npos);
    // Clears the state left by the first error, so the source checked below comes from the second
    // one alone.
    ErrClear(true);
    EXPECT_NE(ErrorOf([&] { user.ReadMovim(99); }).find("RECORD NON TROVATO"), std::string::npos);
    EXPECT_NE(ErrState().Source.find("ReadMovim"), std::string::npos) << ErrState().Source;
}

TEST_F(MovementReadingTest, HistoryVerdicts) {
    // Pairs a movement with the expected verdict, where true means it is over and may go to
    // history.
    struct Case {
        Row row;
        bool over;
    } cases[] = {
        {{.unk = 1, .cod = "X", .flag = "2", .data = -1}, true},
        {{.unk = 2, .cod = "X", .flag = "2", .data = 0}, false},
        // A reservation of last month without notice stays; one notified
        // P_GGLEVPR days ago (level A, the parameter empty) is over.
        {{.unk = 3, .cod = "X", .flag = "8", .data = -30}, false},
        {{.unk = 4,
          .cod = "X",
          .flag = "8",
          .data = -30,
          .solle = "A",
          .extra = ", M_DATASOLL",
          .extraValues = ", 0"},
         true},
        {{.unk = 5, .cod = "X", .flag = "4", .data = -400}, false},
        {{.unk = 6, .cod = "X", .flag = "9"}, true},
        // Returned with no time recorded: over at once.
        {{.unk = 7, .cod = "X", .flag = "0"}, true},
        // Returned yesterday at 10.00 with ORERIDISP 24: over from 10.00 today (now 10.30).
        {{.unk = 8,
          .cod = "X",
          .flag = "0",
          .data = -1,
          .extra = ", M_ORA",
          .extraValues = ", 0.4166666666666667"},
         true},
        // Returned yesterday at 11.00: free again only at 11.00.
        {{.unk = 9,
          .cod = "X",
          .flag = "0",
          .data = -1,
          .extra = ", M_ORA",
          .extraValues = ", 0.4583333333333333"},
         false},
    };
    for (const Case& c : cases)
        Add(c.row);
    // The notice date of row 4 is five days ago.
    Exec("UPDATE Q_MOVIM SET M_DATASOLL = " + DayValue(-5) + " WHERE UNK = 4");
    Patron("00000001");
    // Left empty so that TestStorico has to fall back to level A; the check after the loop shows
    // that it also stores this default.
    LoanParms().P_FLLEVPR.clear();
    // Row 4 was notified five days ago, which just reaches this limit and makes it over.
    LoanParms().P_GGLEVPR = 5;
    // Counted in hours from the return date plus M_ORA, a fraction of a day: 0.41667 is 10.00 and
    // 0.45833 is 11.00, so only the first has completed 24 hours at 10.30.
    LoanParms().ORERIDISP = 24;
    LoanParms().P_GGLEVRES = 0;
    LoanParms().TIPO_PREN = true;
    dao::DatabasePtr db = m_db->WorkDb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.unk);
        dao::RecordsetPtr rs = db->OpenRecordset(
            "SELECT * FROM Q_MOVIM WHERE UNK = " + std::to_string(c.row.unk), dao::dbOpenSnapshot);
        EXPECT_EQ(TestStorico(*rs), c.over);
        rs->Close();
    }
    EXPECT_EQ(LoanParms().P_FLLEVPR, "A");
    // Notified six days ago with P_GGLEVPR 7: still waiting.
    LoanParms().P_GGLEVPR = 7;
    dao::RecordsetPtr rs =
        db->OpenRecordset("SELECT * FROM Q_MOVIM WHERE UNK = 4", dao::dbOpenSnapshot);
    EXPECT_FALSE(TestStorico(*rs));
    rs->Close();
}

TEST_F(MovementReadingTest, AHistoryRowThatCannotBeReadIsAnError) {
    Add({.unk = 1, .cod = "X", .flag = "2"});
    // Written directly because Row takes the date as a day offset and cannot hold text that is not
    // a date.
    Exec("UPDATE Q_MOVIM SET M_DATA = 'non una data' WHERE UNK = 1");
    Patron("00000001");
    dao::RecordsetPtr rs =
        m_db->WorkDb()->OpenRecordset("SELECT * FROM Q_MOVIM WHERE UNK = 1", dao::dbOpenSnapshot);
    // A date that cannot be read must raise an error, since either verdict would settle the
    // movement's fate on a guess.
    EXPECT_THROW(TestStorico(*rs), vb::Error);
    EXPECT_NE(ErrState().Source.find("TestStorico"), std::string::npos);
    rs->Close();
}

} // namespace
} // namespace kora::test
