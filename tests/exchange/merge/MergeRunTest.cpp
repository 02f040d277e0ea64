// The merge run over a catalogue with gaps in its UNKs: ranges counted in
// records from the first UNK, counters, the next start, the hand-backs of
// the record editor in one loop, a failing step ending the run, and the
// holdings conversion table.

#include "exchange/merge/MergeRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "common/Dialogs.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/WordSplit.h"
#include "maintenance/formats/TagsToFields.h"
#include "platform/vb/Conversion.h"
#include "support/ArchiveWriter.h"
#include "support/ScratchDir.h"

namespace kora {
namespace {

// Drives MergeRun over a four-record catalogue and a three-record archive, with fakes in place of
// the catalogue and the candidate store. Peers() hands the run pointers to the fixture's objects
// and callbacks that note what was saved or sent, and a test replaces the callbacks it wants to
// watch. The run takes a record from the catalogue, seeks it in the archive and then stores its
// candidates or hands one to the editor. Its counters and next start are kept in m_procedure, so a
// test that runs more than once has to reset them and the stored rows.
MaskCollection Mask() {
    MaskCollection mask;
    const char* names[] = {"UNK", "AUT", "ANNO"};
    const char* tags[] = {"", "17", "11"};
    for (int i = 0; i < 3; ++i) {
        auto field = std::make_shared<MaskField>();
        field->Fieldname = names[i];
        // The tags are those the archive records use for author and year; UNK has none, as it
        // belongs to the catalogue alone.
        field->FieldTag = tags[i];
        field->QTag = tags[i];
        // Positions 1 to 3 are relied on elsewhere: Load and Store use Item(1) to Item(3), and the
        // procedure's criteria and Fields name 2 and 3.
        field->Index = static_cast<std::int16_t>(i + 1);
        mask.Add(field, vb::Variant(std::string(names[i])));
    }
    return mask;
}

struct Book {
    std::int32_t unk;
    std::string author;
    std::string year;
};

// A cursor over a list that has to be in ascending UNK order. SeekFrom and MoveNext place m_at,
// and CurrentUnk and Load may be called only after one of them returned true.
class FakeCatalogue : public MergeCatalogue {
public:
    explicit FakeCatalogue(std::vector<Book> books) : m_books(std::move(books)) {}
    // Stops at the first UNK not below the one sought, so a gap is stepped over: 3 finds 5. Beyond
    // the last UNK, 10 for instance, it returns false and m_at is left past the end.
    bool SeekFrom(std::int32_t unk) override {
        for (m_at = 0; m_at < m_books.size(); ++m_at)
            if (m_books[m_at].unk >= unk) return true;
        return false;
    }
    bool MoveNext() override { return ++m_at < m_books.size(); }
    std::int32_t CurrentUnk() override { return m_books[m_at].unk; }
    // The text returned counts positions, not UNKs: UNK 5 is "Record 2", a caption the pause test
    // waits for.
    std::string Load(MaskCollection& record) override {
        record.Item(1)->FieldValue = vb::Variant(m_books[m_at].unk);
        record.Item(2)->FieldValue = vb::Variant(m_books[m_at].author);
        record.Item(3)->FieldValue = vb::Variant(m_books[m_at].year);
        return "Record " + std::to_string(m_at + 1);
    }

private:
    std::vector<Book> m_books;
    std::size_t m_at = 0;
};

// Keeps in memory what the run stores: rows lists archive records by catalogue UNK, and holdings
// lists item keys by archive record. The list given to SetHoldings stays in force until it is
// replaced, so the run has to set it for each candidate.
class FakeStore : public MergeCandidateStore {
public:
    bool HasCandidates(std::int32_t unk) override { return rows.count(unk) != 0; }
    void SetHoldings(HoldingsList list) override { m_next = std::move(list); }
    bool Store(std::int32_t unk, std::int32_t archiveRecord, MaskCollection& fields) override {
        // Fails as many times as the test asked, before anything is recorded, so a refused
        // candidate leaves neither row nor holdings.
        if (failures > 0) {
            --failures;
            return false;
        }
        // The mask has to carry the catalogue record's UNK, not only the argument.
        EXPECT_EQ(vb::CLng(fields.Item(1)->FieldValue), unk);
        rows[unk].push_back(archiveRecord);
        // An entry arises only for a candidate that has items, so an empty map means that no
        // holdings travelled at all.
        for (const auto& h : m_next)
            holdings[archiveRecord].push_back(vb::CStr(h->Item(1)->FieldValue));
        return true;
    }
    std::map<std::int32_t, std::vector<std::string>> holdings;
    HoldingsList m_next;
    std::map<std::int32_t, std::vector<std::int32_t>> rows;
    int failures = 0;
};

class MergeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(m_dir.file("STOPWORD.LST"), std::ios::binary) << "IL\r\n";
        std::ofstream(m_dir.file("ENDWORD.LST"), std::ios::binary) << "32\r\n";
        SetDbPath(m_dir.file("DEMO.MDB"));
        ResetWordLists();
        // Answers queued by an earlier test would otherwise be given to this one's messages.
        ClearNextAnswers();
        test::ArchiveWriter writer;
        writer.AddRecord({{{1, "A1"}, {17, "Rossi, Mario"}, {11, "1950"}}});
        // A2 and A3 agree in author and year, so the catalogue's Verdi record finds two
        // candidates, while Rossi 1950 finds one.
        writer.AddRecord({{{1, "A2"}, {17, "Verdi, Ada"}, {11, "1960"}}});
        writer.AddRecord({{{1, "A3"}, {17, "Verdi, Ada"}, {11, "1960"}}});
        writer.SetHoldingsFieldCount(3);
        // A1: one item without a key, one with; A2 none; A3 one.
        writer.AddHoldings("A1", {"A1", "", "MAG 1"});
        writer.AddHoldings("A1", {"A1", "INV1", "MAG 2"});
        writer.AddHoldings("A3", {"A3", "INV3", "MAG 3"});
        writer.AddIndex(17, 2, {{"ROSSI, MARIO", {1}}, {"VERDI, ADA", {2, 3}}});
        writer.AddIndex(11, 2, {{"1950", {1}}, {"1960", {2, 3}}});
        writer.Write(m_dir.file("ARCH"));
        m_procedure.ArchiveFile = m_dir.file("ARCH.DBR");
        m_procedure.StartRec = 1;
        m_procedure.Threshold = 5;
        // Check() refuses the procedure when this is 0, as the preconditions test shows.
        m_procedure.NoFilter = 1;
        // 0 is the automatic run, which stores what it finds; the interactive tests set -1.
        m_procedure.Mode = 0;
        m_procedure.Fields = {2, 3};
        ProcValid author;
        author.IndexNo = 17;
        // Slots hold mask positions: 2 is AUT, sought in index 17, and 3 is ANNO, sought in index
        // 11. A candidate must satisfy both.
        author.FieldIdx[0] = 2;
        ProcValid year;
        year.IndexNo = 11;
        year.FieldIdx[0] = 3;
        m_procedure.Valids = {author, year};
    }

    // Returns a fresh set each time, so a test can change its copy freely. The pointers and
    // callbacks refer to the fixture, which outlives each run. ShowFound, Progress, Caption,
    // DoEvents and NewHoldings are left unset, and the automatic tests run without them.
    MergeRunPeers Peers() {
        MergeRunPeers peers;
        peers.Catalogue = &m_catalogue;
        peers.Record = &m_record;
        peers.ArchiveFields = &m_archiveFields;
        peers.Candidates = &m_store;
        peers.ProcedureNumber = 1;
        peers.Save = [this] { ++m_saves; };
        peers.SendToEditor = [this](const std::string& m) { m_sent.push_back(m); };
        return peers;
    }

    test::ScratchDir m_dir;
    ProcParms m_procedure;
    // UNKs with gaps; 7 has no duplicate, 9 has two.
    FakeCatalogue m_catalogue{{{2, "Rossi, Mario", "1950"},
                               {5, "Bianchi, Ugo", "1950"},
                               {7, "Rossi, Mario", "1999"},
                               {9, "Verdi, Ada", "1960"}}};
    MaskCollection m_record = Mask();
    MaskCollection m_archiveFields = Mask();
    FakeStore m_store;
    int m_saves = 0;
    std::vector<std::string> m_sent;
};

TEST_F(MergeRunTest, AnAutomaticRunCountsItsRecordsFromTheFirstUnkSought) {
    // StartRec is the UNK sought first, then the count of the records
    // examined; the run ends past FinalRec records or at the end of the set,
    // where StartRec stays on the last one examined.
    struct Case {
        std::int32_t start, final;
        std::map<std::int32_t, std::vector<std::int32_t>> rows;
        std::int32_t read, nextStart;
    } cases[] = {
        {1, 0, {{2, {1}}, {9, {2, 3}}}, 4, 4},
        {2, 5, {{2, {1}}, {9, {2, 3}}}, 4, 5},
        // FinalRec equal to StartRec: exactly one record.
        {5, 5, {}, 1, 6},
        {2, 3, {{2, {1}}}, 2, 4},
        // With gaps, at most FinalRec - StartRec + 1 records.
        {3, 4, {}, 2, 5},
        {3, 8, {{9, {2, 3}}}, 3, 5},
    };
    // For 3 to 4 the first record sought is UNK 5 and two are allowed, so 5 and 7 are read and the
    // next start is 3 + 2 = 5. For 3 to 8 the set ends after 5, 7 and 9, and the start stays on
    // the third, 3 + 2 = 5. A FinalRec of 0 sets no limit.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.final));
        // Rows left from the previous case would make the run skip those records.
        m_store.rows.clear();
        m_procedure.StartRec = c.start;
        m_procedure.FinalRec = c.final;
        m_procedure.ReadCount = 0;
        MergeRun run(m_procedure, Peers());
        run.Start();
        EXPECT_EQ(run.CurrentMode(), MergeRun::Idle);
        EXPECT_EQ(m_store.rows, c.rows);
        EXPECT_EQ(m_procedure.ReadCount, c.read);
        EXPECT_EQ(m_procedure.StartRec, c.nextStart);
    }
}

TEST_F(MergeRunTest, RecordsThatAlreadyHaveCandidatesAreNeitherCountedNorSought) {
    // Seeking UNK 9 would give {2, 3}; the single 3 put here shows that the row was left alone.
    // The records read are then 2, 5 and 7, of which only 2 finds a candidate.
    m_store.rows[9] = {3};
    MergeRun run(m_procedure, Peers());
    run.Start();
    EXPECT_EQ(m_procedure.ReadCount, 3);
    EXPECT_EQ(m_store.rows[9], std::vector<std::int32_t>{3});
    EXPECT_EQ(m_procedure.FoundCount, 1);
}

TEST_F(MergeRunTest, UnattendedUpdatesHandBackIntoTheOneLoop) {
    m_procedure.UpdateDb = 1;
    // The callback needs the run, but the run is constructed from the callbacks, so the pointer is
    // filled in between construction and Start().
    MergeRun* running = nullptr;
    int depth = 0;
    int deepest = 0;
    MergeRunPeers peers = Peers();
    // Called from within the run's loop, and it hands back before it returns. The depth shows how
    // many such calls are open at once.
    peers.SendToEditor = [&](const std::string& m) {
        m_sent.push_back(m);
        deepest = std::max(deepest, ++depth);
        // The editor saves the record and hands back at once.
        SetDialogResult(3);
        running->LinkLabel("MERGE-UPDATE");
        --depth;
    };
    MergeRun run(m_procedure, peers);
    running = &run;
    run.Start();
    EXPECT_EQ(m_sent, std::vector<std::string>{"MERGE-UPDATE,1"});
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(m_procedure.ConfirmedCount, 1);
    // Record 9 has two candidates: stored for the validation.
    EXPECT_EQ(m_store.rows[9], (std::vector<std::int32_t>{2, 3}));
    // One save for the whole run, not one for each record handed over.
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(run.CurrentMode(), MergeRun::Idle);
}

TEST_F(MergeRunTest, AnInteractiveRunWaitsForTheEditorAndGoesOnWithTheNextRecord) {
    m_procedure.Mode = -1;
    std::vector<std::int32_t> shown;
    MergeRunPeers peers = Peers();
    // Stands in for the user, who picks the first candidate shown: archive record 1 for UNK 2, and
    // 2 for UNK 9.
    peers.ShowFound = [&](bitidx::HeldSet& candidates, std::int32_t, std::int32_t& chosen) {
        chosen = bitidx::Next(*candidates, 0);
        shown.push_back(chosen);
        return 1;
    };
    MergeRun run(m_procedure, peers);
    run.Start();
    EXPECT_EQ(run.CurrentMode(), MergeRun::Waiting);
    EXPECT_EQ(m_sent, std::vector<std::string>{"MERGE-CONFIRMED,1"});
    // While it waits for the editor the run is not over, so nothing is saved yet.
    EXPECT_EQ(m_saves, 0);
    SetDialogResult(2); // cancelled in the editor, which moved about its set meanwhile
    // The run has to find its own place again after UNK 2. Going on from where the editor left the
    // cursor, it would pass the end of the set, and UNK 9 would never be shown.
    m_catalogue.SeekFrom(9);
    run.Resume();
    EXPECT_EQ(run.CurrentMode(), MergeRun::Waiting);
    // Only the result 3 is counted as confirmed; the cancelled hand-over adds nothing, but its
    // record still counts as read.
    EXPECT_EQ(m_procedure.ConfirmedCount, 0);
    SetDialogResult(3);
    run.Resume();
    EXPECT_EQ(run.CurrentMode(), MergeRun::Idle);
    EXPECT_EQ(shown, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(m_procedure.ReadCount, 4);
    EXPECT_EQ(m_procedure.ConfirmedCount, 1);
    EXPECT_EQ(m_procedure.StartRec, 4);
    EXPECT_EQ(m_saves, 1);
}

TEST_F(MergeRunTest, AFailingStepEndsTheRunWithItsMessage) {
    // A store that fails on the first candidate: nothing is tried again,
    // no later record is examined, the procedure is saved where it stood.
    m_store.failures = 1;
    MergeRun run(m_procedure, Peers());
    run.Start();
    EXPECT_EQ(run.CurrentMode(), MergeRun::Idle);
    EXPECT_TRUE(m_store.rows.empty());
    EXPECT_EQ(m_procedure.ReadCount, 1);
    // The start is not moved past the failed record, so the next run examines it again.
    EXPECT_EQ(m_procedure.StartRec, 1);
    EXPECT_EQ(m_saves, 1);
}

TEST_F(MergeRunTest, AWordCountNoRangeCoversEndsTheRun) {
    // Words of the author, with a range that covers one word only.
    m_procedure.Valids[0].Words = 1;
    m_procedure.Valids[0].Range[0] = 1;
    m_procedure.Valids[0].Percent[0] = 100;
    MergeRun run(m_procedure, Peers());
    run.Start();
    EXPECT_EQ(run.CurrentMode(), MergeRun::Idle);
    EXPECT_EQ(m_procedure.ReadCount, 1);
    EXPECT_TRUE(m_store.rows.empty());
    EXPECT_EQ(LastShownMessage().text,
              "Impossibile determinare la percentuale per la validazione.");
}

TEST_F(MergeRunTest, WithTheConversionTableItsLinesConvertTheItemsOrTheRunDoesNotStart) {
    auto peers = [this] {
        MergeRunPeers p = Peers();
        // Called by the run for new holdings masks, so each call returns a separate object. Tag 2
        // selects the second value of a holdings line, the item key: INV1 out of A1, INV1, MAG 2.
        p.NewHoldings = [] {
            auto mask = std::make_shared<MaskCollection>();
            auto field = std::make_shared<MaskField>();
            field->Fieldname = "INV";
            field->FieldTag = "2";
            field->QTag = "2";
            field->Index = 1;
            mask->Add(field, vb::Variant(std::string("INV")));
            return mask;
        };
        return p;
    };
    m_procedure.ConveTbl = -1;
    // An earlier import's table is never the run's.
    MappingOptions().ConversionTable = {{"INV", "OLD"}};
    {
        // Without the list file the run stops before its first record, so StartRec stays at 1 for
        // the second run below.
        MergeRun run(m_procedure, peers());
        run.Start();
        EXPECT_EQ(m_procedure.ReadCount, 0);
        EXPECT_EQ(LastShownMessage().text, DbFolder() + "CONVETBL.LST MANCANTE");
    }
    // The line replaces the beginning INV by NEW, which turns INV1 into NEW1 and INV3 into NEW3.
    std::ofstream(m_dir.file("CONVETBL.LST"), std::ios::binary) << "INV,NEW\r\n";
    MergeRun run(m_procedure, peers());
    run.Start();
    EXPECT_EQ(m_store.holdings[1], std::vector<std::string>{"NEW1"});
    EXPECT_EQ(m_store.holdings[3], std::vector<std::string>{"NEW3"});
    // Cleared because the options outlive the fixture and would reach the next test.
    MappingOptions().ConversionTable.clear();
}

TEST_F(MergeRunTest, WithHoldingsOnlyCandidatesWithAnItemKeyCountAndTheirItemsTravel) {
    MergeRunPeers peers = Peers();
    peers.NewHoldings = [] {
        MaskCollection mask;
        auto field = std::make_shared<MaskField>();
        field->Fieldname = "NRE";
        field->FieldTag = "2";
        field->QTag = "2";
        field->Index = 1;
        mask.Add(field, vb::Variant(std::string("NRE")));
        return std::make_shared<MaskCollection>(std::move(mask));
    };
    // UNK 2 matches A1, whose item without a key is dropped and whose INV1 is kept. UNK 9 matches
    // A2 and A3, but A2 has no items, so only archive record 3 remains.
    MergeRun run(m_procedure, peers);
    run.Start();
    EXPECT_EQ(m_store.rows[2], std::vector<std::int32_t>{1});
    EXPECT_EQ(m_store.rows[9], std::vector<std::int32_t>{3});
    EXPECT_EQ(m_store.holdings[1], std::vector<std::string>{"INV1"});
    EXPECT_EQ(m_store.holdings[3], std::vector<std::string>{"INV3"});
    // NoPosse: the holdings stay behind and every match counts.
    m_store.rows.clear();
    m_store.holdings.clear();
    m_procedure.NoPosse = 1;
    // The first run moved the start forward; without this the second would begin further on in the
    // catalogue.
    m_procedure.StartRec = 1;
    MergeRun without(m_procedure, peers);
    without.Start();
    EXPECT_EQ(m_store.rows[9], (std::vector<std::int32_t>{2, 3}));
    EXPECT_TRUE(m_store.holdings.empty());
}

TEST_F(MergeRunTest, APausedRunGoesOnWithAvviaAndStopsWithFineBeforeItsRecord) {
    struct Case {
        bool stop;
        std::int32_t read, nextStart;
    } cases[] = {{false, 4, 4}, {true, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        m_store.rows.clear();
        m_procedure.StartRec = 1;
        m_procedure.ReadCount = 0;
        MergeRun* running = nullptr;
        int waits = 0;
        MergeRunPeers peers = Peers();
        // " Sospendi " while the second record (UNK 5) is on show.
        peers.Caption = [&](const std::string& status) {
            if (status == "Record 2") running->Pause();
        };
        // The paused run calls this again and again. The first two calls change nothing, and the
        // third ends the pause. The total of 3 also shows that the run does not call it outside a
        // pause.
        peers.DoEvents = [&] {
            if (++waits < 3) return;
            // Start() on a paused run goes on with UNK 5 and reads all 4 records. Stop() ends
            // before UNK 5 is counted, so 1 record is read and the next start is 2.
            if (c.stop)
                running->Stop();
            else
                running->Start();
        };
        MergeRun run(m_procedure, peers);
        running = &run;
        run.Start();
        EXPECT_EQ(run.CurrentMode(), MergeRun::Idle);
        EXPECT_EQ(waits, 3);
        EXPECT_EQ(m_procedure.ReadCount, c.read);
        EXPECT_EQ(m_procedure.StartRec, c.nextStart);
    }
}

using ProgressEvents = std::vector<std::pair<bool, int>>;

TEST_F(MergeRunTest, TheProgressBarFollowsTheRecordsOfTheRangeAndGoesAtTheEnd) {
    // Each event is the bar's visibility and its percentage, rounded down: one of six gives 16 and
    // two give 33. With FinalRec 0 the total is the number of records from the start on, four
    // here. A start beyond the last UNK shows an empty bar and takes it away again.
    struct Case {
        std::int32_t start, final;
        ProgressEvents events;
    } cases[] = {
        {1, 0, {{true, 0}, {true, 25}, {true, 50}, {true, 75}, {true, 100}, {false, 0}}},
        // The bar counts FinalRec - StartRec + 1 records: three of six
        // examined before the end of the set.
        {3, 8, {{true, 0}, {true, 16}, {true, 33}, {true, 50}, {false, 0}}},
        {9, 9, {{true, 0}, {true, 100}, {false, 0}}},
        {10, 0, {{true, 0}, {false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.final));
        m_store.rows.clear();
        m_procedure.StartRec = c.start;
        m_procedure.FinalRec = c.final;
        ProgressEvents events;
        MergeRunPeers peers = Peers();
        peers.Progress = [&](bool visible, int percent) { events.push_back({visible, percent}); };
        MergeRun run(m_procedure, peers);
        run.Start();
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(MergeRunTest, OverManyRecordsTheBarMovesByWholePercentsAndEndsFull) {
    // With more than 100 records one step is less than a percent, so no value may be left out; at
    // 1001 about ten records share a value, which may be reported only once.
    for (int records : {150, 250, 1001}) {
        SCOPED_TRACE(records);
        std::vector<Book> books;
        // An author the archive does not have, so no candidate is stored and just the progress is
        // measured.
        for (int unk = 1; unk <= records; ++unk)
            books.push_back({unk, "Nessuno", "2000"});
        FakeCatalogue catalogue(books);
        m_procedure.StartRec = 1;
        m_procedure.FinalRec = 0;
        std::vector<int> shown;
        bool hidden = false;
        MergeRunPeers peers = Peers();
        peers.Catalogue = &catalogue;
        peers.Progress = [&](bool visible, int percent) {
            if (visible)
                shown.push_back(percent);
            else
                hidden = true;
        };
        MergeRun run(m_procedure, peers);
        run.Start();
        // Every whole percent once, in order, up to a full bar.
        ASSERT_EQ(shown.size(), 101u);
        for (int i = 0; i <= 100; ++i)
            EXPECT_EQ(shown[static_cast<std::size_t>(i)], i);
        EXPECT_TRUE(hidden);
    }
}

TEST_F(MergeRunTest, AHandBackGoesOnWithTheProgressTheRunHad) {
    m_procedure.Mode = -1;
    ProgressEvents events;
    MergeRunPeers peers = Peers();
    peers.ShowFound = [&](bitidx::HeldSet& candidates, std::int32_t, std::int32_t& chosen) {
        chosen = bitidx::Next(*candidates, 0);
        return 1;
    };
    peers.Progress = [&](bool visible, int percent) { events.push_back({visible, percent}); };
    MergeRun run(m_procedure, peers);
    run.Start();
    // Waiting for the editor over the first record: the bar stays.
    EXPECT_EQ(events, (ProgressEvents{{true, 0}, {true, 25}}));
    // After the hand-back the run passes UNK 5 and 7, which have no candidates, and waits again
    // over UNK 9, with all four records done.
    SetDialogResult(3);
    run.Resume();
    EXPECT_EQ(run.Progress().Done(), 4);
    SetDialogResult(3);
    run.Resume();
    // The whole list is compared, so a bar that started again at 0 or was hidden while waiting
    // would show up as an extra event.
    EXPECT_EQ(events, (ProgressEvents{
                          {true, 0}, {true, 25}, {true, 50}, {true, 75}, {true, 100}, {false, 0}}));
}

TEST_F(MergeRunTest, PreconditionsStopTheRunBeforeAnyFileIsOpened) {
    // Each change breaks one condition of a procedure that is otherwise able to run, so a refusal
    // can have only that cause.
    struct Case {
        std::function<void(ProcParms&)> change;
    } cases[] = {{[](ProcParms& p) { p.Threshold = 0; }},
                 {[](ProcParms& p) { p.StartRec = 0; }},
                 {[](ProcParms& p) { p.FinalRec = 3, p.StartRec = 4; }},
                 {[](ProcParms& p) { p.ArchiveFile.clear(); }},
                 {[](ProcParms& p) { p.NoFilter = 0; }},
                 {[](ProcParms& p) { p.Valids.clear(); }},
                 {[](ProcParms& p) { p.Fields.clear(); }}};
    for (const Case& c : cases) {
        ProcParms saved = m_procedure;
        c.change(m_procedure);
        SetNextAnswer(1);
        MergeRun run(m_procedure, Peers());
        EXPECT_FALSE(run.Check());
        // Start() has to refuse as well, not only Check(): no record is read and the procedure is
        // not saved.
        run.Start();
        EXPECT_EQ(m_procedure.ReadCount, 0);
        EXPECT_EQ(m_saves, 0);
        // Put back so that the next case again starts from the valid procedure.
        m_procedure = saved;
    }
}

} // namespace
} // namespace kora
