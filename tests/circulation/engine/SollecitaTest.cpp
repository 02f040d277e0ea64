/*
 * Tests Sollecita, which reminds patrons of overdue loans by letter, by registration in Q_MOVIM,
 * or both. Its fourth argument selects the mode: 6 prints and registers a list, 7 prints it, 8
 * registers it, 12 shows one loan in a window and 13 acts on the key chosen for that loan.
 * Loans3() supplies the same four loans to each test and Templates() the letter models. Hooks take
 * the place of the letter output, the window and the printer, so the tests can compare what was
 * sent with what the tables hold afterwards.
 */
#include "LoanTestSupport.h"
#include "circulation/engine/ReminderLetter.h"
#include "common/DateTexts.h"
#include "common/TaggedStrings.h"
#include "common/WorkProgress.h"
#include "data/definition/SupportRoutines.h"
#include "platform/com/Com.h"
#include "platform/vb/Clock.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "support/ScopedEnv.h"

#include <utility>
#include <vector>

namespace kora::test {
namespace {

// A printer that counts its lines as CR LF lines and holds five a page.
class PagePrinter : public ReminderPrinter {
public:
    // False stands for a printer that is not there, which Sollecita reports as STAMPANTE NON
    // CONFIGURATA.
    bool Select() override { return installed; }
    void UseRoleFont() override { ++fontsSet; }
    void RestoreFont() override { ++fontsRestored; }
    // One more than the number of CR LF pairs, so an empty text counts as one line and a lone LF
    // adds none. Stepping by 2 moves the search past the pair just found.
    int CountLines(const std::string& text) override {
        int lines = 1;
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
            ++lines;
        return lines;
    }
    int LinesPerPage() override { return 5; }
    void Print(const std::string& text) override {
        // Counts from 1 over the entries now in printed, so clearing that vector restarts the
        // count. The error is raised before the text is stored: with failAt 3, printed stays at
        // two entries. Zero turns the failure off.
        if (failAt > 0 && static_cast<int>(printed.size()) + 1 == failAt)
            vb::Raise(482, {}, "Errore della stampante");
        printed.push_back(text);
        // Adds one for each Print call, whatever the number of lines in its text.
        pages.back() += 1;
    }
    void NewPage() override { pages.push_back(0); }
    void EndDoc() override { ++ended; }

    bool installed = true;
    int failAt = 0;
    std::vector<std::string> printed;
    // Starts with one page, and must never be left empty, because Print adds to the last element
    // before any NewPage.
    std::vector<int> pages{0};
    int fontsSet = 0, fontsRestored = 0, ended = 0;
};

class SollecitaTest : public DemoDatabase {
protected:
    // The loan must exist: the first row is read without a test for an empty result.
    std::int32_t UnkOf(const std::string& inv) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT UNK FROM Q_MOVIM WHERE M_NINVENT='" + inv + "'", dao::dbOpenSnapshot);
        const auto unk = static_cast<std::int32_t>(rs->Fields(0)->Value().ToLong());
        rs->Close();
        return unk;
    }
    // Overdue loans: (inventory, patron, reminders sent, flags letters).
    void Loans3() {
        // Patron 00000001 has the first and the third loan, at different reminder counts, with N
        // standing for none sent. 00000009 is not in the archive of patrons.
        const char* rows[][4] = {{"INV000001", "00000001", "N", "N"},
                                 {"INV000002", "00000002", "N", "N"},
                                 {"INV000003", "00000001", "1", "N"},
                                 {"INV000004", "00000009", "N", "N"}};
        // Dates are written as day numbers: 46000 is 09/12/2025 for the loan and 46015 is
        // 24/12/2025 for the return, so all four loans are overdue.
        for (auto& r : rows)
            Exec(
                std::string("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_NINVENT, M_TIT, M_AUT, "
                            "M_DATA, M_DATACON, M_DATARES, M_SOLLE, M_FLAGS, M_NATURA) VALUES ('") +
                r[1] + "', '4', '" + r[0] + "', 'Titolo " + r[0] + "', 'Autore', 46000, 46000, " +
                "46015, '" + r[2] + "', '" + r[3] + "', 'M')");
    }
    // Ordering by inventory puts the loan of patron 00000002 between the two of 00000001, so
    // letters per patron cannot come from merging adjacent rows. The returned string names the
    // list for Sollecita, LoadRows and SelectItem.
    std::string OpenList() {
        return m_db->OpenRecordset(
            LoanFormId(), "SELECT UNK, M_CODICE FROM Q_MOVIM ORDER BY M_NINVENT", -4, "", true);
    }
    std::string Field(const std::string& inv, const std::string& field) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT " + field + " FROM Q_MOVIM WHERE M_NINVENT='" + inv + "'", dao::dbOpenSnapshot);
        const vb::Variant v = rs->Fields(0)->Value();
        rs->Close();
        // Null becomes an empty string and a date becomes its normal text, so the tests can
        // compare each column as a string.
        return v.IsNull() ? std::string() : v.IsDate() ? NormDate(v) : vb::Trim(v.ToString());
    }
    void Templates() {
        // The stream is a temporary that ends with the statement, which closes the file before
        // Sollecita reads it. $NOME$ stands twice because just the first occurrence is filled in,
        // and the bars make empty fields visible: Via Roma 1||Torino shows a patron without $CAP$.
        std::ofstream(File("S1.STP"))
            << "LIVELLO 1 $DATA$ $NOME$ $NOME$|$INDI$|$CAP$|$CITTA$|$OPERA$";
        std::ofstream(File("S2.STP")) << "LIVELLO 2 $NOME$|$OPERA$";
        // These paths are set after InitLoans in the tests, which makes them the last values
        // written to the parameters. Models are given for levels 1 and 2 alone.
        LoanParms().FSOLLE1STP = File("S1.STP");
        LoanParms().FSOLLE2STP = File("S2.STP");
    }
};

TEST_F(SollecitaTest, OneLetterPerPatronAndLevelAndTheRemindersRegistered) {
    Loans3();
    std::vector<std::pair<int, std::string>> letters;
    ScopedHook printer(ReminderLetterHook(), [&](const std::string& text, int level) {
        letters.push_back({level, text});
    });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    Templates();
    const std::string answer = loans.Sollecita(h, 0, OpenList(), 6);
    EXPECT_EQ(TokenAt(answer, "#", 1), "OK");
    // Patron 1 appears twice, apart, in the list: still one letter per level.
    ASSERT_EQ(letters.size(), 4u);
    EXPECT_EQ(letters[0].first, 1);
    EXPECT_EQ(letters[0].second.find("LIVELLO 1 " + TodayText() +
                                     " Maria Rossi $NOME$|Via Roma 1||Torino|"),
              0u)
        << letters[0].second;
    EXPECT_NE(letters[0].second.find("Titolo INV000001"), std::string::npos);
    EXPECT_EQ(letters[0].second.find("Titolo INV000003"), std::string::npos);
    EXPECT_EQ(letters[1].first, 2);
    EXPECT_NE(letters[1].second.find("Titolo INV000003"), std::string::npos);
    EXPECT_NE(letters[1].second.find("SOLLECITATO UNA VOLTA IL"), std::string::npos);
    EXPECT_NE(letters[2].second.find("Titolo INV000002"), std::string::npos);
    // A patron not in the archive: the code stands for the name.
    EXPECT_EQ(letters[3].second.find("LIVELLO 1 " + TodayText() + " 00000009 $NOME$|||"), 0u);

    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "1");
    EXPECT_EQ(Field("INV000001", "M_DATASOLL"), TodayText());
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "2");
    dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
        "SELECT U_TOTSOLL FROM Q_UTENTI WHERE U_CODICE='00000001'", dao::dbOpenSnapshot);
    // Two loans of this patron were reminded in the run, and the patron's total still ends at 1.
    EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 1);
    rs->Close();
}

TEST_F(SollecitaTest, RegisterOnlyPrintsNothingAndPrintOnlyRegistersNothing) {
    Loans3();
    int printed = 0;
    ScopedHook printer(ReminderLetterHook(), [&](const std::string&, int) { ++printed; });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    Templates();
    // Mode 7 leaves the counts as they were, so the run in mode 8 starts from the same N and 1 and
    // brings them to 1 and 2.
    loans.Sollecita(h, 0, OpenList(), 7);
    EXPECT_EQ(printed, 4);
    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "N");
    loans.Sollecita(h, 0, OpenList(), 8);
    EXPECT_EQ(printed, 4);
    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "1");
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "2");
}

TEST_F(SollecitaTest, RenewedLoanIsRemindedAtTheFirstLevelAgain) {
    Loans3();
    // The G makes the level start over while the count goes on. From NG and 1, the first reminder
    // is reported as Primo and leaves NH and 2; the next is reported as Secondo and leaves N and
    // 3.
    Exec("UPDATE Q_MOVIM SET M_FLAGS='NG' WHERE M_NINVENT='INV000003'");
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
        "SELECT UNK FROM Q_MOVIM WHERE M_NINVENT='INV000003'", dao::dbOpenSnapshot);
    const auto unk = static_cast<std::int32_t>(rs->Fields(0)->Value().ToLong());
    rs->Close();
    Templates();
    EXPECT_EQ(loans.Sollecita(h, unk, "", 13, vb::Variant(113)),
              "OK#MSG#Primo sollecito effettuato#");
    EXPECT_EQ(Field("INV000003", "M_FLAGS"), "NH");
    EXPECT_EQ(loans.Sollecita(h, unk, "", 13, vb::Variant(113)),
              "OK#MSG#Secondo sollecito effettuato#");
    EXPECT_EQ(Field("INV000003", "M_FLAGS"), "N");
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "3");
    // Key 27 refuses the reminder, 113 registers it without a letter, and 117 does both.
    EXPECT_EQ(TokenAt(loans.Sollecita(h, unk, "", 13, vb::Variant(27)), "#", 1), "STOP");
    // Without a printer the letter fails and nothing is registered.
    const std::string error = ErrorOf([&] { loans.Sollecita(h, unk, "", 13, vb::Variant(117)); });
    EXPECT_NE(vb::UCase(error).find("STAMPANTE NON CONFIGURATA"), std::string::npos) << error;
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "3");
}

TEST_F(SollecitaTest, OnlyTheSelectedRowsAreReminded) {
    Loans3();
    std::vector<std::string> letters;
    ScopedHook printer(ReminderLetterHook(),
                       [&](const std::string& text, int) { letters.push_back(text); });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    Templates();
    const std::string list = OpenList();
    std::string page;
    std::int16_t rows = 10, action = 2;
    ASSERT_FALSE(m_db->LoadRows(list, page, rows, action));
    // The fourth row, then the first (INV000004 and INV000001).
    ASSERT_TRUE(m_db->SelectItem(list, 3));
    ASSERT_TRUE(m_db->SelectItem(list, 0));
    EXPECT_EQ(loans.Sollecita(h, 0, list, 6), "OK#MSG#Primo sollecito effettuato#");
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_NE(letters[0].find("Titolo INV000001"), std::string::npos);
    EXPECT_EQ(letters[0].find("Titolo INV000003"), std::string::npos);
    EXPECT_NE(letters[1].find("Titolo INV000004"), std::string::npos);
    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "1");
    EXPECT_EQ(Field("INV000004", "M_SOLLE"), "1");
    EXPECT_EQ(Field("INV000002", "M_SOLLE"), "N");
    // Its patron does get a letter in this run, but this loan was not selected, so it is neither
    // named there nor counted.
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "1");
}

TEST_F(SollecitaTest, StoppingFromTheProgressWindowDropsTheOpenPatron) {
    // Declared before the environment variable that points to it, so the variable is restored
    // before the directory goes.
    ScratchDir windir;
    ScopedEnv env("KORA62_WINDIR", windir.str());
    const std::string object = std::string(KORA_BINARY_DIR) + "/lib/libkora_com_testobject.so";
    // Stops here if the test object has not been built, instead of failing later inside the COM
    // calls.
    ASSERT_TRUE(std::filesystem::exists(object));
    com::RegisterProgId(WorkProgId, object);
    Loans3();
    int printed = 0;
    ScopedHook printer(ReminderLetterHook(), [&](const std::string&, int) { ++printed; });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    Templates();
    // The window has to be opened first: StopAfter is set on the object that WorkObject() returns.
    WorkShow(std::string("Solleciti"));
    // The stop is asked at the third row: the first patron's two rows are
    // done, the second patron's row is not.
    com::invoke(WorkObject(), "StopAfter", com::PropertyLet, {vb::Variant(3)});
    // Rows are handled patron by patron, so the third is INV000002. The two letters of 00000001
    // are printed and registered, the open patron is dropped, and the row of 00000009 is not
    // reached.
    const std::string answer = loans.Sollecita(h, 0, OpenList(), 6);
    EXPECT_EQ(answer, "STOP#MSG#Secondo sollecito effettuato#");
    EXPECT_FALSE(WorkActive());
    EXPECT_EQ(printed, 2);
    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "1");
    EXPECT_EQ(Field("INV000003", "M_SOLLE"), "2");
    EXPECT_EQ(Field("INV000002", "M_SOLLE"), "N");
    EXPECT_EQ(Field("INV000004", "M_SOLLE"), "N");
    EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
}

TEST_F(SollecitaTest, TheWindowShowsTheMovementAndIsClosedByTheKey) {
    Loans3();
    std::vector<std::pair<int, std::string>> shown;
    ScopedHook window(ReminderWindowHook(), [&](int show, const vb::Variant& owner) {
        shown.push_back({show, owner.IsEmpty() ? std::string() : owner.ToString()});
        // Returning 0 means that no key was chosen, so mode 12 answers with an empty string and
        // the loan waits for the call in mode 13.
        return 0;
    });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    const std::int32_t unk = UnkOf("INV000003");
    EXPECT_EQ(loans.Sollecita(h, unk, "", 12, vb::Variant()), "");
    EXPECT_EQ(GetInfoLine(1), "La seguente opera risulta non restituita:");
    EXPECT_EQ(GetInfoLine(6), "Inventario: INV000003");
    EXPECT_EQ(GetInfoLine(8), "") << "no material table in the circulation tables";
    EXPECT_EQ(GetInfoLine(13), "Nominativo: Maria Rossi");
    // The text ends after IL because Loans3() sets a reminder count of 1 but no reminder date.
    EXPECT_EQ(GetInfoLine(19), "SOLLECITATO UNA VOLTA IL ");
    EXPECT_EQ(loans.Sollecita(h, unk, "", 12, vb::Variant(std::string("Elenco"))), "");
    EXPECT_EQ(loans.Sollecita(h, unk, "", 13, vb::Variant(113)),
              "OK#MSG#Secondo sollecito effettuato#");
    // Each call in mode 12 shows the window with its owner, and the key in mode 13 hides it with
    // show 0.
    const std::vector<std::pair<int, std::string>> expected = {{1, ""}, {1, "Elenco"}, {0, ""}};
    EXPECT_EQ(shown, expected);
    // Mode 12 works on a single loan, so a zero UNK raises an error.
    EXPECT_THROW(loans.Sollecita(h, 0, "", 12, vb::Variant()), vb::Error);
}

TEST_F(SollecitaTest, KeyChosenInTheModalWindowIsActedOnAtOnce) {
    struct Case {
        const char* name;
        int key;    // chosen in the window
        bool owned; // shown without waiting
        std::string answer, solle;
        std::size_t letters;
    } cases[] = {
        {"reminded", 113, false, "OK#MSG#Secondo sollecito effettuato#", "2", 0},
        {"letter only", 116, false, "DOAGAIN#MSG##", "1", 1},
        {"letter and reminded", 117, false, "OK#MSG#Secondo sollecito effettuato#", "2", 1},
        {"not reminded", 27, false, "STOP#MSG##", "1", 0},
        {"closed without a key", 0, false, "", "1", 0},
        {"owned window: the owner brings the key back", 113, true, "", "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Loans3();
        // A key is returned when the window is shown and 0 when it is hidden, so hiding it cannot
        // count as a second choice.
        ScopedHook window(ReminderWindowHook(),
                          [&](int show, const vb::Variant&) { return show ? c.key : 0; });
        std::size_t letters = 0;
        ScopedHook printer(ReminderLetterHook(), [&](const std::string&, int) { ++letters; });
        Loans& loans = MainService();
        std::string h = loans.InitLoans();
        Templates();
        // With an owner the key returned by the window is not acted on: 113 gives an empty answer
        // and the count stays at 1. Without one the same key registers the reminder at once.
        const vb::Variant owner = c.owned ? vb::Variant(std::string("Elenco")) : vb::Variant();
        EXPECT_EQ(loans.Sollecita(h, UnkOf("INV000003"), "", 12, owner), c.answer);
        EXPECT_EQ(Field("INV000003", "M_SOLLE"), c.solle);
        EXPECT_EQ(letters, c.letters);
        EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
    }
}

TEST_F(SollecitaTest, LettersArePagedOnTheTextPrinter) {
    Loans3();
    PagePrinter printer;
    // The hook hands out a pointer to the local printer, which is declared first and so outlives
    // the hook.
    ScopedHook printers(ReminderPrinterHook(), [&]() -> ReminderPrinter* { return &printer; });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    // Written in binary so that CR LF reaches the file unchanged, since CountLines looks for that
    // pair. Name, twelve lines of the loan and the closing word make 14.
    std::ofstream(File("S1.STP"), std::ios::binary) << "$NOME$\r\n$OPERA$\r\nFine";
    LoanParms().FSOLLE1STP = File("S1.STP");
    const std::int32_t unk = UnkOf("INV000001");
    // The single block takes twelve lines, the letter fourteen: three pages.
    EXPECT_EQ(TokenAt(loans.Sollecita(h, unk, "", 13, vb::Variant(116)), "#", 1), "DOAGAIN");
    ASSERT_EQ(printer.printed.size(), 14u);
    EXPECT_EQ(printer.printed[0], "Maria Rossi");
    EXPECT_EQ(printer.printed.back(), "Fine");
    EXPECT_EQ(printer.pages, (std::vector<int>{5, 5, 4}));
    EXPECT_EQ(printer.ended, 1);
    EXPECT_EQ(printer.fontsSet, 1);
    EXPECT_EQ(printer.fontsRestored, 1);

    // One that fits a page goes in one piece.
    std::ofstream(File("S1.STP"), std::ios::binary) << "$NOME$ $CITTA$";
    printer.printed.clear();
    // Back to one empty page, not to an empty vector, because Print adds to the last element.
    printer.pages = {0};
    loans.Sollecita(h, unk, "", 13, vb::Variant(116));
    EXPECT_EQ(printer.printed, (std::vector<std::string>{"Maria Rossi Torino"}));

    // A printer failing halfway: the document ends, the font comes back,
    // and the reminder is not registered.
    std::ofstream(File("S1.STP"), std::ios::binary) << "$NOME$\r\n$OPERA$";
    // The previous letter is still in printed as one entry, so the first line of this one becomes
    // the second entry and its next line fails.
    printer.failAt = 3;
    const std::string error = ErrorOf([&] { loans.Sollecita(h, unk, "", 13, vb::Variant(117)); });
    EXPECT_NE(error.find("Errore della stampante"), std::string::npos) << error;
    // The counters are not reset between letters: three letters, the failed one included, give
    // three ended documents and three restored fonts.
    EXPECT_EQ(printer.ended, 3);
    EXPECT_EQ(printer.fontsRestored, 3);
    EXPECT_EQ(Field("INV000001", "M_SOLLE"), "N");

    // The role's printer not installed.
    printer.installed = false;
    const std::string missing = ErrorOf([&] { loans.Sollecita(h, unk, "", 13, vb::Variant(116)); });
    EXPECT_NE(vb::UCase(missing).find("STAMPANTE NON CONFIGURATA"), std::string::npos) << missing;
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

TEST_F(SollecitaTest, TheLettersDateIsTheCanonicalDateText) {
    vb::ManualClock clock(46086.4); // 5 March 2026
    // Installed before InitLoans, so the whole run sees the same day. The fraction .4 is 09:36,
    // and the expected text shows no trace of the time.
    vb::ScopedClock scoped(clock);
    Loans3();
    std::vector<std::string> letters;
    ScopedHook printer(ReminderLetterHook(),
                       [&](const std::string& text, int) { letters.push_back(text); });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    Templates();
    loans.Sollecita(h, 0, OpenList(), 6);
    ASSERT_FALSE(letters.empty());
    // A search that starts at position 0 going backwards can match just the beginning, so this
    // checks how the letter starts: day and month with two digits, the year with four.
    EXPECT_EQ(letters[0].rfind("LIVELLO 1 05/03/2026 ", 0), 0u) << letters[0];
}

} // namespace
} // namespace kora::test
