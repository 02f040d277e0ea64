/*
 * Runs the card and label batches and compares the bytes of the print jobs they produce.
 * MakeCatalogue builds a small database in the fixture's directory. The inventory and patron runs
 * select from it, ask for confirmation through BatchProgress, and then fill a template once per
 * item found. PrintCardRange and PrintLabelRange instead count through numbers, the latter
 * fetching each item's data through a lookup hook. CurrentItem is shared state outside the
 * fixture, so it is saved and restored around each test.
 */
#include "printing/LabelBatches.h"

#include "PrintingFixture.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/DaoTestSupport.h"
#include "platform/dao/Workspace.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

// The operator: answers Yes to the question, OK to the rest, and keeps
// what was shown.
class RecordingProgress : public BatchProgress {
public:
    void Status(const std::string& text) override { status = text; }
    int Message(const std::string& text, int flags, const std::string& title) override {
        messages.push_back(text);
        titles.push_back(title);
        // The low three bits of the flags select the set of buttons and the icon sits in higher
        // bits, so the mask recognises a Yes/No question whatever its icon.
        return (flags & 7) == mb::YesNo ? answer : mb::IdOk;
    }
    std::vector<std::string> messages;
    std::vector<std::string> titles;
    std::string status;
    // Used for Yes/No questions only; a test sets it to IdNo to refuse the run.
    int answer = mb::IdYes;
};

class LabelBatchesTest : public test::PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        m_item = CurrentItem();
        // The brackets mark where a job begins and ends, and the bars keep empty fields visible in
        // the expected text, as in "[AB000012|||2]".
        label = {WriteFile("ETICHE.TXT", "[$$NI$|$$AU$|$$TI$|$$SE$|$$DW$|$$C1$]"), "ETICHETTE"};
        card = {WriteFile("TESSERA.TXT", "[$$<U_CODICE>$|$$<U_NOME>$|$$<U_PASS>$|$$NE$]"),
                "TESSERE"};
    }
    void TearDown() override {
        // Tests that never call MakeCatalogue leave this pointer null. An open database is closed
        // before the base fixture is torn down, as its file lives in that fixture's directory.
        if (db) db->Close();
        CurrentItem() = m_item;
        PrintingTest::TearDown();
    }

    void MakeCatalogue(int items) {
        db = dao::engine().CreateDatabase(dir.file("CATALOGO.MDB"));
        test::MakeTable(db, "Q_LIBRI",
                        {{"M_NINVENT", dao::dbText, 12},
                         {"M_SEGNAT", dao::dbText, 20},
                         {"M_AUT", dao::dbText, 40},
                         {"M_TIT", dao::dbText, 60},
                         {"DEWEY", dao::dbText, 12}});
        test::MakeTable(db, "Q_UTENTI",
                        {{"U_CODICE", dao::dbText, 8},
                         {"U_NOME", dao::dbText, 40},
                         {"U_PASS", dao::dbText, 8},
                         {"U_DATNAS", dao::dbDate, 0},
                         {"U_INDRES", dao::dbText, 40},
                         {"U_CAPRES", dao::dbText, 5},
                         {"U_CITRES", dao::dbText, 30},
                         {"U_INDDOM", dao::dbText, 40},
                         {"U_CAPDOM", dao::dbText, 5},
                         {"U_CITDOM", dao::dbText, 30}});
        test::MakeTable(db, "Q_MOVIM",
                        {{"M_CODICE", dao::dbText, 8},
                         {"M_FLAG", dao::dbText, 1},
                         {"M_DATACON", dao::dbDate, 0}});
        auto ws = dao::engine().Workspaces(0);
        // One transaction for all the rows avoids a commit for each insert, which matters with 250
        // items.
        ws->BeginTrans();
        for (int i = 1; i <= items; ++i) {
            const std::string n = std::to_string(i);
            // Pads every number to a fixed width: item 12 gets inventory AB00000012, shelf mark
            // S000012 and class 812. The count must stay within six digits, because 6 - n.size()
            // is unsigned and would wrap round.
            db->Execute(
                "INSERT INTO Q_LIBRI (M_NINVENT, M_SEGNAT, M_AUT, M_TIT, DEWEY) VALUES ('AB" +
                std::string(10 - 2 - n.size(), '0') + n + "', 'S" + std::string(6 - n.size(), '0') +
                n + "', 'Autore " + n + "', 'Titolo " + n + "', '8" + n + "')");
        }
        ws->CommitTrans();
        db->Execute("INSERT INTO Q_UTENTI (U_CODICE, U_NOME, U_PASS) VALUES ('AB000001', 'Rossi "
                    "Mario', 'segreto')");
        db->Execute("INSERT INTO Q_UTENTI (U_CODICE, U_NOME) VALUES ('AB000002', 'Bianchi Anna')");
        db->Execute("INSERT INTO Q_UTENTI (U_CODICE, U_NOME) VALUES ('AB000003', 'Verdi Carlo')");
        // The loans differ so that the selections can be told apart: AB000002 has two rows with
        // flag 4, AB000003 one with flag 0, and AB000001 none.
        db->Execute("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_DATACON) VALUES ('AB000002', '4', "
                    "#2026-12-01#)");
        db->Execute("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_DATACON) VALUES ('AB000002', '4', "
                    "#2026-12-02#)");
        db->Execute("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_DATACON) VALUES ('AB000003', '0', "
                    "#2026-01-10#)");
    }

    std::vector<std::string> Printed() const {
        std::vector<std::string> bytes;
        for (const auto& job : output.jobs)
            bytes.push_back(job.bytes);
        return bytes;
    }

    BatchTarget label;
    BatchTarget card;
    dao::DatabasePtr db;

private:
    CurrentItemRecord m_item;
};

TEST_F(LabelBatchesTest, CardCodesFromTheTypedNumber) {
    // Codes 12 to 14 give three jobs, not six: the two copies are written into each job as a
    // number, and the return value counts codes.
    EXPECT_EQ(PrintCardRange(card, "12", 14, 2, "AB", 8), 3);
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"[AB000012|||2]", "[AB000013|||2]", "[AB000014|||2]"}));
    output.jobs.clear();
    // A final number of 0 means the starting code alone.
    EXPECT_EQ(PrintCardRange(card, "ab000012", 0, 1, "AB", 8), 1)
        << "a whole code is the same as its number";
    EXPECT_EQ(Printed(), (std::vector<std::string>{"[AB000012|||1]"}));
    output.jobs.clear();
    EXPECT_EQ(PrintCardRange(card, "12", 11, 1, "AB", 8), 0)
        << "a final number below the start prints nothing";

    std::string text;
    EXPECT_EQ(ErrorOf([&] { PrintCardRange(card, "123456789", 0, 1, "AB", 8); }, &text),
              ErrGeneral);
    EXPECT_EQ(vb::UCase(text), "CODICE AB12345678 ERRATO");
    EXPECT_EQ(ErrorOf([&] { PrintCardRange(card, "AB", 0, 1, "AB", 8); }, &text), ErrGeneral);
    EXPECT_NE(vb::UCase(text).find("SPECIFICARE IL NUMERO DI CODICE"), std::string::npos) << text;
    // The run stops where the numbers outgrow the code.
    EXPECT_EQ(ErrorOf([&] { PrintCardRange(card, "999998", 1000001, 1, "AB", 8); }), 5);
    // The jobs were last cleared before the two rejected codes above, so a total of two also shows
    // that those printed nothing.
    EXPECT_EQ(output.jobs.size(), 2u);
    output.jobs.clear();
    // A target without a printer name is refused before the first card, although its template is
    // valid.
    EXPECT_EQ(ErrorOf(
                  [&] {
                      PrintCardRange({card.TemplatePath, ""}, "12", 14, 1, "AB", 8);
                  },
                  &text),
              ErrGeneral);
    EXPECT_NE(vb::UCase(text).find("STAMPANTE NON IMPOSTATA"), std::string::npos);
    EXPECT_TRUE(output.jobs.empty());
}

TEST_F(LabelBatchesTest, EachLabelShowsItsOwnItem) {
    MakeCatalogue(3);
    // Old values are planted in the shared item so that any field not refreshed for a label would
    // show up as "Vecchio" in its job.
    CurrentItem() = {"Vecchio", "Vecchio", "Vecchio", "Vecchio"};
    // Puts zeros between the prefix and the number to reach ten characters: {"AB", "2"} becomes
    // AB00000002.
    const FormatInvHook formatInv = [](const std::vector<std::string>& parts) {
        return parts[0] + std::string(10 - parts[0].size() - parts[1].size(), '0') + parts[1];
    };
    const ItemLookupHook lookup = [&](const std::string& inventory) {
        return LookupCatalogueItem(*db, inventory);
    };
    // The range runs one past the catalogue, which ends at item 3. Number 4 is still printed and
    // counted, with its inventory number and the extra line but with the catalogue fields blank.
    EXPECT_EQ(PrintLabelRange(label, {"AB", "2"}, 4, 1, "riga", "", formatInv, lookup), 3);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"[AB00000002|Autore 2|Titolo 2|S000002|82|riga]",
                                                   "[AB00000003|Autore 3|Titolo 3|S000003|83|riga]",
                                                   "[AB00000004|||||riga]"}));
}

TEST_F(LabelBatchesTest, InventoryRunPausesAndCountsWhatItPrinted) {
    MakeCatalogue(250);
    WriteFile("CODE39.SFS", "FONT");
    RecordingProgress progress;
    // Either end of the range can be a bare number or a whole code: "1" stands for AB00000001.
    InventoryBatch batch{"1", "AB00000250", InventoryOrder::Inventory, 100, "AB", 10};
    EXPECT_EQ(RunInventoryBatch(*db, batch, label, progress), 250);
    // The font is a job of its own, so there is one job more than the 250 labels that the run
    // returns. With a pause every 100 labels it stops at 100 and 200, and the last 50 lead
    // straight to the closing message.
    ASSERT_EQ(output.jobs.size(), 251u);
    EXPECT_EQ(output.jobs[0].bytes, "FONT") << "the soft font goes once, first";
    EXPECT_EQ(output.jobs[1].bytes, "[AB00000001|Autore 1|Titolo 1|S000001|81|]");
    EXPECT_EQ(progress.messages,
              (std::vector<std::string>{
                  "Inventari trovati: 250 confermi Stampa?", "Pausa - stampati: 100 rimangono: 150",
                  "Pausa - stampati: 200 rimangono: 50", "Stampa Effettuata"}));
    EXPECT_EQ(progress.titles[0], "Stampa Inventari");
    EXPECT_EQ(progress.status, "Stampati: 250");

    // Shelf-mark order, pauses off, a range by number alone.
    output.jobs.clear();
    RecordingProgress quiet;
    batch = {"12", "10", InventoryOrder::ShelfMark, -5, "AB", 10};
    // The range is reversed, so nothing is found and the operator is told so without being asked
    // to confirm.
    EXPECT_EQ(RunInventoryBatch(*db, batch, label, quiet), 0);
    EXPECT_EQ(quiet.messages, (std::vector<std::string>{"Nessun inventario trovato!"}));
    batch = {"10", "12", InventoryOrder::ShelfMark, 0, "AB", 10};
    EXPECT_EQ(RunInventoryBatch(*db, batch, label, quiet), 3);
    EXPECT_EQ(quiet.messages.back(), "Stampa Effettuata");
}

// The runs fail at different points, but each returns 0 and sends no job. A wrong starting number
// is answered with a request for a valid one, while the empty template is reported with the count,
// "Stampati 0 di 5".
TEST_F(LabelBatchesTest, InventoryRunThatCannotPrintSaysSoAndCountsNothing) {
    MakeCatalogue(5);
    struct Case {
        BatchTarget target;
        const char* from;
        const char* shown;
    } cases[] = {
        {{label.TemplatePath, ""}, "1", "STAMPANTE NON IMPOSTATA"},
        {{WriteFile("VUOTO.TXT", ""), "ETICHETTE"},
         "1",
         "Stampati 0 di 5: modello di stampa vuoto"},
        {label, "0", "Indicare numero inventario iniziale"},
        {{dir.file("MANCA.TXT"), "ETICHETTE"}, "1", "Errore 53"},
    };
    for (const Case& c : cases) {
        RecordingProgress progress;
        ClearNextAnswers();
        EXPECT_EQ(RunInventoryBatch(*db, {c.from, "5", InventoryOrder::Title, 0, "AB", 10},
                                    c.target, progress),
                  0)
            << c.shown;
        const std::string shown =
            progress.messages.empty() ? std::string() : progress.messages.back();
        // A failure may be reported through the progress object or in a message box, so the
        // expected text is looked for in both.
        const bool found = shown.find(c.shown) != std::string::npos ||
                           LastShownMessage().text.find(c.shown) != std::string::npos;
        EXPECT_TRUE(found) << c.shown << " / " << shown << " / " << LastShownMessage().text;
    }
    EXPECT_TRUE(output.jobs.empty());
}

TEST_F(LabelBatchesTest, PatronRunsBySelection) {
    MakeCatalogue(0);
    RecordingProgress progress;
    PatronBatch batch;
    batch.Sign = "AB";
    batch.CodeLength = 8;
    batch.Selection = PatronSelection::LoansInProgress;
    // AB000002 is chosen for its two rows with flag 4 and yields a single card. AB000003 has a
    // movement too, but its flag 0 leaves it out.
    EXPECT_EQ(RunPatronBatch(*db, batch, card, progress), 1)
        << "one card per patron, however many loans";
    EXPECT_EQ(Printed(), (std::vector<std::string>{"[AB000002|Bianchi Anna||1]"}));
    EXPECT_EQ(progress.messages.front(), "Tessere trovate: 1 confermi Stampa?");

    output.jobs.clear();
    batch.Selection = PatronSelection::CardRange;
    batch.From = "1";
    batch.To = "AB000002";
    batch.Order = PatronOrder::Card;
    EXPECT_EQ(RunPatronBatch(*db, batch, card, progress), 2);
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"[AB000001|Rossi Mario||1]", "[AB000002|Bianchi Anna||1]"}))
        << "the stored password (a hash) never reaches a card";

    output.jobs.clear();
    batch.Selection = PatronSelection::LastLoanAfter;
    // The date is typed with the day first. Both loans of AB000002, on 1 and 2 December 2026, fall
    // after it and again give one card, while the January loan of AB000003 falls before.
    batch.After = "15/11/2026";
    EXPECT_EQ(RunPatronBatch(*db, batch, card, progress), 1);
    batch.After = "domani";
    // Text that is not a date ends the run with a request for one, and no card is counted.
    EXPECT_EQ(RunPatronBatch(*db, batch, card, progress), 0);
    EXPECT_EQ(progress.messages.back(), "Indicare data ultimo prestito");

    // This selection printed a card at the start of the test, so the empty job list here results
    // from the operator's No and not from an empty selection.
    progress.answer = mb::IdNo;
    output.jobs.clear();
    batch.Selection = PatronSelection::LoansInProgress;
    EXPECT_EQ(RunPatronBatch(*db, batch, card, progress), 0);
    EXPECT_TRUE(output.jobs.empty());
}

} // namespace
} // namespace kora
