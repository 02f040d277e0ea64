/*
 * Prints record templates through PrintStp and labels or cards through PrintEtic, then compares
 * the bytes of the jobs collected in `output`. A template is written to a scratch file; a record
 * print fills its tokens from the mask, a label from the call's arguments and the shared
 * CurrentItem. Printer settings, current item and error state are global, so the fixture swaps the
 * first two around a test, and a test that provokes a fault clears the error before its next call.
 * The last test calls ReplaceStpToken directly on strings in memory.
 */
#include "printing/TemplatePrinting.h"

#include "PrintingFixture.h"
#include "common/TextUtilities.h"
#include "platform/vb/Ansi.h"
#include "printing/PrinterSettings.h"

namespace kora {
namespace {

class TemplatePrintingTest : public test::PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        // A copy by value, because the next line overwrites the global record in place.
        m_record = PrinterSettings();
        // Emptying the record first leaves the text role as the one with a device, which is what
        // lets a print through USERSPRINTER fail as not set.
        PrinterSettings() = PrinterSettingsRecord{};
        PrinterSettings().Role(PrinterRoleKind::Text).Device = "TESTI";
        m_item = CurrentItem();
    }
    void TearDown() override {
        PrinterSettings() = m_record;
        CurrentItem() = m_item;
        PrintingTest::TearDown();
    }
    // The mask is keyed by the field name, the same name a template writes between angle brackets.
    void AddField(const std::string& name, const std::string& value) {
        auto field = std::make_shared<MaskField>();
        field->Fieldname = name;
        field->FieldLen = 60;
        field->FieldValue = vb::Variant(value);
        mask.Add(field, vb::Variant(name));
    }
    // Expects exactly one job since the list was last cleared. With no job it returns an empty
    // string, so back() is not called on an empty vector.
    std::string Printed() {
        EXPECT_EQ(output.jobs.size(), 1u);
        return output.jobs.empty() ? std::string() : output.jobs.back().bytes;
    }

    MaskCollection mask;

private:
    PrinterSettingsRecord m_record;
    CurrentItemRecord m_item;
};

// The comment goes together with the line break inside it, and so does the bare line break after
// C; the one break printed comes from $$CR$. P005,010 takes ten characters from the fifth of the
// title, "ome della ", which joins the C before it.
TEST_F(TemplatePrintingTest, RecordTemplateDropsCommentsAndLineBreaksAndFillsFields) {
    AddField("TITOLO", "Il nome della rosa"); // 18 characters
    // The value itself holds $$CR$, which has to come out as text: a filled-in value is not
    // scanned again.
    AddField("AUTORE", vb::Ansi("Citt\xC3\xA0 $$CR$"));
    const std::string file = WriteFile(
        "scheda.stp",
        "A/* nota\r\n */B$$CR$C\r\n$$<TITOLO>P005,010$|$$<TITOLO>$|$$<AUTORE>$|$$XX$|\xE8$$FF$");
    PrintStp(mask, file, "TEXTPRINTER", 1);
    EXPECT_EQ(output.jobs.back().target, "TESTI");
    EXPECT_EQ(Printed(), "AB\r\nCome della |Il nome della rosa|" +
                             AnsiToOem(vb::Ansi("Citt\xC3\xA0")) + " $$CR$||\xE8\x0C")
        << "values go to the OEM code page and are never read as tokens; the template's own bytes "
           "pass as they are";
}

TEST_F(TemplatePrintingTest, RecordTemplateFaults) {
    AddField("TITOLO", "X");
    struct Case {
        const char* name;
        const char* content;
        const char* printer;
        int number;
        const char* text;
    } cases[] = {
        {"a.stp", "A$$<TITOLO>$", "USERSPRINTER", ErrGeneral, "STAMPANTE NON IMPOSTATA"},
        {"b.stp", "A/* aperto", "", ErrGeneral, "ERRORE FILE STP"},
        {"c.stp", "$$<NESSUNO>$", "", ErrGeneral, "NESSUNO"},
        {"d.stp", "A$$CR", "", 5, ""},
        {nullptr, nullptr, "", 53, ""},
    };
    for (const Case& c : cases) {
        const std::string file = c.name ? WriteFile(c.name, c.content) : dir.file("manca.stp");
        std::string text;
        EXPECT_EQ(ErrorOf([&] { PrintStp(mask, file, c.printer); }, &text), c.number) << file;
        // An empty expected text is found at position 0, so for errors 5 and 53 this line checks
        // nothing and the number and routine name decide.
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_NE(text.find("PrintStp"), std::string::npos) << text;
        ErrClear(true);
    }
    EXPECT_TRUE(output.jobs.empty()) << "nothing is printed on a fault";
}

TEST_F(TemplatePrintingTest, LabelTokensAndTheirSlices) {
    // The four values come back through $$AU$, $$TI$, $$SE$ and $$DW$ in this order.
    CurrentItem() = {"Eco, Umberto", "Il nome della rosa", "853 ECO", "853.914"};
    const std::string file = WriteFile(
        "etic.txt",
        "$$NI$|$$NE$|$$C1$|$$C2$|$$AU$|$$TI$|$$TIP001,010$|$$SE$|$$DW$|$$ZZ$|$$<U_CODICE>P003,004$|"
        "$$<U_NOME>$|$$<U_PASS>$|$$<TITOLO>$$$ES$");
    // The code fills both $$NI$ and U_CODICE, the 2 fills $$NE$, and the name fills both $$C1$ and
    // U_NOME; the last, empty argument leaves $$C2$ and U_PASS blank. P003,004 cuts "0000" out of
    // AB000012.
    EXPECT_TRUE(PrintEtic(file, "ETICHETTE", "AB000012", 2, "Rossi Mario", ""));
    EXPECT_EQ(Printed(),
              "AB000012|2|Rossi Mario||Eco, Umberto|Il nome della rosa||853 ECO|853.914||0000|"
              "Rossi Mario||\x1B")
        << "two-letter tokens take no slice; unknown tokens and fields print nothing";
    EXPECT_EQ(output.jobs.back().target, "ETICHETTE");
}

TEST_F(TemplatePrintingTest, LabelThatCannotPrintSaysSo) {
    const std::string file = WriteFile("etic.txt", "$$NI$");
    // A missing port or an empty template is reported by the return value; the faults further down
    // are raised as errors.
    EXPECT_FALSE(PrintEtic(file, "", "AB1")) << "no port: nothing sent";
    EXPECT_FALSE(PrintEtic(WriteFile("vuoto.txt", ""), "ETICHETTE", "AB1"))
        << "empty template: nothing sent";
    EXPECT_TRUE(output.jobs.empty());
    std::string text;
    EXPECT_EQ(
        ErrorOf([&] { PrintEtic(WriteFile("x.txt", "/* aperto"), "ETICHETTE", "AB1"); }, &text),
        ErrPrinting);
    EXPECT_NE(text.find("IMPOSSIBILE STAMPARE L'ETICHETTA"), std::string::npos) << text;
    ErrClear(true);
    EXPECT_EQ(ErrorOf([&] { PrintEtic(dir.file("manca.txt"), "ETICHETTE", "AB1"); }), 53);
    ErrClear(true);
    // Makes the output refuse the job, so a sound template still ends in ErrPrinting.
    output.failQueues = true;
    EXPECT_EQ(ErrorOf([&] { PrintEtic(file, "NESSUNA", "AB1"); }), ErrPrinting);
}

// Record prints, labels and request slips share one slice rule: "P", three
// digits of start (from 1), any character, three digits of length; anything
// else after a "P" is a fault of the template and prints nothing.
TEST_F(TemplatePrintingTest, SlicesOfFieldTokensAndTheirFaults) {
    AddField("TITOLO", "Il nome della rosa"); // 18 characters
    struct Case {
        const char* token;
        const char* printed; // nullptr: the print fails as a fault of the template
    } const cases[] = {
        {"$$<TITOLO>P005,010$", "ome della "},
        {"$$<TITOLO>P001.003$", "Il "},
        {"$$<TITOLO>P015,010$", "rosa"},
        {"$$<TITOLO>P019,005$", ""},
        {"$$<TITOLO>P001,000$", ""},
        {"$$<TITOLO>P000,005$", nullptr},
        {"$$<TITOLO>P0A1,005$", nullptr},
        {"$$<TITOLO>P001,05$", nullptr},
        {"$$<TITOLO>P$", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        // Printed() expects a single job, so the one from the previous case or print must go
        // first.
        output.jobs.clear();
        ErrClear(true);
        const std::string file = WriteFile("slice.stp", std::string("[") + c.token + "]");
        std::string text;
        const int error = ErrorOf([&] { PrintStp(mask, file, "TEXTPRINTER"); }, &text);
        if (c.printed) {
            EXPECT_EQ(error, 0) << text;
            EXPECT_EQ(Printed(), std::string("[") + c.printed + "]");
        } else {
            EXPECT_EQ(error, ErrGeneral);
            EXPECT_NE(text.find("ERRORE FILE STP"), std::string::npos) << text;
            EXPECT_TRUE(output.jobs.empty());
        }
        // The same token in a card template, with the patron code in its place.
        output.jobs.clear();
        ErrClear(true);
        std::string card = c.token;
        // Six characters of name become eight and the slice stays untouched. The title text is
        // passed as the code, so the same expected slices hold for the card.
        card.replace(card.find("TITOLO"), 6, "U_CODICE");
        const std::string label = WriteFile("tessera.txt", "[" + card + "]");
        const int labelError =
            ErrorOf([&] { PrintEtic(label, "TESSERE", "Il nome della rosa"); }, &text);
        if (c.printed) {
            EXPECT_EQ(labelError, 0) << text;
            EXPECT_EQ(Printed(), std::string("[") + c.printed + "]");
        } else {
            EXPECT_EQ(labelError, ErrGeneral);
            EXPECT_TRUE(output.jobs.empty());
        }
    }
    ErrClear(true);
}

// The arguments are the token's start, its whole length with both dollar groups, the value, and
// the width of the name with its angle brackets. `$$<NOME>P002,003$` is 17 long and `<NOME>` is 6
// wide, so the P is looked for at 1 + 2 + 6 = 9.
TEST_F(TemplatePrintingTest, ReplaceStpTokenCutsTheSliceAfterTheNameWidth) {
    std::string text = "x$$<NOME>P002,003$y";
    EXPECT_EQ(ReplaceStpToken(text, 1, 17, "ABCDEF", 6), 3u);
    EXPECT_EQ(text, "xBCDy");
    text = "x$$NI$y";
    ReplaceStpToken(text, 1, 5, "12", 2);
    EXPECT_EQ(text, "x12y");
    text = "$$<N>P009,003$";
    ReplaceStpToken(text, 0, 14, "ABC", 3);
    EXPECT_EQ(text, "") << "a slice past the end is empty";
}

} // namespace
} // namespace kora
