// Loading tables from another database or a dBase file, and loading the
// records of another demo catalogue, on the demo catalogue.
#include "maintenance/DemoJobSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "maintenance/OtherDbLoad.h"
#include "maintenance/TableLoads.h"
#include "platform/dao/drivers/DbfFile.h"

using namespace kora;
using namespace kora::test;

namespace {

// The target m_mdb and the source m_source are two separate demo databases. The source has two
// languages more, "ger" and "spa", so a look at LINGUE tells which rows came across.
class LoadsTest : public DemoJobTest {
protected:
    void SetUp() override {
        DemoJobTest::SetUp();
        m_source = SecondDemo("altro");
        Exec(m_source, "INSERT INTO LINGUE (CODICE, DESCRIZIONE) VALUES ('ger', 'Tedesco'), "
                       "('spa', 'Spagnolo')");
        // The hook reads m_granted when it is called, not when it is installed, so a test can
        // change the right between runs by setting the field.
        MaintenanceOperatorHook().Install([this] {
            return MaintenanceOperator{"MANUT", m_granted};
        });
        namespace fs = std::filesystem;
        // The copies are taken after the extra languages went in, so Restore brings those back
        // too. Rows that a derived fixture adds after this SetUp are not in them.
        fs::copy_file(m_mdb, m_mdb + ".orig");
        fs::copy_file(m_source, m_source + ".orig");
    }
    // The codes come back as one sorted string and are cut at a fixed step of four, three letters
    // and a comma: "eng,fre,ita" is read at 0, 4 and 8. A code of another length would shift all
    // those after it.
    std::vector<std::string> Languages(const std::string& path) {
        std::vector<std::string> codes;
        std::string all = Scalar(path, "SELECT group_concat(CODICE, ',') FROM (SELECT CODICE FROM "
                                       "LINGUE ORDER BY CODICE)");
        for (std::size_t at = 0; at < all.size(); at += 4)
            codes.push_back(all.substr(at, 3));
        return codes;
    }
    // Both files as SetUp made them.
    void Restore() {
        namespace fs = std::filesystem;
        fs::copy_file(m_mdb + ".orig", m_mdb, fs::copy_options::overwrite_existing);
        fs::copy_file(m_source + ".orig", m_source, fs::copy_options::overwrite_existing);
    }
    std::string m_source;
    bool m_granted = true;
};

TEST_F(LoadsTest, TablesLoadAsTheOperatorChoseAndNothingElseChanges) {
    using V = std::vector<std::string>;
    // An empty destination means the same name as the table, and the field named empty is the
    // answer to the question about emptying the destination. The languages are those expected
    // afterwards; the target starts with eng, fre and ita.
    struct Case {
        const char* what;
        std::string table, destination, filter;
        int empty;
        bool granted;
        V languages;
        bool error;
    } cases[] = {
        {"a filter appends its rows", "lingue", "", "CODICE='ger'", mb::IdNo, true,
         V{"eng", "fre", "ger", "ita"}, false},
        {"emptied first, the source's rows", "LINGUE", "LINGUE", "", mb::IdYes, true,
         V{"eng", "fre", "ger", "ita", "spa"}, false},
        {"emptying without the right", "LINGUE", "", "", mb::IdYes, false, V{"eng", "fre", "ita"},
         false},
        {"a name that is no table", "LINGUE]; DROP TABLE LINGUE", "", "", mb::IdNo, true,
         V{"eng", "fre", "ita"}, true},
        {"a second statement in the filter", "LINGUE", "", "1=1; DELETE FROM LINGUE", mb::IdNo,
         true, V{"eng", "fre", "ita"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore();
        ErrClear(true);
        ClearNextAnswers();
        m_granted = c.granted;
        const Snapshot before = Rows(m_mdb);
        const Snapshot source = Rows(m_source);
        SetNextFileName(m_source);
        SetNextInput(mb::IdOk, c.table);
        SetNextInput(mb::IdOk, c.destination.empty() ? c.table : c.destination);
        SetNextInput(mb::IdOk, c.filter);
        // In the error cases no reply to the emptying question is queued, as the load is expected
        // to throw on the bad name or filter.
        if (!c.error) SetNextAnswer(c.empty);
        SetNextAnswer(mb::IdOk);
        try {
            DbLoadDb();
            EXPECT_FALSE(c.error);
        } catch (...) {
            // Reaching this point is right only for the cases marked as errors. The check after
            // the call covers the opposite, an error case that returns normally.
            EXPECT_TRUE(c.error);
            ErrClear(true);
        }
        EXPECT_EQ(Languages(m_mdb), c.languages) << LastShownMessage().text;
        const V changed = Changed(before, Rows(m_mdb));
        // sqlite_sequence is SQLite's own table of the last automatic record numbers, so it may
        // move along with the inserted rows.
        for (const std::string& t : changed)
            EXPECT_TRUE(t == "LINGUE" || t == "sqlite_sequence") << t;
        EXPECT_EQ(Changed(source, Rows(m_source)), V{}) << "the source is only read";
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(LoadsTest, ADbaseFileIsItsOwnTableAndAsksNoName) {
    using namespace dao::drivers;
    DbfTable table;
    table.fields = {{"CODICE", 'C', 3, 0}, {"DESCRIZIONE", 'C', 40, 0}};
    table.rows = {{Cell::Text("por"), Cell::Text("Portoghese")}};
    const std::string folder = m_install.HomeFile("dbase");
    std::filesystem::create_directories(folder);
    test::WriteFile(folder + "/LINGUE.DBF", WriteDbf(table, MemoKind::None, 45000).dbf);
    const Snapshot before = Rows(m_mdb);
    // No SetNextInput follows: the table name is taken from the file, and the only question left
    // is whether to empty the destination.
    SetNextFileName(folder + "/LINGUE.DBF");
    SetNextAnswer(mb::IdNo); // "Azzero destinazione?"
    SetNextAnswer(mb::IdOk);
    DbLoadDb();
    EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(Languages(m_mdb), (std::vector<std::string>{"eng", "fre", "ita", "por"}));
    for (const std::string& t : Changed(before, Rows(m_mdb)))
        EXPECT_TRUE(t == "LINGUE" || t == "sqlite_sequence") << t;
}

TEST_F(LoadsTest, ACancelledPromptLoadsNothingAndSaysNothingDone) {
    const Snapshot before = Rows(m_mdb);
    SetNextFileName(m_source);
    // The prompts for the destination and the filter get no input, since cancelling the first one
    // must end the job.
    SetNextInput(mb::IdCancel, "");
    DbLoadDb();
    EXPECT_NE(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

// Every table's rows as the load leaves them, whatever record numbers the
// engine gave: a run again numbers afresh.
Snapshot Content(const std::string& path) {
    Snapshot snap = Rows(path, false);
    // This table holds the numbering counters, which grow with each repeated load even when the
    // content is the same.
    snap.erase("sqlite_sequence");
    for (auto& [table, rows] : snap) {
        for (std::string& row : rows) {
            std::string kept;
            std::size_t at = 0;
            while (at < row.size()) {
                const std::size_t end = row.find('|', at);
                // For the last cell without a closing bar, end is npos and the length becomes
                // huge; substr stops at the end of the row.
                const std::string cell = row.substr(at, end - at);
                // The cells that hold record numbers are dropped, so "UNK=7|CODICE=ger|" becomes
                // "CODICE=ger|". The equals sign is part of each prefix, which is why "UNK=" does
                // not cover "UNKLNK=" and each name has its own test.
                if (cell.rfind("UNK=", 0) != 0 && cell.rfind("UNKLNK=", 0) != 0 &&
                    cell.rfind("MAINUNK=", 0) != 0)
                    kept += cell + "|";
                at = end == std::string::npos ? row.size() : end + 1;
            }
            row = kept;
        }
        // Sorting comes after the numbers are cut, so that the order depends only on the cells
        // that remain.
        std::sort(rows.begin(), rows.end());
    }
    return snap;
}

TEST_F(LoadsTest, AnEmptyingLoadKilledBetweenTablesAndRunAgainEndsAsAnUninterruptedOne) {
    auto loadAll = [&] {
        SetNextFileName(m_source);
        // An empty table name leads to the question about loading all the tables.
        SetNextInput(mb::IdOk, "");
        SetNextAnswer(mb::IdYes); // "Tutte le tabelle?"
        // Emptying is what makes the load repeatable: a table filled before the kill is cleared
        // and loaded again instead of getting its rows twice.
        SetNextAnswer(mb::IdYes); // "Azzero destinazione?"
        SetNextAnswer(mb::IdOk);
        DbLoadDb();
    };
    // Kills the process once the given number of tables is behind it.
    class KillAfterTables : public JobConsole {
    public:
        explicit KillAfterTables(int tables) : m_tables(tables) {}
        void PumpEvents() override {
            // The comparison is with the exact count, so with 5 the process dies at the fifth
            // call, after four have passed.
            if (++m_calls == m_tables) ::raise(SIGKILL);
        }

    private:
        int m_tables;
        int m_calls = 0;
    };
    const std::string whole = m_install.HomeFile("INTERO.MDB");
    std::filesystem::copy_file(m_mdb, whole);
    // The reference load works on a copy, so m_mdb stays untouched. The path must be set back
    // before the killed runs, or they would hit the reference.
    CurrentDbPath() = whole;
    loadAll();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const Snapshot loaded = Content(whole);
    EXPECT_EQ(Languages(whole), (std::vector<std::string>{"eng", "fre", "ger", "ita", "spa"}));
    EXPECT_EQ(IntegrityCheck(whole), "ok");
    CurrentDbPath() = m_mdb;

    for (int tables : {1, 5, 12}) {
        SCOPED_TRACE(tables);
        Restore();
        ErrClear(true);
        ClearNextAnswers();
        KillAfterTables kill(tables);
        ASSERT_TRUE(KilledIn(loadAll, kill));
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok") << "what was committed stays whole";
        std::filesystem::remove(m_install.HomeFile("CATALOGO.LDB"));
        ClearNextAnswers();
        loadAll();
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        // Content() is needed on both sides because the repeated load may give its rows other
        // record numbers than the single one did.
        EXPECT_EQ(Changed(Content(m_mdb), loaded), std::vector<std::string>{});
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(LoadsTest, AnEmptyingLoadKilledAtAnyMomentAndRunAgainEndsAsAnUninterruptedOne) {
    auto loadAll = [&] {
        // An interrupted run can leave replies unused. Clearing them here keeps the queue in step
        // however many times the plan calls the job.
        ClearNextAnswers();
        SetNextFileName(m_source);
        SetNextInput(mb::IdOk, "");
        SetNextAnswer(mb::IdYes); // "Tutte le tabelle?"
        SetNextAnswer(mb::IdYes); // "Azzero destinazione?"
        SetNextAnswer(mb::IdOk);
        DbLoadDb();
    };
    const std::string whole = m_install.HomeFile("INTERO.MDB");
    std::filesystem::copy_file(m_mdb, whole);
    CurrentDbPath() = whole;
    const auto span = RunTime(loadAll);
    // The timed run has already loaded this copy, so it is put back and the reference starts from
    // the same state as the killed runs.
    std::filesystem::copy_file(m_mdb, whole, std::filesystem::copy_options::overwrite_existing);
    loadAll();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const Snapshot loaded = Content(whole);
    CurrentDbPath() = m_mdb;
    using K = KillRun;
    // The first plan cuts one run short, the second cuts two in a row before the final complete
    // run.
    const std::vector<std::vector<K>> plans{{{K::Moment}}, {{K::Moment}, {K::Moment}}};
    unsigned seed = 71;
    for (const auto& plan : plans) {
        // The trace prints the seed before it is raised, 71 for the first plan and 72 for the
        // second, so a failing plan can be repeated.
        SCOPED_TRACE(seed);
        Restore();
        ErrClear(true);
        RunKillPlan(plan, loadAll, span, seed++,
                    [&] { std::filesystem::remove(m_install.HomeFile("CATALOGO.LDB")); });
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok") << "what was committed stays whole";
        loadAll();
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(Changed(Content(m_mdb), loaded), std::vector<std::string>{});
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    }
}

// ---- Loading another demo catalogue ---------------------------------------

class LoadKoraTest : public LoadsTest {
protected:
    void SetUp() override {
        LoadsTest::SetUp();
        // The source titles have 2, 1, 0 and 1 holdings in this order, and the target's own title
        // has 1. The tests rely on these numbers, including the title without any holding.
        AddTitle(m_source, "I promessi sposi", "Manzoni, Alessandro", {"INV000101", "INV000102"});
        AddTitle(m_source, "I Malavoglia", "Verga, Giovanni", {"INV000103"});
        AddTitle(m_source, "Senilita", "Svevo, Italo", {});
        AddTitle(m_source, "La coscienza di Zeno", "Svevo, Italo", {"INV000104"});
        AddTitle(m_mdb, "Il fu Mattia Pascal", "Pirandello, Luigi", {"INV000001"});
        InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
    }
    // The start is a record number of the source. Tests that want the start offered by the job
    // call DbLoadKora themselves and queue no input.
    void Load(const std::string& start) {
        SetNextFileName(m_source);
        SetNextInput(mb::IdOk, start);
        DbLoadKora();
    }
    std::string Count(const std::string& path, const std::string& table) {
        return Scalar(path, "SELECT COUNT(*) FROM " + table);
    }
};

TEST_F(LoadKoraTest, RecordsComeWithTheirHoldingsAndSearchKeys) {
    const Snapshot before = Rows(m_mdb);
    const int titles = std::stoi(Count(m_source, "CATALOGO"));
    const int holdings = std::stoi(Count(m_source, "POSSEDUTO"));
    ASSERT_GT(titles, 1);
    ASSERT_GT(holdings, 0);
    Load("1");
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(std::stoi(Count(m_mdb, "CATALOGO")), 1 + titles);
    EXPECT_EQ(std::stoi(Count(m_mdb, "POSSEDUTO")), 1 + holdings);
    // Every copied holding belongs to a copy of its own title.
    EXPECT_EQ(Scalar(m_mdb, "SELECT COUNT(*) FROM POSSEDUTO P JOIN CATALOGO C ON "
                            "P.UNKLNK = C.UNK AND P.MAINUNK = C.UNK"),
              std::to_string(1 + holdings));
    // Each copy has the holdings of its original.
    EXPECT_EQ(Scalar(m_mdb, "SELECT group_concat(N, ',') FROM (SELECT COUNT(P.UNK) AS N FROM "
                            "CATALOGO C LEFT JOIN POSSEDUTO P ON P.MAINUNK = C.UNK GROUP BY C.UNK "
                            "ORDER BY C.UNK)"),
              "1,2,1,0,1");
    // The copies are found by their search keys.
    const std::string newest = Scalar(m_mdb, "SELECT MAX(UNK) FROM CATALOGO");
    EXPECT_NE(Scalar(m_mdb, "SELECT COUNT(*) FROM K_AUTORI WHERE UNKLNK = " + newest), "0");
    for (const std::string& t : Changed(before, Rows(m_mdb)))
        EXPECT_TRUE(t == "CATALOGO" || t == "POSSEDUTO" || t.rfind("K_", 0) == 0 ||
                    t == "sqlite_sequence")
            << t;
    // The note keeps the record number in the source, not the number of the copy, because the next
    // run uses it to find where to go on.
    EXPECT_EQ(Ini("LOADDBKORA", "LASTREC"), Scalar(m_source, "SELECT MAX(UNK) FROM CATALOGO"));
    EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
}

TEST_F(LoadKoraTest, AKilledRunResumesAfterTheLastWholeRecord) {
    const std::string whole = m_install.HomeFile("INTERO.MDB");
    std::filesystem::copy_file(m_mdb, whole);
    // The uninterrupted run on a copy.
    CurrentDbPath() = whole;
    Load("1");
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    // Both runs share one INI, so the note left by the reference run is reset before the run to be
    // killed.
    WriteIni("LOADDBKORA", "LASTREC", "0", DbIni());
    CurrentDbPath() = m_mdb;

    const pid_t child = fork();
    if (child == 0) {
        KillAtStep kill(3);
        // The killing console is installed after the fork, in the child only, so the parent can
        // finish the load later without being killed.
        JobConsoleHook().Install(ServiceOf<JobConsole>(kill));
        Load("1");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The child must have died by the signal. Had it reached _exit, there would be nothing to
    // resume and the rest would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The child wrote its notes from another process, so the parent loads the INI again before it
    // reads the last record.
    InitIni(DbIni(), DbIni().Path);
    const std::string last = Ini("LOADDBKORA", "LASTREC");
    // The count is 2 only if the two highest title numbers follow each other: with a maximum of 3,
    // the titles 2 and 3 must both exist.
    EXPECT_EQ(Scalar(m_mdb, "SELECT COUNT(*) FROM CATALOGO WHERE UNK > (SELECT MAX(UNK) - 2 "
                            "FROM CATALOGO)"),
              "2");
    std::filesystem::remove(m_install.HomeFile("CATALOGO.LDB"));
    // The note names the last record copied, so the run resumes one past it: a note of 2 gives a
    // start of 3.
    Load(std::to_string(std::stoi(last) + 1));
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(Changed(Rows(m_mdb, false), Rows(whole, false)), std::vector<std::string>{});
    EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
}

TEST_F(LoadKoraTest, AStartPastTheLastRecordSaysNothingIsToLoad) {
    WriteIni("LOADDBKORA", "LASTREC", "3", DbIni());
    const Snapshot before = Rows(m_mdb);
    Load("99");
    EXPECT_NE(LastShownMessage().text.find("Nessun record da caricare"), std::string::npos)
        << LastShownMessage().text;
    // A run with nothing to copy must leave the note alone, or the next start offered would be
    // wrong.
    EXPECT_EQ(Ini("LOADDBKORA", "LASTREC"), "3");
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

TEST_F(LoadKoraTest, ACancelledStartOffersTheSourceFromItsFirstRecordNextTime) {
    WriteIni("LOADDBKORA", "LASTREC", "3", DbIni());
    const Snapshot before = Rows(m_mdb);
    SetNextFileName(m_source);
    SetNextInput(mb::IdCancel, "");
    DbLoadKora();
    // The cancelled prompt still changes the note, from 3 to the source's first record number,
    // while the rows stay as they were.
    EXPECT_EQ(Ini("LOADDBKORA", "LASTREC"), Scalar(m_source, "SELECT MIN(UNK) FROM CATALOGO"));
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

TEST_F(LoadKoraTest, AnIniThatRefusedTheLastRecordCopiedOffersTheRecordAfterIt) {
    namespace fs = std::filesystem;
    const std::string whole = m_install.HomeFile("INTERO.MDB");
    fs::copy_file(m_mdb, whole);
    CurrentDbPath() = whole;
    Load("1");
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    CurrentDbPath() = m_mdb;
    // The INI becomes a folder while the load runs: it keeps none of the
    // records copied, as after a crash between a record and its note.
    const std::string ini = m_install.HomeFile("CATALOGO.INI");
    const std::string kept = m_install.HomeFile("CATALOGO.INI.kept");
    // The zero is written before the file is moved away, so the kept INI says that nothing was
    // copied.
    WriteIni("LOADDBKORA", "LASTREC", "0", DbIni());
    fs::rename(ini, kept);
    fs::create_directory(ini);
    Load("1");
    // The load could not write its notes, so whatever errors it left are cleared before the run
    // that is judged.
    ErrClear(true);
    // The folder has to go before the real file can take its name back. fs::remove deletes a
    // folder only when it is empty.
    fs::remove(ini);
    fs::rename(kept, ini);
    InitIni(DbIni(), ini);
    ASSERT_EQ(Ini("LOADDBKORA", "LASTREC"), "0");
    SetNextFileName(m_source);
    // The INI says 0 while the target already holds the copied records. The start offered must
    // therefore come from the database's own state, or the records would be copied a second time.
    DbLoadKora(); // the start offered is taken
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(Changed(Rows(whole, false), Rows(m_mdb, false)), std::vector<std::string>{});
    EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
}

TEST_F(LoadKoraTest, KilledAtAnyMomentAndRunAgainAnyNumberOfTimesCopiesEachRecordOnce) {
    // The thirty titles make the run long enough to be cut at many points. Those with i divisible
    // by 3 get no holding, the other twenty get one each, from INV000211 for i = 1 to INV000239
    // for i = 29. Five authors are shared among them.
    for (int i = 0; i < 30; ++i)
        AddTitle(m_source, "Titolo " + std::to_string(i), "Autore " + std::to_string(i % 5),
                 i % 3 ? std::vector<std::string>{"INV0002" + std::to_string(10 + i)}
                       : std::vector<std::string>{});
    namespace fs = std::filesystem;
    fs::copy_file(m_mdb, m_mdb + ".start", fs::copy_options::overwrite_existing);
    const std::string lockFile = m_install.HomeFile("CATALOGO.LDB");
    // Each run takes the start it is offered, as the operator would.
    const auto job = [&] {
        // Loading the INI again picks up the notes of an earlier run that was killed in its own
        // process.
        InitIni(DbIni(), DbIni().Path);
        SetNextFileName(m_source);
        DbLoadKora(); // the start offered is taken
    };
    // Database, lock file and note are reset together. A fresh database with an old note, or the
    // reverse, would describe a load that never took place.
    const auto fresh = [&] {
        fs::copy_file(m_mdb + ".start", m_mdb, fs::copy_options::overwrite_existing);
        fs::remove(lockFile);
        WriteIni("LOADDBKORA", "LASTREC", "0", DbIni());
    };
    const auto span = RunTime(job);
    fresh();
    job();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const Snapshot whole = Rows(m_mdb, false);
    using K = KillRun;
    // The plans mix kills at a fixed step, stops and kills at some moment of the run, alone and in
    // series, since each run has to go on from what the one before it left.
    const std::vector<std::vector<K>> plans{
        {{K::Step, 4}},
        {{K::Stop, 3}, {K::Step, 5}},
        {{K::Moment}},
        {{K::Moment}, {K::Moment}},
        {{K::Moment}, {K::Stop, 2}, {K::Moment}, {K::Moment}},
        {{K::Moment}, {K::Moment}, {K::Moment}, {K::Moment}},
    };
    int killed = 0;
    unsigned seed = 17;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        fresh();
        killed += RunKillPlan(plan, job, span, seed++, [&] { fs::remove(lockFile); });
        // This last run is not interrupted and must complete whatever the plan left undone,
        // without copying a record twice.
        job();
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(Changed(whole, Rows(m_mdb, false)), std::vector<std::string>{});
        EXPECT_EQ(Ini("LOADDBKORA", "LASTREC"), Scalar(m_source, "SELECT MAX(UNK) FROM CATALOGO"));
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    }
    // A moment can fall after a run has ended, so a single plan may kill nothing. The sum over all
    // plans shows that the test did interrupt some runs.
    EXPECT_GT(killed, 0) << "no run was cut short";
}

TEST_F(LoadKoraTest, AStopKeepsTheRecordNotCopiedForTheNextRun) {
    // The stop comes at the second step, when one record is complete. The note must then name that
    // first record, so that the next run starts with the second.
    StopAtStep stop(2);
    JobConsoleHook().Install(ServiceOf<JobConsole>(stop));
    const std::string first = Scalar(m_source, "SELECT MIN(UNK) FROM CATALOGO");
    Load("1");
    EXPECT_EQ(Ini("LOADDBKORA", "LASTREC"), first) << "the second record was not copied";
    EXPECT_NE(LastShownMessage().text.find("sospeso"), std::string::npos)
        << LastShownMessage().text;
}

} // namespace
