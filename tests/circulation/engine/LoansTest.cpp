/*
 * Drives the loan engine through its Loans object, on a private copy of the demo database for each
 * test. The usual path is MainService or OutsideService, then InitLoans for a context handle, then
 * calls that take this handle and work on the User behind it. Parameters, card types, rooms,
 * record sets and the saved error are reached through free functions, so they are shared by the
 * contexts and have to be reset between tests. Dialogs, beeps, desk windows and guide bindings are
 * replaced by queued answers or scoped hooks. Changes to the tables or the INI that the parameters
 * depend on are made before the service starts, because they are read while it starts.
 */
#include "LoanTestSupport.h"
#include "circulation/engine/ShelfGuide.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/PasswordHash.h"
#include "common/SettingSecret.h"
#include "common/TaggedStrings.h"
#include "data/definition/SupportRoutines.h"
#include "platform/vb/Clock.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"
#include "support/ScopedEnv.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kora::test {
namespace {

class LoansTest : public DemoDatabase {};

TEST_F(LoansTest, DemoParametersLoad) {
    Loans& loans = MainService();
    std::string handle = loans.InitLoans();
    const LoanParmsRecord& p = LoanParms();
    EXPECT_EQ(p.IDBIB, "INV");
    EXPECT_EQ(p.NOMEBIB, "Biblioteca civica dimostrativa");
    EXPECT_EQ(p.FSCHEDA, DbFolder() + "SCHEDA.STP");
    EXPECT_EQ(p.FTESSERA, DbFolder() + "TESSERA.STP");
    EXPECT_EQ(p.FETICHE, DbFolder() + "ETICHETTA.STP");
    EXPECT_EQ(p.GIOPRE, 15);
    EXPECT_TRUE(p.TIPO_PREN);
    EXPECT_EQ(p.MESSELSALA, "Scegliere la sala\r\ndi consultazione");
    // ASSERT and not EXPECT: the items fetched below are dereferenced at once, so a wrong count
    // has to end the test here.
    ASSERT_EQ(ParmTesCollection().Count(), 3u);
    auto adults = ParmTesCollection().Item("1");
    EXPECT_EQ(adults->NUMSALE, 2);
    EXPECT_EQ(adults->SALE(1), 1);
    EXPECT_EQ(adults->SALE(2), 2);
    // This card type has two rooms, and a position past them answers 0 instead of raising an
    // error.
    EXPECT_EQ(adults->SALE(5), 0);
    EXPECT_EQ(ParmTesCollection().Item("3")->PERSONALE, "S");
    ASSERT_EQ(ParmSaleCollection().Count(), 2u);
    auto reading = ParmSaleCollection().Item("1");
    EXPECT_EQ(reading->ParSet(1, "ORAIN"), "09.00");
    EXPECT_EQ(reading->ParSet(6, "ORAFI_P"), "14.00");
    // Day 7 has no hours and ALTRO is no known field; both read as empty text, so a caller cannot
    // tell a closed day from a misspelt field name.
    EXPECT_EQ(reading->ParSet(7, "ORAIN"), "");
    EXPECT_EQ(reading->ParSet(1, "ALTRO"), "");
    auto young = ParmSaleCollection().Item("2");
    EXPECT_EQ(young->ParSet(5, "ORAFI_P"), "16.15");
    EXPECT_EQ(young->ParSet(6, "ORAIN"), "");
    EXPECT_EQ(loans.NumPartsInv(), 2);
    // One line for each inventory part, with tab-separated columns and a line end after the last
    // one too. The number of lines agrees with NumPartsInv.
    EXPECT_EQ(loans.PartsInv(), "Serie\tINV\t3\t10\r\nNumero\t\t6\t10\r\n");
    // A new context has no room until its defaults are filled.
    EXPECT_NE(ErrorOf([&] { loans.Vars(handle, "SALADES"); }).find("SALA  NON CONFIGURATA"),
              std::string::npos);
    loans.ClearLoans(handle);
    // Names given to Vars are matched without regard to case.
    EXPECT_EQ(loans.Vars(handle, "saladEs").ToString(), "Sala di lettura");
}

// Breaks one parameter table at a time and checks that starting the loans fails with the message
// for that table. Messages are compared in upper case, because their case is not what is tested.
TEST_F(LoansTest, ParameterTablesWithRowsMissingGiveTheirMessages) {
    struct Case {
        const char* sql;
        const char* message;
    } cases[] = {
        {"DELETE FROM Q_PARBIB", "Q_PARBIB VUOTO"},
        {"DELETE FROM Q_PARTES", "CONFIGURARE I PARAMETRI TESSERE"},
        {"DELETE FROM Q_PARSAL", "CONFIGURARE I PARAMETRI SALE"},
        {"UPDATE Q_PARPRE SET POSS_OBB='S'",
         "ERRORE DI CONFIGURAZIONE: (MANCA IL CODICE DELLA BIBLIOTECA)"},
        {"UPDATE Q_PARTES SET SALA='1;2' WHERE TESSERA=2", "Tipo non corrispondente"},
        {"UPDATE Q_PARBIB SET FSCHEDA='../../etc/passwd'",
         "PERCORSO DI MODELLO NON AMMESSO: ../../etc/passwd"},
        {"UPDATE Q_PARBIB SET FETICHE='/tmp/x.stp'", "PERCORSO DI MODELLO NON AMMESSO: /tmp/x.stp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Runs the fixture's own cycle by hand, so each case starts from a fresh copy of the
        // database and the damage of the previous case does not add up.
        TearDown();
        SetUp();
        Exec(c.sql);
        // This case needs two changes: POSS_OBB set to 'S' and a library without a code. The
        // second statement cannot go in the table, which holds one statement per case.
        if (std::string(c.sql).find("POSS_OBB") != std::string::npos)
            Exec("UPDATE Q_PARBIB SET CODBIB=NULL");
        std::string error = ErrorOf([&] { MainService().InitLoans(); });
        EXPECT_NE(vb::UCase(error).find(vb::UCase(c.message)), std::string::npos) << error;
        EXPECT_NE(ErrState().Source.find("OpenDataBase"), std::string::npos) << ErrState().Source;
        // MainService assigns m_loans as its last step, so reading it here relies on the error
        // coming from InitLoans and not from opening the database. A failed InitLoans must leave
        // no half-made context behind.
        EXPECT_EQ(m_loans->ContextCount(), 0u);
    }
    TearDown();
    SetUp();
    Exec("DELETE FROM Q_PARBIB");
    std::string error = ErrorOf([&] { MainService().InitLoans(); });
    // The text for the missing row is followed by a general closing sentence, which the loop above
    // does not look at.
    EXPECT_TRUE(error.ends_with("Impossibile inizializzare il prestito")) << error;
}

// Follows the number of contexts through every way of naming one. The count rises when a handle is
// new and stays when it is found again, so the expected numbers depend on the order of the calls.
TEST_F(LoansTest, HandlesAreTickCountsOrTheClientsOwnNames) {
    Loans& loans = MainService();
    std::string first = loans.InitLoans();
    // An empty name counts as no name: a handle of digits is made, just as for the call without an
    // argument.
    std::string second = loans.InitLoans(std::string());
    for (const std::string& h : {first, second}) {
        EXPECT_FALSE(h.empty());
        EXPECT_EQ(h.find_first_not_of("0123456789"), std::string::npos) << h;
    }
    EXPECT_NE(first, second);
    EXPECT_EQ(loans.InitLoans(first), first);
    EXPECT_EQ(loans.ContextCount(), 2u);

    // A client names its own contexts: the name is the handle, in any case.
    EXPECT_EQ(loans.InitLoans(std::string("CLIENTE-7")), "CLIENTE-7");
    // The answer repeats the caller's own spelling, while the count below shows that both
    // spellings share one context.
    EXPECT_EQ(loans.InitLoans(std::string("cliente-7")), "cliente-7");
    EXPECT_EQ(loans.ContextCount(), 3u);
    loans.Context("Cliente-7").Cod = "00000001";
    std::string named = "x1";
    // ClearLoans on an unknown name makes the context, which takes the count from 3 to 4. The
    // context keeps the spelling it was made with, even when it is asked for as X1.
    loans.ClearLoans(named);
    EXPECT_EQ(named, "x1");
    EXPECT_EQ(loans.ContextCount(), 4u);
    EXPECT_EQ(loans.Context("X1").ID, "x1");
    EXPECT_EQ(loans.Context("CLIENTE-7").Cod, "00000001") << "found again, not made anew";

    // A client that took a tick count for a name does not get it twice.
    const std::string next = std::to_string(UniqueTick() + 1);
    loans.InitLoans(next);
    const std::string made = loans.InitLoans();
    EXPECT_NE(made, next);
    EXPECT_EQ(loans.ContextCount(), 6u);

    // An empty handle makes a context and comes back filled.
    std::string empty;
    loans.ClearLoans(empty);
    EXPECT_FALSE(empty.empty());
    EXPECT_EQ(loans.ContextCount(), 7u);

    std::string unknown = "nessuno";
    loans.EndLoans(unknown);
    EXPECT_EQ(unknown, "nessuno");
    // EndLoans empties the string it is given once the context is gone, so a copy is passed and
    // first keeps the text for the checks below. An unknown handle is left as it was.
    std::string ended = first;
    loans.EndLoans(ended);
    EXPECT_EQ(ended, "");
    EXPECT_FALSE(loans.HasContext(first));
    // The old text names a fresh context now.
    EXPECT_EQ(loans.InitLoans(first), first);
    EXPECT_EQ(loans.Context(first).Cod, "");
}

// Sends request data in as tagged text and reads it back, then covers the options, the named
// variables and the holdings list of the same context.
TEST_F(LoansTest, RequestDataTravelsBothWays) {
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    loans.DatiRic(h, "#COD#123#NAT#X#GIORNI#7#NOTE#a");
    User& user = loans.Context(h);
    EXPECT_EQ(user.Cod, "123");
    // X is not an accepted kind, and the field ends up as M instead of raising an error. An empty
    // GIORNI, further down, does raise one.
    EXPECT_EQ(user.Natura, "M");
    EXPECT_EQ(user.Giorni, 7);
    EXPECT_EQ(user.Note, "a");
    EXPECT_EQ(user.Tit, "");
    EXPECT_NE(ErrorOf([&] { loans.DatiRic(h, "#GIORNI##"); }), "");
    EXPECT_TRUE(ErrState().Source.ends_with("LetDatiRic")) << ErrState().Source;

    // After the tags come lines of year, volume and a third column. Lines without a volume are
    // dropped: of the five sent, 2020 and 2021 stay, at positions 1 and 2, and position 3 reads as
    // empty.
    loans.DatiRic(
        h, "#TIT#Il gattopardo#TITP#Romanzi#NAT#sm\r\n2020\tvol. 1\t3\r\n\t\t\r\n2021\tvol. 2\t\r\n"
           "2022\t\t\r\n2023\t\t");
    EXPECT_EQ(user.Tit, "<<Romanzi>> Il gattopardo");
    EXPECT_EQ(user.Natura, "SM");
    EXPECT_EQ(user.AnniSer(1), "2020\tvol. 1\t3");
    EXPECT_EQ(user.AnniSer(2), "2021\tvol. 2\t");
    EXPECT_EQ(user.AnniSer(3), "");
    const std::string back = loans.DatiRic(h);
    EXPECT_EQ(GetParam(back, "TIT"), "<<Romanzi>> Il gattopardo");
    EXPECT_EQ(GetParam(back, "BIB"), "INV");
    // The 2021 line has an empty third column and does not follow the 2020 line in the text sent
    // back.
    EXPECT_TRUE(back.ends_with("\r\n2020\tvol. 1\t3\r\n"));
    // Feeding the engine its own answer must change nothing; in particular the series title in <<
    // >> is not put in front a second time.
    loans.DatiRic(h, back);
    EXPECT_EQ(user.Tit, "<<Romanzi>> Il gattopardo");

    loans.LoanOption(h, "LOAN2");
    EXPECT_TRUE(loans.Vars(h, "CONSIMME").ToBool());
    loans.LoanOption(h, "LOAN0");
    EXPECT_FALSE(loans.Vars(h, "CONSIMME").ToBool());
    EXPECT_EQ(loans.Vars(h, "MAXANNI").ToInt(), 3);
    EXPECT_EQ(loans.Vars(h, "COLLPREFIX,-1").ToString(), "");
    EXPECT_EQ(loans.Vars(h, "NONESISTE").ToString(), "");
    // Writing an unknown name is accepted silently, as reading one gives empty text. An exception
    // here would fail the test.
    loans.Vars(h, "NONESISTE", vb::Variant("x"));

    loans.Posse(h, 2, "INV\tA.1.1\tinv000001\t\t\t1\r\nINV\tA.1.2\tINV000002\t\tD\t2");
    EXPECT_EQ(user.Coll(), "A.1.2");
    EXPECT_EQ(user.Inv(), "INV000002");
    EXPECT_EQ(user.PosseStato, "D");
    EXPECT_EQ(user.Conserv, "2");
    // Position 5 lies past the two lines: InPosse turns false, but the fields of the copy last
    // chosen stay filled. Code that reads them has to look at InPosse first.
    loans.PosseBuf(h, 5);
    EXPECT_FALSE(user.InPosse);
    EXPECT_EQ(user.Coll(), "A.1.2");
    loans.PosseBuf(h, 0);
    EXPECT_EQ(loans.GestBuffer(h), "");
    EXPECT_EQ(user.TipoMov("4"), "In prestito");
    EXPECT_EQ(user.TipoMov("9"), "Annullato");
}

// FormatInv turns the parts typed by a user into one inventory number. The letters are put in
// upper case and the number is filled with zeros to six digits, so "inv" and "45" give INV000045.
TEST_F(LoansTest, InventoryNumbersFromTheirParts) {
    Loans& loans = MainService();
    loans.InitLoans();
    std::vector<std::string> parts = {"inv", "45"};
    EXPECT_EQ(loans.FormatInv(parts), "INV000045");
    std::vector<std::string> exact = {"INV", "000007"};
    EXPECT_EQ(loans.FormatInv(exact), "INV000007");
    // The demo library uses two parts, so one part is too few and three are too many.
    for (std::vector<std::string> wrong :
         {std::vector<std::string>{"INV"}, std::vector<std::string>{"a", "b", "c"}}) {
        EXPECT_NE(ErrorOf([&] { loans.FormatInv(wrong); }).find("ERRORE NEI PARAMETRI"),
                  std::string::npos);
        EXPECT_TRUE(ErrState().Source.ends_with("FormatInv"));
    }
    // A number that fits no pattern of the inventory mask is an error, not "".
    std::vector<std::string> bad = {"XY", "12"};
    // The message names the parts as they were given, and the saved error number separates this
    // case from a wrong number of parts.
    EXPECT_NE(ErrorOf([&] { loans.FormatInv(bad); }).find("INVENTARIO XY 12 NON VALIDO"),
              std::string::npos);
    EXPECT_EQ(ErrState().SavedNumber, ErrFieldFormat);
}

// Covers the answers of TestUteCod for the main program, which may show boxes. ACTION tells the
// caller how to go on and MSG holds the text to show. A password of nullopt means none was passed,
// which is not the same as an empty one.
TEST_F(LoansTest, PatronsIdentifiedByCard) {
    ScopedHook noBeep(BeepHook(), [] {});
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    struct Case {
        const char* code;
        std::optional<std::string> password;
        const char* action;
        const char* message;
    } cases[] = {
        {"00000001", std::nullopt, "OK", ""},
        {"00000001", "rosa  ", "OK", ""},
        {"00000001", "ROSSA", "STOP", "PASSWORD ERRATA"},
        {"00000002", "", "OK", ""},
        {"00000003", std::nullopt, "UTEMISSING", "LA TESSERA 00000003 RISULTA SMARRITA"},
        {"00000099", std::nullopt, "UTEMISSING", "LA TESSERA 00000099 NON ESISTE IN ARCHIVIO"},
        {"", std::nullopt, "STOP", "IMMETTERE IL CODICE"},
        {"123", std::nullopt, "STOP", "CODICE 123 ERRATO"},
        {"0000\x01\x1b"
         "01",
         std::nullopt, "STOP", "CODICE 0000  01 ERRATO"},
    };
    // The cases share one context on purpose: an answer must not carry anything over from the
    // patron before. The case with \x01 and \x1b shows control characters turned into blanks in
    // the message; its literal is split because "\x1b01" would be read as one longer escape.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string answer = loans.TestUteCod(h, std::string(c.code), c.password);
        EXPECT_EQ(GetParam(answer, "ACTION"), c.action) << answer;
        EXPECT_EQ(GetParam(answer, "MSG"), c.message) << answer;
        // The engine's limits come with every answer here, refusals included.
        EXPECT_EQ(GetParam(answer, "MAXANNI"), "3");
    }
    loans.TestUteCod(h, std::string("00000001"), std::nullopt);
    EXPECT_EQ(loans.Vars(h, "UTENOME").ToString(), "Rossi Maria");
    EXPECT_EQ(loans.Vars(h, "UTEPASS").ToString(), "") << "the password never leaves the engine";
    EXPECT_FALSE(loans.Vars(h, "UTEMISSING").ToBool());

    // Another patron's code through Vars drops the first one's data.
    loans.Vars(h, "UTECOD", vb::Variant("00000099"));
    EXPECT_EQ(loans.Vars(h, "UTENOME").ToString(), "UTENTE SCONOSCIUTO");
    EXPECT_EQ(loans.Context(h).UteTessera, "1");

    // Expired and suspended cards.
    Exec("UPDATE Q_UTENTI SET U_DATSCA=40000 WHERE U_CODICE='00000002'");
    Exec("UPDATE Q_UTENTI SET U_DATSOSP=" + std::to_string(static_cast<long>(vb::Now())) +
         ", U_GIOSOSP=10 WHERE U_CODICE='00000004'");
    // The expired card is reported in a box that asks how to go on, and No is queued as the
    // answer. The refusal then has an empty MSG, since the user has already seen the text.
    SetNextAnswer(mb::IdNo);
    std::string answer = loans.TestUteCod(h, std::string("00000002"), std::nullopt);
    EXPECT_EQ(GetParam(answer, "ACTION"), "STOP");
    EXPECT_EQ(GetParam(answer, "MSG"), "");
    EXPECT_NE(LastShownMessage().text.find("SCADUTA DAL"), std::string::npos);
    answer = loans.TestUteCod(h, std::string("00000004"), std::string("abcd"));
    // A suspension does not stop the identification: the answer is still OK, with the end date as
    // a warning in MSG.
    EXPECT_EQ(GetParam(answer, "ACTION"), "OK");
    EXPECT_NE(GetParam(answer, "MSG").find("sospesa dal prestito fino al"), std::string::npos)
        << answer;
    EXPECT_EQ(loans.Context(h).TestUteMissing(1), "OK#MSG##");
    // TestUteMissing judges the patron last loaded in the context, so the lost card is loaded
    // first. With 1 it stops the operation and with 3 it lets it pass.
    loans.TestUteCod(h, std::string("00000003"), std::nullopt);
    EXPECT_EQ(loans.Context(h).TestUteMissing(1), "STOP#MSG#La tessera 00000003 risulta smarrita#");
    EXPECT_EQ(loans.Context(h).TestUteMissing(3), "OK#MSG##");
}

// The same check for a service that opened the file itself. The password is optional, but once one
// is passed it has to agree with the card, and an empty one does not agree with a card that has a
// password.
TEST_F(LoansTest, OutsideClientsAreIdentifiedByTheCardOrItsPassword) {
    Loans& loans = OutsideService();
    std::string h = loans.InitLoans();
    struct Case {
        const char* code;
        std::optional<std::string> password;
        const char* action;
        const char* message;
    } cases[] = {
        // No password given: the card's own checks decide.
        {"00000001", std::nullopt, "OK", ""},
        {"00000001", "Rosa", "OK", ""},
        {"00000001", "", "STOP", "PASSWORD ERRATA"},
        {"00000001", "ROSSA", "STOP", "PASSWORD ERRATA"},
        // A card without a password is known by the card alone.
        {"00000002", std::nullopt, "OK", ""},
        {"00000002", "", "OK", ""},
        {"00000002", "qualcosa", "STOP", "PASSWORD ERRATA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.password.value_or("(nessuna)"));
        const std::string answer = loans.TestUteCod(h, std::string(c.code), c.password);
        EXPECT_EQ(GetParam(answer, "ACTION"), c.action) << answer;
        EXPECT_EQ(GetParam(answer, "MSG"), c.message) << answer;
    }
    // No box is shown to an outside program: an expired card is refused at
    // once, with or without its password.
    Exec("UPDATE Q_UTENTI SET U_DATSCA=40000 WHERE U_CODICE='00000001'");
    // The reason comes back in MSG here, where the main program showed it in a box and returned an
    // empty text.
    for (const std::optional<std::string>& password :
         {std::optional<std::string>("rosa"), std::optional<std::string>()}) {
        const std::string answer = loans.TestUteCod(h, std::string("00000001"), password);
        EXPECT_EQ(GetParam(answer, "ACTION"), "STOP");
        EXPECT_NE(GetParam(answer, "MSG").find("SCADUTA DAL"), std::string::npos) << answer;
    }
    // Leaves a marker as the last message shown. If Test opened a box for an outside program, its
    // text would replace the marker.
    ShowMessage("-");
    loans.Test();
    EXPECT_EQ(LastShownMessage().text, "-");
}

TEST_F(LoansTest, ShowUserAndStaffCheck) {
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    loans.ShowUser(h, "00000099");
    EXPECT_EQ(GetInfoLine(1), "Codice    : 00000099");
    EXPECT_EQ(GetInfoLine(2), "Nominativo: UTENTE SCONOSCIUTO");
    loans.ShowUser(h, "00000001");
    // rfind with position 0 asks whether the line starts with this text; what follows the birth
    // date's label is not compared.
    EXPECT_EQ(GetInfoLine(2).rfind("Nominativo: Rossi Maria nata il ", 0), 0u);
    EXPECT_EQ(GetInfoLine(7), "Tessera   : Adulti");

    EXPECT_EQ(GetParam(TestUte("00000004"), "PERSONALE"), "S");
    const std::string adult = TestUte("00000001");
    EXPECT_EQ(GetParam(adult, "PERSONALE"), "N");
    EXPECT_EQ(GetParam(adult, "ACTION"), "OK");
    // The field is present in the answer but left empty, so callers of TestUte never see the
    // stored password.
    EXPECT_EQ(GetParam(adult, "PASSWORD"), "");
    EXPECT_EQ(GetParam(TestUte("00000003"), "MSG"), "LA TESSERA 00000003 RISULTA SMARRITA");
}

TEST_F(LoansTest, StaffFlagIsCheckedWithLoansOff) {
    // With loans off the staff flag was never read and every card was staff.
    m_db = std::make_shared<DbObj>();
    m_db->OpenDataBase(Mdb());
    DbOptions().LoanOn = 0;
    EXPECT_EQ(GetParam(TestUte("00000001"), "PERSONALE"), "N");
    EXPECT_EQ(GetParam(TestUte("00000003"), "ACTION"), "STOP");
    // With no patrons at all the answer starts with EMPTY, and the staff flag is still N, so an
    // empty archive does not open staff functions.
    Exec("DELETE FROM Q_UTENTI");
    EXPECT_EQ(TestUte("00000001"),
              "EMPTY#NOME##MSG#ARCHIVIO UTENTI VUOTO#COD##PASSWORD##PERSONALE#N#");
}

TEST_F(LoansTest, PasswordChangeStoresASaltedHash) {
    ScopedHook noBeep(BeepHook(), [] {});
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    // Reads the stored value straight from the table, past the engine, so the checks see what is
    // really on disk.
    auto stored = [&] {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT U_PASS FROM Q_UTENTI WHERE U_CODICE='00000001'", dao::dbOpenSnapshot);
        std::string value = rs->Value("U_PASS").ToString();
        rs->Close();
        return value;
    };
    // The inputs are used in the order they are queued: card, old password, then the new one and
    // its confirmation. The empty entry uses up one turn and the new password is asked for again,
    // which is why five are queued for four questions.
    SetNextInput(mb::IdOk, "00000001");
    SetNextInput(mb::IdOk, "rosa");           // the old password
    SetNextInput(mb::IdOk, "");               // an empty new one is refused
    SetNextInput(mb::IdOk, "Lettura-Serale"); // a long one is fine
    SetNextInput(mb::IdOk, "lettura-serale  ");
    std::string shown;
    // Collects the messages in order, divided by "|", and answers 1 for each, so the whole
    // dialogue can be compared as one text.
    ScopedHook messages(LoanMessageHook(), [&](std::string& text, int, const std::string&) {
        shown += text + "|";
        text.clear();
        return 1;
    });
    std::string handle;
    EXPECT_EQ(loans.LoanShow(handle, std::string("LOAN15")), 0);
    EXPECT_EQ(handle, "");
    // "Lettura-Serale" and "lettura-serale" with two trailing blanks count as the same password:
    // case and trailing blanks play no part in the confirmation.
    EXPECT_EQ(shown, "Immettere la password|Password confermata|");
    const std::string hash = stored();
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_EQ(vb::UCase(hash).find("LETTURA"), std::string::npos);
    EXPECT_TRUE(PasswordMatches(hash, "LETTURA-SERALE"));
    EXPECT_EQ(GetParam(loans.TestUteCod(h, std::string("00000001"), std::string("lettura-serale")),
                       "ACTION"),
              "OK");
    EXPECT_EQ(GetParam(loans.TestUteCod(h, std::string("00000001"), std::string("rosa")), "ACTION"),
              "STOP");

    // Three wrong old passwords change nothing.
    shown.clear();
    SetNextInput(mb::IdOk, "00000001");
    for (int i = 0; i < 3; ++i)
        SetNextInput(mb::IdOk, "rosa");
    // "rosa" was the right password until the change above, so three tries with it also show that
    // the old one no longer works. After the third, LoanShow gives up with -1, and the stored hash
    // must be the same text as before.
    EXPECT_EQ(loans.LoanShow(handle, std::string("LOAN15")), -1);
    EXPECT_EQ(shown, "Password errata|Password errata|Password errata|Operazione annullata!|");
    EXPECT_EQ(stored(), hash);
    // The new password must not reach the log either; ReadBytes searches the raw file.
    EXPECT_EQ(ReadBytes(File("CATALOGO.LOG")).find("LETTURA"), std::string::npos);
}

// Stands in for the desk window. ShowModal keeps a copy of the request and runs onShow before it
// returns, so a test can act while the engine believes the window is open. CloseForce just records
// that it was called.
class FakeDesk : public DeskWindow {
public:
    std::function<void(const DeskRequest&)> onShow;
    bool closed = false;
    DeskRequest shown;
    void ShowModal(const DeskRequest& request) override {
        shown = request;
        if (onShow) onShow(request);
    }
    void CloseForce() override { closed = true; }
};

// Covers the life of a desk window: the context is made for it, one window at a time may run on a
// handle, and both are gone when LoanShow returns.
TEST_F(LoansTest, DeskWindowsRunOnePerHandle) {
    Loans& loans = MainService();
    auto first = std::make_shared<FakeDesk>();
    std::string inner;
    first->onShow = [&](const DeskRequest& request) {
        // A second run for the busy handle, from inside the first: refused,
        // and the first window and its context stay.
        std::string again = request.Handle;
        inner = ErrorOf([&] { loans.LoanShow(again, std::string("LOAN3")); });
        EXPECT_EQ(again, request.Handle);
        EXPECT_TRUE(loans.HasContext(request.Handle));
        EXPECT_FALSE(first->closed);
        // GetFrm looks the window up by handle and leaves the result in Loans::LoanFrm. For an
        // empty handle, at the end of the test, it leaves a null pointer.
        loans.GetFrm(request.Handle);
        EXPECT_EQ(Loans::LoanFrm(), first.get());
    };
    ScopedHook firstDesk(DeskWindowHook(), [&] { return std::shared_ptr<DeskWindow>(first); });
    std::string handle;
    EXPECT_EQ(loans.LoanShow(handle, std::string("LOAN3")), 0);
    EXPECT_NE(inner.find("ERRORE INTERNO: LOANSHOW"), std::string::npos) << inner;
    EXPECT_EQ(first->shown.MyCaption, "RESTITUZIONE");
    EXPECT_EQ(first->shown.Tag, "LOAN");
    EXPECT_TRUE(first->closed);
    // The caller's handle comes back empty and the context is ended, so a caller that wants to go
    // on has to start a new one.
    EXPECT_EQ(handle, "");
    EXPECT_EQ(loans.ContextCount(), 0u);

    // Without an operation nothing happens to an existing context.
    std::string existing = loans.InitLoans();
    EXPECT_NE(ErrorOf([&] { loans.LoanShow(existing); }).find("MISSING LOANOPTION"),
              std::string::npos);
    EXPECT_TRUE(loans.HasContext(existing));

    auto second = std::make_shared<FakeDesk>();
    // Takes the place of the first hook until the end of the test. Scoped hooks are undone in
    // reverse order, so it has to be declared after the one it covers.
    ScopedHook secondDesk(DeskWindowHook(), [&] { return std::shared_ptr<DeskWindow>(second); });
    std::string fresh;
    // LoanExecute opens a window too: the tagged text reaches it unchanged in InfoBuf, and the
    // operation chosen is LOAN0.
    EXPECT_EQ(loans.LoanExecute(fresh, "#TIT#Libro", 1), 0);
    EXPECT_EQ(second->shown.LoanOption, "LOAN0");
    EXPECT_EQ(second->shown.InfoBuf, "#TIT#Libro");
    EXPECT_EQ(fresh, "");
    loans.GetFrm("");
    EXPECT_EQ(Loans::LoanFrm(), nullptr);
}

TEST_F(LoansTest, ServerPasswordIsKeptEnciphered) {
    IniProfile ini;
    ini.Path = File("CATALOGO.INI");
    // Has to be written before MainService, because the parameters are read when the loans start.
    // The engine then holds the clear text in memory while the file keeps the enciphered one.
    WriteIni("LOANPARMS", "NAVOPASSWORD", vb::Variant(EncipherSetting("s3greta")), ini);
    Loans& loans = MainService();
    loans.InitLoans();
    EXPECT_EQ(LoanParms().NAVOPASSWORD, "s3greta");
    EXPECT_EQ(ReadBytes(File("CATALOGO.INI")).find("s3greta"), std::string::npos);
}

// A service an outside component keeps until the process ends is shut down
// by the process's exit, after the engine's own state was made. The test
// runs itself again in a process of its own, which ends through exit().
TEST_F(LoansTest, ServiceHeldUntilTheProcessEndsShutsDownCleanly) {
    // This branch runs in the child process. The variable also keeps the child from starting a
    // child of its own.
    if (const char* mode = std::getenv("KORA_HELD_SERVICE")) {
        const bool shared = std::string(mode) == "shared";
        // Function statics are destroyed in reverse order of their making. Engine statics first
        // made after these two are therefore already gone when the service is destroyed, and db
        // goes before held.
        static std::unique_ptr<Loans> held;
        static DbObjRef db;
        if (shared) {
            LoanHostMode() = HostMain;
            db = std::make_shared<DbObj>();
            db->OpenDataBase(Mdb());
            Loans::ShareDatabase(db);
        } else {
            LoanHostMode() = HostOutside;
        }
        held = std::make_unique<Loans>();
        if (!shared) held->OpenDatabase(Mdb());
        std::string h = held->InitLoans();
        held->TestUteCod(h, std::string("00000001"), std::string("rosa"));
        held->DatiRic(h);
        // Runs the static destructors without returning to the fixture, so TearDown never resets
        // the service first.
        std::exit(0);
    }
    for (const char* mode : {"own", "shared"}) {
        SCOPED_TRACE(mode);
        // Writes out what is buffered here, so it appears ahead of the child's output.
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("KORA_HELD_SERVICE", mode, 1);
            // Starts the same test program again with just this test selected. The fixture's SetUp
            // runs in the child as well and gives it a database copy of its own.
            execl("/proc/self/exe", "loans_tests",
                  "--gtest_filter=LoansTest.ServiceHeldUntilTheProcessEndsShutsDownCleanly",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers inherited from the
            // parent, and 127 makes the exit status check below fail.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A crash during shutdown ends the child by a signal, which is told apart from an ordinary
        // exit with a bad status.
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// A day and a month below ten keep their leading zero in the request date.
TEST_F(LoansTest, TodaysRequestDateIsTheCanonicalDateText) {
    // The .4 is a time of day, 09:36, and must not show up in the date text.
    vb::ManualClock clock(46086.4); // 5 March 2026
    vb::ScopedClock scoped(clock);
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    loans.ClearLoans(h);
    EXPECT_EQ(GetParam(loans.DatiRic(h), "DATA"), "05/03/2026");
    EXPECT_EQ(loans.Context(h).Data, "05/03/2026");
}

TEST_F(LoansTest, ShutDownTwiceIsHarmless) {
    Loans& loans = OutsideService();
    loans.InitLoans();
    loans.ShutDown();
    loans.ShutDown();
    EXPECT_EQ(loans.ContextCount(), 0u);
    // After ShutDown the shared state is emptied too, not just the contexts: the record sets are
    // closed and the card types are gone.
    EXPECT_FALSE(LoanSet("USERS").IsOpen());
    EXPECT_EQ(ParmTesCollection().Count(), 0u);
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

TEST_F(LoansTest, ServerPasswordWrittenInClearIsEncipheredInPlace) {
    IniProfile ini;
    ini.Path = File("CATALOGO.INI");
    WriteIni("LOANPARMS", "NAVOPASSWORD", vb::Variant("chiara"), ini);
    // Loading the parameters has a side effect: the clear value in the INI is replaced by its
    // enciphered form. Memory keeps the clear text, and the stored form can be read back with the
    // INI path alone.
    MainService().InitLoans();
    EXPECT_EQ(LoanParms().NAVOPASSWORD, "chiara");
    const std::string stored = ReadIni("LOANPARMS", "NAVOPASSWORD", "", ini);
    EXPECT_TRUE(IsSharedSetting(stored)) << stored;
    EXPECT_EQ(stored.find("chiara"), std::string::npos);
    EXPECT_EQ(DecipherSharedSetting(stored, ini.Path), "chiara");
}

TEST_F(LoansTest, ServerPasswordInTheSharedIniIsReadByEveryStationOfTheDatabase) {
    // This station's key is removed below: a folder of its own, so tests
    // running beside it keep theirs.
    std::filesystem::create_directories(File("windows"));
    ScopedEnv windir("KORA62_WINDIR", File("windows"));
    IniProfile ini;
    ini.Path = File("CATALOGO.INI");
    // The first station's own key enciphered it once: it is moved under the
    // database's key, which every station reaches.
    WriteIni("LOANPARMS", "NAVOPASSWORD", vb::Variant(EncipherSetting("s3greta")), ini);
    MainService().InitLoans();
    EXPECT_EQ(LoanParms().NAVOPASSWORD, "s3greta");
    // After the load the entry is in the shared form, which is read with the key file beside the
    // database and not with the station's own key.
    const std::string stored = ReadIni("LOANPARMS", "NAVOPASSWORD", "", ini);
    ASSERT_TRUE(IsSharedSetting(stored)) << stored;
    const std::string keyFile = File("CATALOGO.KEY");
    ASSERT_TRUE(std::filesystem::exists(keyFile));
    // Masks the bits for other users and expects none of them set, so accounts outside the owner
    // and the group cannot open the key.
    EXPECT_EQ(std::filesystem::status(keyFile).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);

    // Another station: its own installation key is a different one.
    std::filesystem::remove(SettingKeyPath());
    EXPECT_EQ(DecipherSharedSetting(stored, ini.Path), "s3greta");

    // A station that cannot reach the database's key says which file it needs.
    std::filesystem::rename(keyFile, keyFile + ".via");
    try {
        DecipherSharedSetting(stored, ini.Path);
        ADD_FAILURE() << "read without its key";
    } catch (const vb::Error& e) {
        // The file name may be in the saved error or in the exception, so both texts are searched,
        // in upper case because the path's case is not tested.
        EXPECT_NE(vb::UCase(ErrState().Description + e.Description()).find(vb::UCase(keyFile)),
                  std::string::npos)
            << e.Description();
        // Clears the saved error that the caught exception leaves behind, so it does not linger
        // into what follows.
        ErrClear(true);
    }
    std::filesystem::rename(keyFile + ".via", keyFile);
}

// Contexts may come and go without touching the shelf guide; binding it takes an explicit
// BindLoanGuide. At shutdown the engine releases the guide only if it is still bound to the
// engine's own mask.
TEST_F(LoansTest, ContextsLeaveTheEditorsGuideBindingAlone) {
    int binds = 0, releases = 0;
    // Used as an identity and never dereferenced: the hooks note which mask was bound last and
    // compare addresses.
    const MaskCollection* bound = nullptr;
    ScopedHook bind(BindSegnaHook(), [&](DbObj&, const std::string&, MaskCollection& mask) {
        ++binds;
        bound = &mask;
    });
    ScopedHook release(ReleaseSegnaHook(), [&] { ++releases; });
    ScopedHook boundTo(SegnaBoundToHook(),
                       [&](const MaskCollection& mask) { return bound == &mask; });
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    loans.InitLoans(h);
    loans.ClearLoans(h);
    EXPECT_EQ(binds, 0);
    loans.BindLoanGuide();
    EXPECT_EQ(binds, 1);
    loans.ShutDown();
    EXPECT_EQ(releases, 1);

    // Someone else bound it meanwhile: the engine's shutdown leaves it.
    m_loans.reset();
    m_db->ShutDown();
    Loans& again = MainService();
    again.InitLoans();
    again.BindLoanGuide();
    MaskCollection editors;
    // Plays the editor that took the guide over: SegnaBoundToHook now answers false for the
    // engine's mask, and the release count has to stay at 1.
    bound = &editors;
    again.ShutDown();
    EXPECT_EQ(releases, 1);
}

TEST_F(LoansTest, PatronOfAnUnknownCardTypeIsAClearError) {
    // The demo database has three card types, so 7 matches none of them.
    Exec("UPDATE Q_UTENTI SET U_TESSERA=7 WHERE U_CODICE='00000001'");
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    const std::string error = ErrorOf([&] { loans.TestUteCod(h, std::string("00000001")); });
    EXPECT_NE(error.find("TIPO TESSERA 7 NON CONFIGURATO"), std::string::npos) << error;
    // The source lists the routines the error passed through, joined by ";". The name appears
    // twice because two routines called TestUteCod lie on the way.
    EXPECT_TRUE(ErrState().Source.ends_with("TestUteCod;TestUteCod")) << ErrState().Source;
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

TEST_F(LoansTest, CirculationSetsOpenAsTheParametersSay) {
    {
        dao::DatabasePtr db = dao::engine().OpenDatabase(Mdb());
        // A database without the statistics table must still open: its set stays closed while the
        // others are ready.
        db->TableDefs().Delete("TBLOANSTAT");
        db->Close();
    }
    Exec("UPDATE Q_PARPRE SET TIPO_GEST='S', TIPO_SCAF='m'");
    Loans& loans = MainService();
    loans.InitLoans();
    for (const char* open :
         {"USERS", "MOVIM", "COLL", "MSG", "INV", "BIB", "TIP", "BOOK", "COUNTERS"})
        EXPECT_TRUE(LoanSet(open).IsOpen()) << open;
    EXPECT_FALSE(LoanSet("LOANSSTAT").IsOpen());
    EXPECT_FALSE(LoanSet("INVG").IsOpen()) << "new inventories are not generated";
    EXPECT_EQ(LoanSet("BOOK").Rs->Index(), "SEGNATURA");
    // The lower-case 'm' written above loads as 0, without an error.
    EXPECT_EQ(LoanParms().TIPO_SCAF, 0);
    const std::string handle = LoanSet("USERS").Handle;
    // Opening again must keep the sets already open. An unchanged handle shows that USERS was not
    // closed and opened anew.
    loans.OpenTables();
    loans.OpenUser();
    EXPECT_EQ(LoanSet("USERS").Handle, handle);
    EXPECT_EQ(m_db->FormId(handle), LoanFormId());
}

TEST_F(LoansTest, ParametersOnlyLeaveTheSetsClosed) {
    // Without its row the loan parameters read as 0 and false, so the missing row is no error when
    // only parameters are loaded.
    Exec("DELETE FROM Q_PARPRE");
    LoanHostMode() = HostOutside;
    m_loans = std::make_unique<Loans>();
    m_loans->OpenDatabase(Mdb(), true);
    EXPECT_TRUE(m_loans->Connected());
    EXPECT_EQ(LoanParms().GIOPRE, 0);
    EXPECT_FALSE(LoanParms().TIPO_PREN);
    EXPECT_FALSE(LoanSet("USERS").IsOpen());
    // Both say why, and what opens the sets.
    try {
        m_loans->NumPartsInv();
        ADD_FAILURE() << "parts without the sets";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 9);
        EXPECT_NE(e.Description().find("OnlyParms"), std::string::npos) << e.Description();
        EXPECT_NE(e.Description().find("OpenTables"), std::string::npos) << e.Description();
    }
    std::string h = "sconosciuto";
    // The returned text is ignored: the point is what LastError reports afterwards.
    ErrorOf([&] { m_loans->ShowUser(h, "x"); });
    std::int32_t number = 0;
    std::string description, source;
    m_loans->LastError(number, description, source);
    EXPECT_EQ(number, 32000);
    EXPECT_NE(description.find("ARCHIVI DEI PRESTITI NON APERTI"), std::string::npos)
        << description;
    EXPECT_NE(description.find("OPENUSER, OPENMOVIM E OPENTABLES"), std::string::npos)
        << description;
    // ShowUser makes the context for an unknown handle through InitLoans, and that is where it
    // fails, so InitLoans stands first and no context is left.
    EXPECT_EQ(source, "InitLoans;ShowUser");
    EXPECT_EQ(m_loans->ContextCount(), 0u);

    // What the text names is enough: the sets, the contexts and the parts.
    m_loans->OpenUser();
    m_loans->OpenMovim();
    m_loans->OpenTables();
    EXPECT_EQ(m_loans->InitLoans(std::string("sconosciuto")), "sconosciuto");
    EXPECT_EQ(m_loans->NumPartsInv(), 2);
    std::vector<std::string> parts{"inv", "12"};
    EXPECT_EQ(m_loans->FormatInv(parts), "INV000012");
}

TEST_F(LoansTest, CountersAndConservationTexts) {
    Exec("INSERT INTO COUNTERS (ANNO, CODBIB, TOTLET, TOTPRE) VALUES (" +
         std::to_string(vb::Year(vb::Now())) + ", 'INV', 4, 6)");
    // A second year for the same library: the expected 4 and 6 show that just the current year is
    // read, since adding up the rows would give 104 and 106.
    Exec("INSERT INTO COUNTERS (ANNO, CODBIB, TOTLET, TOTPRE) VALUES (1999, 'INV', 100, 100)");
    Loans& loans = MainService();
    std::string h = loans.InitLoans();
    EXPECT_EQ(loans.Vars(h, "TOTLET").ToLong(), 4);
    EXPECT_EQ(loans.Vars(h, "TOTPRE").ToLong(), 6);
    loans.Vars(h, "CONSERV", vb::Variant("2"));
    EXPECT_EQ(loans.Vars(h, "DCONSERV").ToString(), "2");
    EXPECT_EQ(loans.Vars(h, "INFOCONSERV").ToString(), "\t\t");
}

} // namespace
} // namespace kora::test
