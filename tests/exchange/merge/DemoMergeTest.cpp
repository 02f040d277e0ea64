// An archive set holding near-duplicates of demo records (an article
// missing, an accent, another year) merged into the demo catalogue by
// author, title words and year: the duplicates become candidates in
// QMERGE.MDB, the rest not; a run killed in the middle and started again
// ends with the same candidates.

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "common/RecordsetHolder.h"
#include "common/WordSplit.h"
#include "exchange/merge/MergeCandidates.h"
#include "exchange/merge/MergeCatalogueSet.h"
#include "exchange/merge/MergeHoldings.h"
#include "exchange/merge/MergeSession.h"
#include "exchange/merge/MergeValidation.h"
#include "maintenance/DemoDumpSupport.h"
#include "platform/vb/Conversion.h"
#include "support/ArchiveWriter.h"

namespace kora {
namespace {

// Stops the process once it has stored the given number of candidates.
class KillingStore : public MergeCandidateStore {
public:
    // Passes the calls on to the real store and counts the successful ones. It keeps a reference,
    // so the wrapped store has to outlive it.
    KillingStore(MergeCandidateStore& store, int killAfter) : m_store(store), m_left(killAfter) {}
    bool HasCandidates(std::int32_t unk) override { return m_store.HasCandidates(unk); }
    void SetHoldings(HoldingsList holdings) override { m_store.SetHoldings(std::move(holdings)); }
    bool Store(std::int32_t unk, std::int32_t record, MaskCollection& fields) override {
        const bool stored = m_store.Store(unk, record, fields);
        // Counts down after the real store has returned, so the candidate that triggers the kill
        // is already stored. A refused candidate does not count.
        if (stored && --m_left == 0) ::raise(SIGKILL);
        return stored;
    }

private:
    MergeCandidateStore& m_store;
    // Stores left before the kill. Starting from 0 it goes to -1 and below and does not meet 0
    // again, so nothing is killed.
    int m_left;
};

// Fixture with four catalogue records and an archive of five, and the helpers that run a merge or
// an update over them. The derived fixtures change the definition by overriding Definition and
// calling this one first.
class DemoMergeTest : public test::DemoDumpTest {
protected:
    // The legacy tags of title and author, as a site that merges archives has them.
    std::string Definition(const std::string& text) override {
        // The tag numbers 5 and 17 are the ones under which SetUp writes titles and authors into
        // the archive.
        std::string edited =
            test::Edited(text, "TITOLO/L=Titolo/NOEMPTY", "TITOLO/L=Titolo/QTAG=5/NOEMPTY");
        edited = test::Edited(edited, "AUTORE/L=Autore/REPLICABLE",
                              "AUTORE/L=Autore/QTAG=17/REPLICABLE");
        // Item keys as the merged libraries write them, not in this site's form.
        return test::Edited(edited, "INV/L=Inventario/NOEMPTY/FORMAT=INVMASK/",
                            "INV/L=Inventario/NOEMPTY/");
    }
    void SetUp() override {
        test::DemoDumpTest::SetUp();
        // The UPDATE below and the expected results take these four to be UNK 1 to 4 in this
        // order.
        AddTitles({{"Il nome della rosa", "1980"},
                   {"Cuore", "1886"},
                   {"Pinocchio", "1883"},
                   {"I promessi sposi", "1840"}});
        dao::DatabasePtr raw = dao::engine().OpenDatabase(m_folder.Mdb());
        const char* authors[] = {"Eco", "De Amicis", "Collodi", "Manzoni"};
        for (int unk = 1; unk <= 4; ++unk)
            raw->Execute("UPDATE CATALOGO SET AUTORE='" + std::string(authors[unk - 1]) +
                         "' WHERE UNK=" + std::to_string(unk));
        raw->Close();
        // Articles and prepositions listed here are left out of the title index written below, so
        // both sides must follow the same list.
        std::ofstream(m_folder.File("STOPWORD.LST"), std::ios::binary) << "DI\r\nI\r\nIL\r\nLE\r\n";
        std::ofstream(m_folder.File("ENDWORD.LST"), std::ios::binary) << "32\r\n44\r\n";
        ResetWordLists();
        // 1: the rose without its article; 2: Cuore of another year; 3: the
        // puppet under a longer title; 4: the betrothed with an accent; 5:
        // a book the catalogue lacks.
        test::ArchiveWriter writer;
        // Records are numbered from 1 in the order they are added, and the index entries below
        // refer to them by that number.
        writer.AddRecord({{{1, "ARC0000001"}, {5, "Nome della rosa"}, {17, "Eco"}, {11, "1980"}}});
        writer.AddRecord({{{1, "ARC0000002"}, {5, "Cuore"}, {17, "De Amicis"}, {11, "1900"}}});
        writer.AddRecord(
            {{{1, "ARC0000003"}, {5, "Le avventure di Pinocchio"}, {17, "Collodi"}, {11, "1883"}}});
        writer.AddRecord(
            {{{1, "ARC0000004"}, {5, "I promessi spòsi"}, {17, "Manzoni"}, {11, "1840"}}});
        writer.AddRecord({{{1, "ARC0000005"}, {5, "Il gattopardo"}, {17, "Tomasi"}, {11, "1958"}}});
        // Three values a row: the identifier of the record, the inventory key and the shelf mark.
        writer.SetHoldingsFieldCount(3);
        writer.AddHoldings("ARC0000001", {"ARC0000001", "INV000001", "NAR 1"});
        writer.AddHoldings("ARC0000001", {"ARC0000001", "INV000009", "NAR 9"});
        writer.AddHoldings("ARC0000003", {"ARC0000003", "04000003", "NAR 3"});
        // An item without a key: the update tests expect neither an empty nor a Null key among the
        // stored items, while its neighbour INV000014 is copied.
        writer.AddHoldings("ARC0000004", {"ARC0000004", "", "NAR 4"});
        writer.AddHoldings("ARC0000004", {"ARC0000004", "INV000014", "NAR 14"});
        // The indexes are written by hand and must agree with the records above: upper-case keys
        // in ascending order, with the numbers of the records that hold them. An author is filed
        // under the whole name, DE AMICIS, and not word by word.
        writer.AddIndex(17, 2,
                        {{"COLLODI", {3}},
                         {"DE AMICIS", {2}},
                         {"ECO", {1}},
                         {"MANZONI", {4}},
                         {"TOMASI", {5}}});
        // Title words without those in STOPWORD.LST: "Il gattopardo" gives GATTOPARDO alone, while
        // DELLA is not in the list and stays.
        writer.AddIndex(5, 2,
                        {{"AVVENTURE", {3}},
                         {"CUORE", {2}},
                         {"DELLA", {1}},
                         {"GATTOPARDO", {5}},
                         {"NOME", {1}},
                         {"PINOCCHIO", {3}},
                         {"PROMESSI", {4}},
                         {"ROSA", {1}},
                         {"SPÒSI", {4}}});
        // Cuore is filed under 1900 here against 1886 in the catalogue, the difference that must
        // keep it from becoming a candidate.
        writer.AddIndex(
            11, 2, {{"1840", {4}}, {"1883", {3}}, {"1900", {2}}, {"1958", {5}}, {"1980", {1}}});
        writer.Write(m_dir.file("FONDO"));
    }

    // Describes the merge: which archive index is checked against which catalogue field, and which
    // fields are taken over. The field positions are looked up in the open database, so they
    // follow the definition of the fixture.
    ProcParms MergeProcedure(DbObj& db) {
        ProcParms p;
        p.Name = "Fusione del fondo";
        p.ArchiveFile = m_dir.file("FONDO.DBR");
        p.StartRec = 1;
        p.Threshold = 5;
        p.NoFilter = 1;
        p.NoPosse = 1;
        p.Mode = 0;
        ProcValid author;
        author.IndexNo = 17;
        author.FieldIdx[0] = IndexOf(db, "CATALOGO", "AUTORE");
        ProcValid title;
        title.IndexNo = 5;
        title.FieldIdx[0] = IndexOf(db, "CATALOGO", "TITOLO");
        // The title is compared by its words, which is how "Nome della rosa" can meet "Il nome
        // della rosa".
        title.Words = 1;
        title.Range = {3, 6, 6};
        title.Percent = {50, 75, 50};
        ProcValid year;
        year.IndexNo = 11;
        year.FieldIdx[0] = IndexOf(db, "CATALOGO", "ANNO");
        p.Valids = {author, title, year};
        // Title and author are the fields handed over; the year serves for matching and is not
        // among them.
        p.Fields = {title.FieldIdx[0], author.FieldIdx[0]};
        return p;
    }

    // Runs the merge over the demo; killAfter stores ends the process.
    void Merge(int killAfter = 0) {
        // The database is opened first because the procedure needs the field positions from it.
        DbObj& db = Open();
        ProcParms procedure = MergeProcedure(db);
        const std::string set = db.OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY");
        // A second recordset on the same table, so the fields read from the archive do not
        // overwrite those of the catalogue record they are compared with.
        std::string other = db.OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY", true);
        MergeCandidateDb candidates(m_folder.File(""), db.TableDef(set), nullptr);
        candidates.Open();
        KillingStore killing(candidates, killAfter);
        MergeCatalogueSet catalogue(db, set);
        MergeRunPeers peers;
        peers.Catalogue = &catalogue;
        peers.Record = db.MFIELDS(set).get();
        peers.ArchiveFields = db.MFIELDS(other).get();
        // The two branches have different pointer types, so one is cast to the common base and the
        // other converts to it.
        peers.Candidates =
            killAfter > 0 ? static_cast<MergeCandidateStore*>(&killing) : &candidates;
        // Copies the procedure as it stands at each save. The local one ends with this method, so
        // the tests read the counters from m_saved.
        peers.Save = [&] { m_saved = procedure; };
        MergeRun run(procedure, peers);
        run.Start();
        candidates.Close();
        db.CloseRecordset(other);
        Close();
    }

    // Pairs the UNK of the catalogue record with the title of the archive record found for it.
    // Being a set, it shows two equal rows as one.
    std::set<std::pair<int, std::string>> Candidates() {
        std::set<std::pair<int, std::string>> rows;
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.File("QMERGE.MDB"));
        {
            // The holder sits in a block of its own so that it is gone before the database is
            // closed.
            RecordsetHolder rs(
                db->OpenRecordset("SELECT UNK, TITOLO FROM CATALOGO_MAIN", dao::dbOpenSnapshot));
            for (; !rs->Eof(); rs->MoveNext())
                rows.insert({vb::CLng(rs->Value("UNK")), vb::CStr(rs->Value("TITOLO"))});
        }
        db->Close();
        return rows;
    }

    // An unattended update of every record with one candidate, the editor
    // saving at once, the holdings written for the site given.
    void UpdateWithHoldings(const std::string& site) {
        DbObj& db = Open();
        ProcParms procedure = MergeProcedure(db);
        // Overrides the two settings of MergeProcedure for this run: holdings are taken along and
        // the catalogue is updated.
        procedure.NoPosse = 0;
        procedure.UpdateDb = 1;
        const std::string set = db.OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY");
        std::string other = db.OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY", true);
        std::string holdingsSet = db.OpenRecordset("TEST", "POSSEDUTO", 1, "PRIMARY");
        // Names of the recordsets opened by NewHoldings, kept so that they can be closed after the
        // run.
        std::vector<std::string> itemSets;
        MergeCandidateDb candidates(m_folder.File(""), db.TableDef(set), nullptr);
        candidates.Open();
        MergeCatalogueSet catalogue(db, set);
        MergeHoldingsTarget target{&db, holdingsSet, "INV", "CATALOGO", "TEST", site};
        // The editor callback needs the run, but the run is built from the callbacks. The callback
        // captures this pointer by reference and sees the address assigned further down, which
        // must happen before Start.
        MergeRun* running = nullptr;
        MergeRunPeers peers;
        peers.Catalogue = &catalogue;
        peers.Record = db.MFIELDS(set).get();
        peers.ArchiveFields = db.MFIELDS(other).get();
        peers.Candidates = &candidates;
        peers.Save = [&] { m_saved = procedure; };
        peers.NewHoldings = [&] {
            // Opens another recordset at each call, so the items of one record have separate
            // fields and do not overwrite one another.
            itemSets.push_back(db.OpenRecordset("TEST", "POSSEDUTO", 1, "PRIMARY", true));
            return db.MFIELDS(itemSets.back());
        };
        peers.WriteHoldings = [&](const HoldingsList& list, std::int32_t unk) {
            WriteMergedHoldings(target, list, unk);
        };
        peers.SendToEditor = [&](const std::string&) {
            // Answers as an editor that saves at once: the result is set first, then the run is
            // told to go on. This happens inside the call the run itself made, so the whole update
            // finishes within Start.
            SetDialogResult(3);
            running->LinkLabel("MERGE-UPDATE");
        };
        MergeRun run(procedure, peers);
        running = &run;
        run.Start();
        candidates.Close();
        // The recordsets are closed after the run has ended and before the database they belong
        // to.
        for (std::string& s : itemSets)
            db.CloseRecordset(s);
        db.CloseRecordset(other);
        db.CloseRecordset(holdingsSet);
        Close();
    }

    // The owner of each item, by key.
    std::map<std::string, int> Items() {
        std::map<std::string, int> items;
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        {
            RecordsetHolder rs(db->OpenRecordset("SELECT INV, UNKLNK FROM POSSEDUTO ORDER BY INV",
                                                 dao::dbOpenSnapshot));
            // Adds the owners up, so a key stored twice shows as a wrong number: owners 1 and 3
            // would give 4. A Null key is listed as "<null>" and a Null owner counts as 0.
            for (; !rs->Eof(); rs->MoveNext())
                items[rs->Value("INV").IsNull() ? "<null>" : vb::CStr(rs->Value("INV"))] +=
                    rs->Value("UNKLNK").IsNull() ? 0 : vb::CLng(rs->Value("UNKLNK"));
        }
        db->Close();
        return items;
    }

    // Files an item directly under a record, with the same number in both link columns. The key
    // goes into the SQL text as it is and must not contain an apostrophe.
    void AddItem(const std::string& key, int owner) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        db->Execute("INSERT INTO POSSEDUTO (INV, UNKLNK, MAINUNK) VALUES ('" + key + "', " +
                    std::to_string(owner) + ", " + std::to_string(owner) + ")");
        db->Close();
    }

    // The procedure as the last run saved it, with its counters; it stays readable after the
    // database is closed.
    ProcParms m_saved;
};

// UNK of the catalogue record with the title from the archive. Cuore is missing because of its
// year, Il gattopardo because the catalogue has no such record.
const std::set<std::pair<int, std::string>> Duplicates = {
    {1, "Nome della rosa"}, {3, "Le avventure di Pinocchio"}, {4, "I promessi spòsi"}};

TEST_F(DemoMergeTest, TheNearDuplicatesBecomeCandidatesOfTheirCatalogueRecords) {
    Merge();
    EXPECT_EQ(Candidates(), Duplicates);
    // All four catalogue records were examined and three of them found a candidate.
    EXPECT_EQ(m_saved.ReadCount, 4);
    EXPECT_EQ(m_saved.FoundCount, 3);
    // The counter of the last record examined: the run ended with the set.
    EXPECT_EQ(m_saved.StartRec, 4);
}

TEST_F(DemoMergeTest, ARunKilledInTheMiddleAndStartedAgainEndsWithTheSameCandidates) {
    // The database is not open in this test yet, so the child opens its own and the kill leaves
    // nothing behind in the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Merge(2);
        _exit(0); // not reached: killed at the second store
    }
    int status = 0;
    waitpid(child, &status, 0);
    // If the child came to its _exit, this would fail, since the process would have ended without
    // a signal.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // Both candidates stored before the kill are still there, those of records 1 and 3.
    EXPECT_EQ(Candidates().size(), 2u);
    // Started again from the procedure as stored: the records that already
    // have candidates are passed over.
    Merge();
    EXPECT_EQ(Candidates(), Duplicates);
    // Records 1 and 3 are passed over, which leaves 2 and 4 to be read.
    EXPECT_EQ(m_saved.ReadCount, 2);
}

TEST_F(DemoMergeTest, ASessionAsksWhetherToEmptyTheCandidatesOfAnEarlierRun) {
    // One complete session from opening to closing. The inner block destroys the session before
    // its recordset is closed.
    auto session = [&] {
        DbObj& db = Open();
        ProcParms procedure = MergeProcedure(db);
        std::string set = db.OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY");
        {
            MergeSessionSetup setup;
            setup.Db = &db;
            setup.ActiveSet = set;
            setup.FormId = "TEST";
            setup.Save = [&] { m_saved = procedure; };
            MergeSession merge(procedure, setup);
            merge.Start();
            // The session has come to its end within Start and is not waiting for a reply.
            EXPECT_EQ(merge.Mode(), MergeRun::Idle);
        }
        db.CloseRecordset(set);
        Close();
    };
    // The first session finds no earlier candidates, so no answer is prepared for it.
    session();
    EXPECT_EQ(Candidates(), Duplicates);
    // No: the rows stay and their records are passed over.
    SetNextAnswer(mb::IdNo);
    session();
    // Records 1, 3 and 4 have candidates, so Cuore is the one record left to read.
    EXPECT_EQ(m_saved.ReadCount, 1);
    EXPECT_EQ(Candidates(), Duplicates);
    // Yes: emptied and found again.
    SetNextAnswer(mb::IdYes);
    session();
    EXPECT_EQ(m_saved.ReadCount, 4);
    EXPECT_EQ(Candidates(), Duplicates);
}

TEST_F(DemoMergeTest, TheValidationConfirmsOrDiscardsTheCandidatesOfEachRecord) {
    Merge();
    // The catalogue record of Pinocchio went since the merge.
    dao::DatabasePtr raw = dao::engine().OpenDatabase(m_folder.Mdb());
    // Leaves the candidate of record 3 without its catalogue record, the case the validation has
    // to ask about.
    raw->Execute("DELETE FROM CATALOGO WHERE UNK=3");
    raw->Close();
    DbObj& db = Open();
    ProcParms procedure = MergeProcedure(db);
    std::string set = db.OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY");
    std::string other = db.OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY", true);
    {
        MergeCandidateDb candidates(m_folder.File(""), db.TableDef(set), nullptr);
        candidates.Open();
        MergeCatalogueSet catalogue(db, set);
        // Replies given one after another by Choose. The rose has a single candidate, so after
        // NextCandidate she is still the current record and Confirm takes the same title.
        std::vector<ValidationChoice> choices = {ValidationChoice::NextCandidate,
                                                 ValidationChoice::Confirm};
        std::vector<std::string> sent;
        std::vector<std::string> titles;
        MergeValidationPeers peers;
        peers.Catalogue = &catalogue;
        peers.Record = db.MFIELDS(set).get();
        peers.ArchiveFields = db.MFIELDS(other).get();
        peers.Candidates = &candidates;
        peers.Choose = [&] {
            // An empty list ends the validation instead of letting it ask without end, so the list
            // is filled again before each Resume.
            if (choices.empty()) return ValidationChoice::Stop;
            ValidationChoice c = choices.front();
            choices.erase(choices.begin());
            return c;
        };
        peers.SendToEditor = [&](const std::string& m) {
            sent.push_back(m);
            // Read at the moment of sending, from the fields of the catalogue record: they must
            // already hold the title of the candidate, "Nome della rosa", and not "Il nome della
            // rosa".
            titles.push_back(vb::CStr(db.MFIELDS(set)->Item("TITOLO")->FieldValue));
        };
        MergeValidation validation(procedure, peers);
        validation.Start();
        // The rose: one candidate, confirmed; the editor saves.
        ASSERT_TRUE(validation.Waiting());
        EXPECT_EQ(validation.CurrentUnk(), 1);
        EXPECT_EQ(titles, std::vector<std::string>{"Nome della rosa"});
        // The result of the editor must be set before Resume, which goes on according to it: 3 for
        // saved here, 2 for cancelled below.
        SetDialogResult(3);
        // Pinocchio is gone (OK: its rows go); the betrothed confirmed, then
        // cancelled in the editor, then discarded but not confirmed.
        SetNextAnswer(mb::IdOk);
        choices = {ValidationChoice::Confirm};
        validation.Resume();
        ASSERT_TRUE(validation.Waiting());
        EXPECT_EQ(validation.CurrentUnk(), 4);
        SetDialogResult(2);
        // Refuses the question that follows Discard, so the candidate of record 4 has to stay.
        SetNextAnswer(mb::IdNo);
        choices = {ValidationChoice::Discard};
        validation.Resume();
        EXPECT_FALSE(validation.Running());
        // Sent twice, for the rose and for the betrothed; the missing record 3 did not reach the
        // editor.
        EXPECT_EQ(sent, (std::vector<std::string>{"MERGE-REVISED", "MERGE-REVISED"}));
        // Just the rose counts: the betrothed was confirmed too, but the editor was cancelled.
        EXPECT_EQ(procedure.ConfirmedCount, 1);
        candidates.Close();
    }
    db.CloseRecordset(other);
    db.CloseRecordset(set);
    Close();
    // The rows of 1 went with the saved confirmation and those of 3 with the OK. Those of 4 remain
    // because the discarding was refused.
    EXPECT_EQ(Candidates(), (std::set<std::pair<int, std::string>>{{4, "I promessi spòsi"}}));
}

TEST_F(DemoMergeTest, TheHoldingsOfSavedRecordsAreCopiedOnlyWhereTheCatalogueLacksThem) {
    // INV000001 must stay with record 2 and not pass to record 1, although the archive lists it
    // there.
    AddItem("INV000001", 2); // the archive's item, already filed under another record
    AddItem("00000003", 3);
    struct Case {
        const char* site;
        std::map<std::string, int> items;
    } cases[] = {
        {"DEMO",
         {{"INV000001", 2}, {"INV000009", 1}, {"00000003", 3}, {"04000003", 3}, {"INV000014", 4}}},
        // At the site whose libraries swap the prefixes 04 is 00's item.
        {"TARNO", {{"INV000001", 2}, {"INV000009", 1}, {"00000003", 3}, {"INV000014", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        dao::DatabasePtr raw = dao::engine().OpenDatabase(m_folder.Mdb());
        // Takes away what the case before has copied. IS NULL is named apart because NOT IN gives
        // no true result for a Null key, and such a row would stay.
        raw->Execute("DELETE FROM POSSEDUTO WHERE INV IS NULL OR INV NOT IN ('INV000001', "
                     "'00000003')");
        raw->Close();
        UpdateWithHoldings(c.site);
        EXPECT_EQ(Items(), c.items);
        // The three records count as confirmed even where some of their items were not copied.
        EXPECT_EQ(m_saved.ConfirmedCount, 3);
    }
}

// The catalogue's items in its own inventory form.
class DemoMergeInventoryFormTest : public DemoMergeTest {
protected:
    // Puts back the FORMAT that the base definition takes out, so the base edit has to come first.
    std::string Definition(const std::string& text) override {
        return test::Edited(DemoMergeTest::Definition(text), "INV/L=Inventario/NOEMPTY/",
                            "INV/L=Inventario/NOEMPTY/FORMAT=INVMASK/");
    }
};

TEST_F(DemoMergeInventoryFormTest, AnItemKeyOutsideTheInventoryFormIsRefusedNotStoredEmpty) {
    // The rose's items fit the form; the puppet's "04000003" does not.
    UpdateWithHoldings("DEMO");
    // The run stops at record 3, so INV000014 of record 4 is not reached. No item was filed
    // beforehand here, so INV000001 goes to record 1.
    EXPECT_EQ(Items(), (std::map<std::string, int>{{"INV000001", 1}, {"INV000009", 1}}));
    EXPECT_EQ(LastShownMessage().text.find("CAMPO INVENTARIO OBBLIGATORIO O ERRATO") !=
                  std::string::npos,
              true)
        << LastShownMessage().text;
    // The run ended with the record whose items were refused.
    EXPECT_EQ(m_saved.ConfirmedCount, 1);
}

// The shelves of the holdings filed as an authority of their own.
class DemoMergeShelvesTest : public DemoMergeTest {
protected:
    // Links the shelf mark of the holdings to a new table SCAFFALI, inserted before POSSEDUTO by
    // repeating the anchor text at the end. The table has one field with a unique index.
    std::string Definition(const std::string& text) override {
        const std::string eol = "\r\n";
        std::string edited = test::Edited(
            DemoMergeTest::Definition(text), "COLLOCAZIONE/L=Collocazione/QTAG=0#40#",
            "COLLOCAZIONE/L=Collocazione/QTAG=0/T=SCAFFALI/TI=COLLOCAZIONE/TF=COLLOCAZIONE#40#");
        return test::Edited(
            edited, "BEGIN TABLE POSSEDUTO ",
            "BEGIN TABLE SCAFFALI /AUTHORITY /C=Scaffali" + eol + "\tBEGIN FIELDS" + eol +
                "\t\t3,COLLOCAZIONE,[TXT],40" + eol + "\tEND FIELDS" + eol + "\tBEGIN INDEXES" +
                eol + "\t\tCOLLOCAZIONE,COLLOCAZIONE/UNIQUE/L=Collocazione" + eol +
                "\tEND INDEXES" + eol + "\tBEGIN MASKPROPERTIES" + eol +
                "\t\tCOLLOCAZIONE/L=Collocazione#40#" + eol + "\tEND MASKPROPERTIES" + eol +
                "END TABLE" + eol + eol + "BEGIN TABLE POSSEDUTO ");
    }
    // A multiset, so a shelf filed twice would show.
    std::multiset<std::string> Shelves() {
        std::multiset<std::string> shelves;
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        {
            RecordsetHolder rs(
                db->OpenRecordset("SELECT COLLOCAZIONE FROM SCAFFALI", dao::dbOpenSnapshot));
            for (; !rs->Eof(); rs->MoveNext())
                shelves.insert(vb::CStr(rs->Value("COLLOCAZIONE")));
        }
        db->Close();
        return shelves;
    }
};

TEST_F(DemoMergeShelvesTest, TheCopiedHoldingsBringTheShelvesTheCatalogueLacks) {
    AddItem("INV000001", 2); // shelf 1's item is there already: nothing of it is copied
    {
        dao::DatabasePtr raw = dao::engine().OpenDatabase(m_folder.Mdb());
        // Shelf 9 exists before the update and the archive brings it again with INV000009; it must
        // not be filed a second time.
        raw->Execute("INSERT INTO SCAFFALI (COLLOCAZIONE) VALUES ('9')");
        raw->Close();
    }
    UpdateWithHoldings("DEMO");
    EXPECT_EQ(Items(), (std::map<std::string, int>{
                           {"INV000001", 2}, {"INV000009", 1}, {"04000003", 3}, {"INV000014", 4}}));
    // The archive's shelf mark "NAR 9" is filed as section NAR, shelf 9.
    EXPECT_EQ(Shelves(), (std::multiset<std::string>{"14", "3", "9"}));
    EXPECT_EQ(m_saved.ConfirmedCount, 3);
}

} // namespace
} // namespace kora
