// Saving records through the whole path: stamps, search keys, transactions,
// locks between stations, and bad input.

#include "AccessTestSupport.h"
#include "data/definition/StationStore.h"

#include "common/Paths.h"
#include "common/TextUtilities.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Clock.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kora::test {
namespace {

// Saves records through DbObj and checks what is left in the tables, the search keys, the lock
// table and the transactions. Most tests fill or load m_mask, the mask of the set m_set, hand it
// to RecUpdate and read the result back. Two counters matter for transactions: FlagTrans is the
// form's own count, and TransactionDepth is what the workspace really has open. The lock tests put
// a manual clock in place, so waiting and ageing take no real time. TearDown allows for a missing
// m_db because one test drops it and opens it again.
class DbObjSaveTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        Open();
        m_set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
        m_mask = m_db->MFIELDS(m_set);
    }
    void TearDown() override {
        if (m_db) m_db->CloseRecordset(m_set);
        AccessTest::TearDown();
    }
    void Fill(const std::string& title, const std::string& authors) {
        // Every field is emptied first, so nothing from a record loaded earlier is saved with the
        // new one.
        for (const MaskFieldRef& f : *m_mask)
            f->FieldValue = vb::Variant(std::string());
        m_mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant(title);
        m_mask->Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant(authors);
    }
    // COUNT(*) gives one row even for an empty table, so the first field can be read without a
    // test for the end.
    long KRows(const std::string& table) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset("SELECT COUNT(*) AS N FROM " + table,
                                                             dao::dbOpenSnapshot);
        return rs->Fields(0)->Value().ToLong();
    }
    std::string m_set;
    std::shared_ptr<MaskCollection> m_mask;
};

TEST_F(DbObjSaveTest, NewRecordIsStampedAndFiledInItsSearchKeys) {
    Fill("Il nome della rosa", "Eco, Umberto ; Rossi, Mario");
    // The last argument tells a new record (true) from a rewrite of the current one (false).
    m_db->RecUpdate(m_set, *m_mask, true);
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    // Two authors separated by " ; " make two key rows.
    EXPECT_EQ(KRows("K_AUTORI"), 2);
    m_db->MoveFirst(m_set);
    const std::string created = VarText(m_db->GetRs(m_set)->Value("DATECREATION"));
    EXPECT_FALSE(m_db->GetRs(m_set)->Value("DATECREATION").IsNull());
    EXPECT_FALSE(VarText(m_db->GetRs(m_set)->Value("IDCREATOR")).empty());

    // Stored again with one author: one key row kept, the other removed.
    m_db->LoadRecord(m_set, *m_mask, 0);
    m_mask->Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant("Eco, Umberto");
    m_db->RecUpdate(m_set, *m_mask, false);
    EXPECT_EQ(KRows("K_AUTORI"), 1);
    // A rewrite must not touch the creation stamp.
    EXPECT_EQ(VarText(m_db->GetRs(m_set)->Value("DATECREATION")), created);
}

TEST_F(DbObjSaveTest, FailedSaveLeavesNothingBehind) {
    // TITOLO is a mandatory field, so a record without it cannot be saved even though its author
    // is valid.
    Fill("", "Eco, Umberto");
    std::int16_t at = 0;
    EXPECT_EQ(ErrorOf([&] { m_db->RecUpdate(m_set, *m_mask, true, 8, &at); }), ErrFieldInvalid);
    EXPECT_NE(m_lastError.find("CAMPO TITOLO OBBLIGATORIO O ERRATO"), std::string::npos)
        << m_lastError;
    // Nothing may remain at any level: neither the form's count, nor a transaction on the
    // workspace, nor the record, nor key rows for the author.
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    EXPECT_EQ(m_db->FormArea("F1")->MyWorkSpace->TransactionDepth(), 0);
    EXPECT_EQ(m_db->RecordCount(m_set), 0);
    EXPECT_EQ(KRows("K_AUTORI"), 0);
}

TEST_F(DbObjSaveTest, NestedTransactionsReachTheDatabaseOnce) {
    m_db->BeginTrans("F1");
    m_db->BeginTrans("F1");
    // The second call only raises the count. The workspace stays at depth 1, and only the commit
    // that brings the count from 1 to 0 reaches it.
    EXPECT_EQ(m_db->FlagTrans("F1"), 2);
    m_db->CommitTrans("F1");
    EXPECT_EQ(m_db->FlagTrans("F1"), 1);
    EXPECT_EQ(m_db->FormArea("F1")->MyWorkSpace->TransactionDepth(), 1);
    m_db->CommitTrans("F1");
    EXPECT_EQ(m_db->FormArea("F1")->MyWorkSpace->TransactionDepth(), 0);
    // A commit with nothing open is ignored; the count must not fall to -1.
    m_db->CommitTrans("F1");
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    // A form that was never opened answers 0 and raises no error.
    EXPECT_EQ(m_db->FlagTrans("SCONOSCIUTO"), 0);
}

// Work begun on the area's workspace behind its count: the next transaction
// call refuses it and rolls it back, never commits it.
TEST_F(DbObjSaveTest, WorkTheAreaNeverCountedIsRolledBackNotCommitted) {
    const struct {
        const char* call;
        std::function<void(DbObj&)> run;
        const char* message; // in the error text, or empty
    } cases[] = {
        {"BeginTrans", [](DbObj& db) { db.BeginTrans("F1"); }, ""},
        {"CommitTrans forced", [](DbObj& db) { db.CommitTrans("F1", true); },
         "TRANSAZIONE ANOMALA (TRANS=0, FORCEFLAG=TRUE)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        dao::WorkspacePtr ws = m_db->FormArea("F1")->MyWorkSpace;
        // Begun directly on the workspace, so the form's count stays at 0 while the real depth is
        // 1.
        ws->BeginTrans();
        dao::RecordsetPtr raw =
            m_db->FormArea("F1")->MyDb->OpenRecordset("CATALOGO", dao::dbOpenTable);
        raw->AddNew();
        raw->SetValue("TITOLO", vb::Variant("Nessuno"));
        raw->Update();
        raw->Close();
        // Cleared so that the text of the case before cannot satisfy the check on this one.
        m_lastError.clear();
        EXPECT_EQ(ErrorOf([&] { c.run(*m_db); }), ErrTransState);
        // An empty message is found at position 0 of any text, so the first case checks the error
        // number alone.
        EXPECT_NE(m_lastError.find(c.message), std::string::npos) << m_lastError;
        EXPECT_EQ(ws->TransactionDepth(), 0);
        EXPECT_EQ(m_db->FlagTrans("F1"), 0);
        EXPECT_EQ(m_db->RecordCount(m_set), 0) << "the uncounted work was not committed";
    }
}

TEST_F(DbObjSaveTest, OneValueJoinsTheCallersTransaction) {
    AddTitles({{"Cuore", "1886"}});
    m_db->BeginTrans("F1", true);
    // Naming the form makes the write part of its open transaction.
    m_db->OneValue("CATALOGO", "ANNO", "TITOLO", "Cuore", vb::Variant("1900"), "F1");
    // Still 1: the write neither committed the caller's transaction nor left one of its own
    // behind. That is why the rollback brings back 1886.
    EXPECT_EQ(m_db->FlagTrans("F1"), 1);
    m_db->RollBack("F1");
    EXPECT_FALSE(m_db->RsSeek(m_set, {"Cuore"}, "="));
    EXPECT_EQ(m_db->FieldValue(m_set, "ANNO").ToString(), "1886");
}

TEST_F(DbObjSaveTest, ScratchDatabaseGoesAtShutDown) {
    // The name is read while the scratch database is open, since there is no AppDb left to ask
    // after the shutdown.
    const std::string path = m_db->AppDbOpen()->Name();
    EXPECT_TRUE(std::filesystem::exists(path));
    m_db->CloseRecordset(m_set);
    m_db->ShutDown();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(m_db->AppDb());
    // A second shutdown must do nothing, as a caller may end the object more than once.
    m_db->ShutDown();
}

TEST_F(DbObjSaveTest, TwoSetsOfOneProgramConflictOnARecordLock) {
    // The 3 s wait for the other set's lock passes on a clock of the test.
    vb::ManualClock clock;
    vb::ScopedClock useClock(clock);
    AddTitles({{"Cuore", "1886"}});
    m_db->MoveFirst(m_set);
    // A second form has an area of its own, so its set competes for the record as another user
    // would.
    std::string other = m_db->OpenRecordset("F2", "CATALOGO", 1, "TITOLO");
    m_db->MoveFirst(other);
    m_db->RecEdit(m_set, true);
    // Both sets stand on the only record, and the first holds its lock.
    EXPECT_EQ(ErrorOf([&] { m_db->RecEdit(other, true); }), ErrRecordLock);
    EXPECT_NE(m_lastError.find("BLOCCATO DA UN ALTRO UTENTE"), std::string::npos) << m_lastError;
    // One entry in the lock table, wherever the database keeps it; beside a
    // file, the last entry removed deletes the lock file.
    const bool onFile = !m_db->Station().OnServer();
    const std::string lck = PathNoExt(m_folder.Mdb()) + ".LCK";
    // The refused attempt must not have left an entry beside the one that holds the lock.
    EXPECT_EQ(m_db->Station().ReadLocks().size(), 1u);
    if (onFile) {
        EXPECT_TRUE(std::filesystem::exists(lck));
    }
    m_db->RecUndo(m_set);
    EXPECT_TRUE(m_db->Station().ReadLocks().empty());
    if (onFile) {
        EXPECT_FALSE(std::filesystem::exists(lck));
    }
    // Once the first set has undone its edit, the second one can take the lock.
    m_db->RecEdit(other, true);
    m_db->RecUndo(other);
    m_db->CloseRecordset(other);
}

TEST_F(DbObjSaveTest, OneValueRefusesAnEmptyIndexAndWritesUnderTheLock) {
    AddTitles({{"Cuore", "1886"}, {"Ambra", "1999"}});
    // Without an index there is no way to say which record to write, so the call must fail and not
    // fall on some record.
    EXPECT_EQ(ErrorOf([&] { m_db->OneValue("CATALOGO", "ANNO", "", "", vb::Variant("2000")); }),
              ErrGeneral);
    m_db->OneValue("CATALOGO", "ANNO", "TITOLO", "Cuore", vb::Variant("1900"));
    EXPECT_FALSE(m_db->RsSeek(m_set, {"Cuore"}, "="));
    EXPECT_EQ(m_db->FieldValue(m_set, "ANNO").ToString(), "1900");
    // The write goes through the stamping of a normal save, so the date of the last update is
    // filled.
    EXPECT_FALSE(m_db->GetRs(m_set)->Value("DATELASTUPDATE").IsNull());
    // The other record must keep its year, which shows that the write reached only the one sought.
    EXPECT_FALSE(m_db->RsSeek(m_set, {"Ambra"}, "="));
    EXPECT_EQ(m_db->FieldValue(m_set, "ANNO").ToString(), "1999");
}

TEST_F(DbObjSaveTest, TypedNumbersCannotChangeACriterion) {
    AddTitles({{"Cuore", "1886"}});
    // UNK is numeric, so the typed value would stand in the criterion without quotes.
    std::string set =
        m_db->OpenRecordset("F1", "SELECT * FROM CATALOGO ORDER BY UNK", 2, {}, false, "CATALOGO");
    // Put in as it is, the text would make the condition true for every record, so anything that
    // is not a number is refused.
    EXPECT_EQ(ErrorOf([&] { m_db->RsSeek(set, {"1 OR 1=1"}, "="); }), ErrFieldFormat);
    EXPECT_FALSE(m_db->RsSeek(set, {"1"}, ">="));
    m_db->CloseRecordset(set);
}

// A value rewritten with fewer occurrences than the loaded record had, the
// way the search-key upkeep and the fusion rewrite a linking field: what is
// stored, and what its search keys hold.
TEST_F(DbObjSaveTest, RewrittenOccurrencesLeaveNoSeparatorAtTheEnd) {
    struct Case {
        const char* field;
        bool replicable; // the field's values repeat inside each area piece
        const char* stored;
        const char* rewritten;
        const char* expected;
    };
    // " ; " separates values repeated in a field and " | " separates area occurrences. An empty
    // piece in the middle stays because it holds the place of those after it: "12 |  | 3" keeps 3
    // in the third area. Empty pieces at the end go together with their separator, so "1 | 7 | "
    // is stored as "1 | 7".
    const Case cases[] = {
        {"AUTORE", true, "Rossi ; Bianchi", "Bianchi", "Bianchi"},
        {"AUTORE", true, "Primo ; Secondo ; Terzo", "Primo", "Primo"},
        {"AUTORE", true, "Primo ; Secondo ; Terzo", "Primo ;  ; Terzo", "Primo ;  ; Terzo"},
        {"AUTORE", true, "Primo ; Secondo", "", ""},
        {"NUMCOLL", false, "12 | 7 | 3", "12 | 7", "12 | 7"},
        {"NUMCOLL", false, "12 | 7 | 3", "12 |  | 3", "12 |  | 3"},
        {"NUMCOLL", true, "1 ; 2 | 7 | 3", "1 | 7 | 3", "1 | 7 | 3"},
        {"NUMCOLL", true, "1 | 7 ; 8 | 3", "1 | 7 | ", "1 | 7"},
    };
    AddTitles({{"Opera", "2000"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.stored + "' -> '" + c.rewritten + "'");
        m_db->MoveFirst(m_set);
        m_db->RecEdit(m_set);
        // COLLANA has three occurrences in every case, so the area keeps three pieces even when
        // NUMCOLL is rewritten with fewer.
        m_db->FieldValue(m_set, "COLLANA", vb::Variant("Classici | Moderni | Gialli"));
        m_db->FieldValue(m_set, c.field, vb::Variant(c.stored));
        m_db->RecSave(m_set);
        MaskField& f = *m_mask->Item(vb::Variant(c.field));
        // -1 is True in the Visual Basic manner. It must be set before the load, which splits the
        // stored text by it.
        f.Replicable = c.replicable ? -1 : 0;
        // The load records how many occurrences the stored value has; the shorter text is put in
        // after it, so the save meets the old counts with the new value.
        m_db->LoadRecord(m_set, *m_mask, 0);
        f.FieldValue = vb::Variant(c.rewritten);
        m_db->RecUpdate(m_set, *m_mask, false);
        EXPECT_EQ(VarText(m_db->FieldValue(m_set, c.field)), c.expected);
        if (std::string(c.field) == "AUTORE") {
            dao::RecordsetPtr k = m_db->WorkDb()->OpenRecordset(
                "SELECT VALUE FROM K_AUTORI ORDER BY VALUE", dao::dbOpenSnapshot);
            std::string values;
            for (; !k->Eof(); k->MoveNext())
                values += VarText(k->Value("VALUE")) + "/";
            std::string expected;
            // Empty pieces have no key row: "Primo ;  ; Terzo" expects "Primo/Terzo/". The rows
            // are read in alphabetical order, so a new case must name its authors in that order
            // too.
            for (const std::string& v : vb::Split(c.expected, " ; "))
                if (!vb::Trim(v).empty()) expected += v + "/";
            EXPECT_EQ(values, expected);
        }
    }
}

// A second station, run as a process of its own, locks a record and dies.
TEST_F(DbObjSaveTest, KilledStationsLockStopsBlockingOnceStale) {
    AddTitles({{"Cuore", "1886"}});
    const std::string mdb = m_folder.Mdb();
    const std::string ready = m_folder.File("ready");
    // Everything is closed before the fork, so the child does not share an open database with the
    // parent and opens its own.
    m_db->CloseRecordset(m_set);
    m_db->ShutDown();
    m_db.reset();
    const pid_t child = fork();
    if (child == 0) {
        auto db = std::make_shared<DbObj>();
        db->OpenDatabase(mdb);
        std::string s = db->OpenRecordset("STATION2", "CATALOGO", 1, "TITOLO");
        db->MoveFirst(s);
        // The lock is taken before the ready file is written, so the parent goes on only when the
        // lock is in place.
        db->RecEdit(s, true);
        { std::ofstream(ready) << "1"; }
        // The child must not leave this loop, or it would go on with the test run as a second
        // copy. pause returns after a handled signal, hence the loop.
        for (;;)
            pause();
    }
    while (!std::filesystem::exists(ready))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // From here the waits for the other station's lock and the lock's age
    // pass on a clock of the test, started at the time the lock was taken.
    vb::ManualClock clock(vb::Now());
    vb::ScopedClock useClock(clock);
    Open();
    m_set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    m_db->MoveFirst(m_set);
    EXPECT_EQ(ErrorOf([&] { m_db->RecEdit(m_set, true); }), ErrRecordLock);
    // \xC8 is the letter È in Windows-1252, so the message is compared byte for byte in that
    // encoding.
    EXPECT_NE(m_lastError.find("IL RECORD \xC8 STATO BLOCCATO DA UN ALTRO UTENTE IL "),
              std::string::npos)
        << m_lastError;
    EXPECT_NE(m_lastError.find("(TABELLA CATALOGO - CODICE "), std::string::npos) << m_lastError;
    // SIGKILL cannot be caught, so the child has no chance to remove its lock. Waiting for it
    // makes sure it is gone before the next attempt.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(ErrorOf([&] { m_db->RecEdit(m_set, true); }), ErrRecordLock)
        << "the entry is still young and its station still registered";
    // 1/3600 of an hour is one second; moving the clock on by 1100 ms makes the entry older than
    // that, and the same edit now succeeds.
    m_db->LockHours(1.0 / 3600.0);
    clock.AdvanceMs(1100);
    EXPECT_EQ(ErrorOf([&] { m_db->RecEdit(m_set, true); }), 0);
    m_db->RecUndo(m_set);
}

} // namespace
} // namespace kora::test
