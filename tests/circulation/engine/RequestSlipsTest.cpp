/*
 * Turns a loan request into a printed slip. SlipText fills a template by replacing its $$ tokens,
 * SlipPort picks the printer, and StpScheda joins the two: it reads the template named by FSCHEDA
 * and hands the text to SlipPrinterHook, or to the journal when the request is for another
 * library. PrintSche reprints one stored movement or a whole open set. StpScheda answers false
 * when the slip went to the printer and true when it did not.
 */
#include "circulation/engine/RequestSlips.h"
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "common/IniProfile.h"
#include "data/definition/DbOptions.h"

#include <fstream>

namespace kora::test {
namespace {

class RequestSlipsTest : public MovementFixture {};

TEST_F(RequestSlipsTest, TemplatesFilledByteForByte) {
    User& user = Patron("00000001");
    user.tipo = "4";
    user.Natura = "M";
    user.Tit = "Il nome della rosa";
    user.Aut = "Eco, Umberto";
    user.Anno = "1980";
    user.Sala = "1";
    user.NumRic(42);
    user.Allegato = "CD";
    // The template's own line breaks vanish and $$CR$ alone makes one. A slice gives first and
    // last position, so 001 to 005 of the title is "Il no". The barcode pads the number to the
    // patron code length: N, PatronCodeLen - 8 zeros and the seven digits 0000042, between
    // asterisks.
    struct Case {
        const char* name;
        std::string templ;
        std::string slip;
    } cases[] = {
        {"line breaks only by token", "A$$CR$B\r\nC\r\n", "A\r\nBC"},
        {"comments", "/* intestazione\r\n*/X/**/Y", "XY"},
        {"loan block kept, reading block dropped", "$$IFP$uno$$ENP$$$IFL$due$$ENL$", "uno"},
        {"slice of the title", "[$$TIP001.005$]", "[Il no]"},
        {"barcode of the request", "$$BC$",
         "*N" + std::string(static_cast<std::size_t>(DbOptions().PatronCodeLen - 8), '0') +
             "0000042*"},
        {"request number", "$$NR$", "N000000042"},
        {"unknown token", "a$$ZZ$b", "ab"},
        {"kind, patron and room", "$$TR$ $$UC$ $$SA$ $$AE$ $$AL$",
         "PRESTITO 00000001 1 1980 CD (NON CONSEGNATO)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(user.SlipText(c.templ), c.slip);
    }
    // Kind 3 keeps the reading block and 4 the loan block; a deposit, kind 5, keeps neither.
    user.tipo = "3";
    EXPECT_EQ(user.SlipText("$$IFP$uno$$ENP$$$IFL$due$$ENL$"), "due");
    user.tipo = "5";
    EXPECT_EQ(user.SlipText("$$IFP$uno$$ENP$$$IFL$due$$ENL$"), "");
    // Without a request number both tokens come out empty rather than as zeros.
    user.NumRic(0);
    EXPECT_EQ(user.SlipText("[$$BC$$$NR$]"), "[]");
    // Each of these raises an error instead of printing half a slip: an open comment, an open
    // block, an unknown block, a slice starting at 0, a position that is not a number and a slice
    // without its end.
    for (const char* bad : {"/* senza fine", "$$IFP$senza chiusura", "$$IFQ$x$$ENQ$",
                            "$$TIP000,005$", "$$TIP0X1,005$", "$$TIP001$"})
        EXPECT_NE(ErrorOf([&] { user.SlipText(bad); }).find("Errore file STP"), std::string::npos)
            << bad;
}

TEST_F(RequestSlipsTest, AValueHoldingTokenMarksIsPutInAsItIs) {
    User& user = Patron("00000001");
    // Values are not scanned again after they are put in. Otherwise this title would be expanded a
    // second time, and the author's "$$" could run into the token that follows it.
    user.Tit = "$$TI$";
    user.Aut = "$$";
    EXPECT_EQ(user.SlipText("<$$TI$><$$AU$$$CR$>"), "<$$TI$><$$\r\n>");
}

TEST_F(RequestSlipsTest, SlipsGoToTheRoomPrinterOrNowhere) {
    User& user = Patron("00000001", "LOAN0");
    // Binary mode keeps the bytes of the template as written, with no line end translation.
    std::ofstream(LoanParms().FSCHEDA, std::ios::binary) << "$$TI$$$CR$$$UC$";
    std::string printed, output;
    SlipPrinterHook().Install([&](const std::string& text, const std::string& port) {
        printed = text;
        output = port;
    });
    user.Tit = "Titolo";
    user.tipo = "2";
    EXPECT_FALSE(user.StpScheda());
    EXPECT_EQ(printed, "Titolo\r\n00000001");
    EXPECT_EQ(output, "LPT1");
    // With no request printer and no room printer for loans there is nowhere to print: the answer
    // turns true and the hook is not called.
    ParmSaleCollection().Item("1")->LPTPRE.clear();
    printed.clear();
    EXPECT_TRUE(user.StpScheda());
    EXPECT_EQ(printed, "");
    SlipPrinterHook().Reset();
}

TEST_F(RequestSlipsTest, ThePrinterOfASlip) {
    User& user = Patron("00000001");
    user.Sala = "1";
    auto room = ParmSaleCollection().Item("1");
    room->LPTLET = "LETTURA";
    room->LPTPRE = "PRESTITO";
    // LOAN2 takes the text printer; the other options take the request printer when there is one,
    // and otherwise the room's: LPTLET for kinds 1 and 7, LPTPRE for a loan or an empty kind.
    struct Case {
        const char* option;
        const char* requestRole; // "" for none
        const char* tipo;
        const char* port;
    } cases[] = {
        {"LOAN2", "RICHIESTE", "4", "TESTO"},
        {"LOAN0", "RICHIESTE", "1", "RICHIESTE"},
        {"LOAN14", "RICHIESTE", "2", "RICHIESTE"},
        {"LOAN0", "", "1", "LETTURA"},
        {"LOAN0", "", "7", "LETTURA"},
        {"LOAN14", "", "2", "PRESTITO"},
        {"LOAN0", "", "", "PRESTITO"},
    };
    // The printer name is the sixth field of the setting, after four empty ones and the 0.
    WriteIni("SETTINGS", "TEXTPRINTER", vb::Variant(",,,,0,TESTO"), DbIni());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.requestRole + " " + c.tipo);
        WriteIni("SETTINGS", "REQUESTPRINTER",
                 vb::Variant(*c.requestRole ? std::string(",,,,0,") + c.requestRole : ""), DbIni());
        user.LoanOption = c.option;
        user.tipo = c.tipo;
        EXPECT_EQ(user.SlipPort(), c.port);
        // A port given by the caller wins over all settings.
        EXPECT_EQ(user.SlipPort(std::string("DATA")), "DATA");
    }
}

TEST_F(RequestSlipsTest, AnotherLibrarysRequestGoesToTheJournal) {
    User& user = Patron("00000001", "LOAN0");
    DbOptions().QLog = -1; // the journal is kept
    std::ofstream(LoanParms().FSCHEDA, std::ios::binary) << "<$$TI$>";
    bool printed = false;
    ScopedHook printer(SlipPrinterHook(),
                       [&](const std::string&, const std::string&) { printed = true; });
    LoanParms().TIPO_MULT = true;
    user.Sala = "1";
    user.tipo = "2";
    user.Tit = "Titolo";
    // A library code other than IDBIB makes the request another library's.
    user.BibItem = "ALTRA";
    EXPECT_TRUE(user.OtherBibRequest());
    EXPECT_TRUE(user.StpScheda());
    EXPECT_FALSE(printed);
    const std::string journal = ReadBytes(File("CATALOGO.R&V"));
    // LENBUF is the length of the slip that follows it: "<Titolo>" has 8 characters.
    EXPECT_NE(journal.find("#MODE#P#BIBPOSSE#ALTRA#LPT#LPT1#CODE39#-1#LENBUF#8<Titolo>C"),
              std::string::npos)
        << journal;
    // The own library's request is printed.
    user.BibItem = LoanParms().IDBIB;
    EXPECT_FALSE(user.OtherBibRequest());
    EXPECT_FALSE(user.StpScheda());
    EXPECT_TRUE(printed);
}

TEST_F(RequestSlipsTest, ReprintsOfOneMovementOrOfASet) {
    Add({.unk = 1, .cod = "00000001", .flag = "1", .data = -1});
    Add({.unk = 2, .cod = "00000001", .flag = "4", .data = -2});
    Add({.unk = 3, .cod = "00000002", .flag = "4", .data = -3});
    User& user = Patron("00000001");
    // The closing bar shows where each slip ends.
    std::ofstream(LoanParms().FSCHEDA, std::ios::binary) << "$$NR$ $$TR$|";
    std::vector<std::string> jobs;
    ScopedHook printer(SlipPrinterHook(), [&](const std::string& text, const std::string& port) {
        jobs.push_back(port + ":" + text);
    });
    WriteIni("SETTINGS", "TEXTPRINTER", vb::Variant(",,,,0,TESTO"), DbIni());
    EXPECT_EQ(user.PrintSche(2, {}, 10), "OK#MSG##");
    EXPECT_EQ(jobs, (std::vector<std::string>{"TESTO:N000000002 PRESTITO|"}));
    jobs.clear();
    // Sorted backwards on purpose: the slips must follow the order of the set, 3, 2, 1, and not
    // the key.
    std::string set =
        m_db->OpenRecordset(LoanFormId(), "SELECT UNK FROM Q_MOVIM ORDER BY UNK DESC", 2);
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(user.PrintSche(0, set, 9), "OK#MSG##");
    EXPECT_EQ(jobs,
              (std::vector<std::string>{"TESTO:N000000003 PRESTITO|", "TESTO:N000000002 PRESTITO|",
                                        "TESTO:N000000001 LETTURA|"}));
    // Without a printer the first slip stops the batch.
    WriteIni("SETTINGS", "TEXTPRINTER", vb::Variant(""), DbIni());
    jobs.clear();
    EXPECT_EQ(user.PrintSche(0, set, 10), "STOP#MSG#Impossibile stampare#");
    EXPECT_TRUE(jobs.empty());
    m_db->CloseRecordset(set);
}

} // namespace
} // namespace kora::test
