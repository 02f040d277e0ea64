/*
 * Checks that a loan slip survives being written to a tagged text buffer and read back, and that
 * values which would break the buffer are refused. MakeBuf turns LoanVars and the issue notes into
 * tag and value pairs followed by issue rows. ParseBuf splits such text, and ApplyRequestFields
 * and ApplyIssues then fill a fresh LoanVars from the result. The order of the tags matters to
 * reading as much as to writing.
 */
#include "circulation/desk/SlipBuffer.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

#include <string>

namespace kora::desk {
namespace {

struct Read {
    LoanVars vars;
    std::string cod, inv;
};

// The patron's code and the inventory number come back through callbacks, so they are kept beside
// vars. Period must be set before ApplyIssues, which words each issue by it: under M, position 3
// of 1998 reads "Marzo 1998".
Read ReadBack(const std::string& buffer, const std::string& period = "A") {
    Read r;
    const SlipReading reading = ParseBuf(buffer);
    ApplyRequestFields(
        r.vars, reading, [&](const std::string& c) { r.cod = c; },
        [&](const std::string& i) { r.inv = i; });
    r.vars.Period = period;
    ApplyIssues(r.vars, reading);
    return r;
}

TEST(SlipBufferTest, WritesEveryFieldInOrderAndReadsItBack) {
    LoanVars v;
    v.XCOD = "00000001 ";
    v.tipo = "2";
    v.Bid = "BID1";
    v.Nat = "S";
    v.Tit = "  Il nome della rosa ";
    v.Aut = "Eco";
    v.TitP = "Opere";
    v.Coll = "A.12";
    v.XINV = "inv000001";
    v.Bib = "INV";
    v.Giorni = 15;
    v.ANNOSER(0, "1998");
    v.GIORNOSER(0, "3");
    v.ANNOSER(2, "1999");
    const std::string buffer = MakeBuf(v, {"vol. 1", "", "fasc. 2"});
    // Outer blanks are trimmed and the inventory number is put in capitals. The empty second issue
    // still gets a row of two tabs, so the third keeps index 2 when read.
    EXPECT_EQ(buffer,
              "#COD#00000001#TIPO#2#DATA##BID#BID1#NAT#S#TIT#Il nome della rosa#AUT#Eco#ANNO##"
              "EDIT##DEW##TITP#Opere#COLL#A.12#INV#INV000001#CONSERV##PROVEN##ALLEGATO##"
              "GIORNI#15#NOTE#\r\n1998\tvol. 1\t3\r\n\t\t\r\n1999\tfasc. 2\t\r\n");
    Read r = ReadBack(buffer, "M");
    EXPECT_EQ(r.cod, "00000001");
    EXPECT_EQ(r.inv, "INV000001");
    EXPECT_EQ(r.vars.Tit, "Il nome della rosa");
    EXPECT_EQ(r.vars.Nat, "S");
    EXPECT_EQ(r.vars.Giorni, 15);
    // A desk buffer carries no library.
    EXPECT_EQ(r.vars.Bib, "");
    EXPECT_EQ(r.vars.ANNOSER(0), "1998");
    EXPECT_EQ(r.vars.NOTESER(0), "vol. 1");
    EXPECT_EQ(r.vars.MESSASER(0), "Marzo 1998");
    EXPECT_EQ(r.vars.ANNOSER(1), "");
    EXPECT_EQ(r.vars.MESSASER(1), "");
    EXPECT_EQ(r.vars.NOTESER(2), "fasc. 2");
}

TEST(SlipBufferTest, RefusesValuesTheBufferCannotCarry) {
    struct Case {
        std::string LoanVars::*member;
        std::string value;
        const char* field;
    } cases[] = {{&LoanVars::Tit, "Uno # due", "Titolo"},
                 {&LoanVars::Tit, "Titolo#INV#X", "Titolo"},
                 {&LoanVars::Note, "riga\r\naltra", "Note"},
                 {&LoanVars::Aut, "a\nb", "Autore"},
                 {&LoanVars::XINV, "INV\r1", "Inventario"}};
    // A number sign delimits tags and a line break delimits issue rows, so a lone CR or LF is
    // refused like the pair.
    for (const Case& c : cases) {
        LoanVars v;
        v.*c.member = c.value;
        try {
            MakeBuf(v, {});
            ADD_FAILURE() << c.value << " was written";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), 32000);
            EXPECT_NE(e.Description().find(std::string("Il campo ") + c.field), std::string::npos)
                << e.Description();
        }
    }
    LoanVars v;
    // Tabs separate the columns of an issue row, so a note must not hold one.
    EXPECT_THROW(MakeBuf(v, {"a\tb", "", ""}), vb::Error);
}

TEST(SlipBufferTest, ReadsFieldsInOrderSoAValueNeverBecomesATag) {
    struct Case {
        const char* buffer;
        const char* tit;
        const char* inv;
        const char* titp;
    } cases[] = {
        // A hand-made buffer with a number sign and a tag inside the title.
        {"#COD#1#TIT#Uno#INV#X due#AUT#Eco#COLL#A#INV#REAL1#GIORNI#3", "Uno#INV#X due", "REAL1",
         ""},
        {"#COD#1#TIT#A # B#AUT#Eco", "A # B", "", ""},
        // "#TIT#" never matches inside "#TITP#".
        {"#COD#1#TITP#Padre#INV#I1", "", "I1", "Padre"},
        // A closing "#" of the last value is not part of it.
        {"#INV#I2#", "", "I2", ""},
    };
    // In the first case the title runs up to #AUT#, the next tag in written order, so the INV
    // inside it stays text and the number comes from the tag after COLL.
    for (const Case& c : cases) {
        Read r = ReadBack(c.buffer);
        EXPECT_EQ(r.vars.Tit, c.tit) << c.buffer;
        EXPECT_EQ(r.inv, c.inv) << c.buffer;
        EXPECT_EQ(r.vars.TitP, c.titp) << c.buffer;
    }
}

TEST(SlipBufferTest, DaysTakeTheLeadingNumberAndEmptyBuffersTakeDefaults) {
    struct Case {
        const char* buffer;
        std::int16_t giorni;
    } cases[] = {{"#GIORNI#15abc", 15}, {"#GIORNI#abc", 0}, {"#GIORNI#", 0}, {"", 0}};
    // Text without leading digits gives 0 days, and even an empty buffer yields the defaults for
    // tipo and Nat.
    for (const Case& c : cases) {
        Read r = ReadBack(c.buffer);
        EXPECT_EQ(r.vars.Giorni, c.giorni) << c.buffer;
        EXPECT_EQ(r.vars.tipo, "1");
        EXPECT_EQ(r.vars.Nat, "M");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.vars.ANNOSER(i), "");
            EXPECT_EQ(r.vars.MESSASER(i), "");
        }
    }
}

} // namespace
} // namespace kora::desk
