#include "circulation/engine/RequestSlips.h"
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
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
    user.tipo = "3";
    EXPECT_EQ(user.SlipText("$$IFP$uno$$ENP$$$IFL$due$$ENL$"), "due");
    user.tipo = "5";
    EXPECT_EQ(user.SlipText("$$IFP$uno$$ENP$$$IFL$due$$ENL$"), "");
    user.NumRic(0);
    EXPECT_EQ(user.SlipText("[$$BC$$$NR$]"), "[]");
    for (const char* bad : {"/* senza fine", "$$IFP$senza chiusura", "$$IFQ$x$$ENQ$"})
        EXPECT_NE(ErrorOf([&] { user.SlipText(bad); }).find("Errore file STP"), std::string::npos)
            << bad;
}

TEST_F(RequestSlipsTest, AValueHoldingTokenMarksIsPutInAsItIs) {
    User& user = Patron("00000001");
    user.Tit = "$$TI$";
    user.Aut = "$$";
    EXPECT_EQ(user.SlipText("<$$TI$><$$AU$$$CR$>"), "<$$TI$><$$\r\n>");
}

TEST_F(RequestSlipsTest, SlipsGoToTheRoomPrinterOrNowhere) {
    User& user = Patron("00000001", "LOAN0");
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
    ParmSaleCollection().Item("1")->LPTPRE.clear();
    printed.clear();
    EXPECT_TRUE(user.StpScheda());
    EXPECT_EQ(printed, "");
    SlipPrinterHook().Reset();
}

} // namespace
} // namespace kora::test
