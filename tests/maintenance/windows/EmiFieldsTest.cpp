// Holdings fields assigned from a dBase file written by the DBF driver, on
// the demo catalogue.
#include "maintenance/DemoJobSupport.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "maintenance/EmiFields.h"
#include "maintenance/FileJobs.h"
#include "maintenance/KillConsoles.h"
#include "platform/dao/drivers/DbfFile.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;
using dao::drivers::Cell;

// The delivered file's columns and rows; a file may lack some columns.
const std::vector<dao::drivers::DbfField> EmiColumns = {
    {"BIB", 'C', 3, 0},    {"INVENTARIO", 'C', 10, 0}, {"STATUS", 'C', 1, 0},
    {"DEWEY", 'C', 12, 0}, {"COL1", 'C', 10, 0},       {"COL2", 'C', 10, 0}};
// Values stand in the order of EmiColumns. Against the holdings INV000001 to INV000004 made in
// SetUp, 999 names no holding, one row has no inventory at all, and INV000004 is named by no row,
// so it must keep its values.
const std::vector<std::vector<const char*>> EmiRows = {{"INV", "1", "C", "853914000", "CAL", "R"},
                                                       {"INV", "2", "", "000", "", ""},
                                                       {"INV", "999", "P", "100", "", ""},
                                                       {"INV", "", "P", "100", "", ""},
                                                       {"INV", "3", "P", "853000000", "", "R"}};

// Four holdings under two titles and a DBF file to assign from. AddTitle gives each holding status
// D and a shelf mark from the last two digits of its inventory, NAR 01 to NAR 04, which is what
// the expected lists show where the job leaves a value alone.
class EmiFieldsTest : public DemoJobTest {
protected:
    void SetUp() override {
        // Must come first: it sets m_mdb and the INI path that the lines below use.
        DemoJobTest::SetUp();
        AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {"INV000001", "INV000002"});
        AddTitle(m_mdb, "I Malavoglia", "Verga, Giovanni", {"INV000003", "INV000004"});
        InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
        fs::create_directories(m_install.HomeFile("emi"));
        m_dbf = m_install.HomeFile("emi/EMI.DBF");
        WriteEmi(m_dbf);
    }
    // The file with every column but those left out.
    static void WriteEmi(const std::string& path, const std::set<std::string>& leftOut = {},
                         const std::vector<std::vector<std::string>>& rows = {}) {
        using namespace dao::drivers;
        DbfTable table;
        // Positions of the kept columns in the full layout. Rows are always given with all six
        // values, and these positions pick the matching ones when columns are left out.
        std::vector<std::size_t> kept;
        for (std::size_t c = 0; c < EmiColumns.size(); ++c)
            if (!leftOut.count(EmiColumns[c].name)) {
                table.fields.push_back(EmiColumns[c]);
                kept.push_back(c);
            }
        // An empty list stands for the default rows, so this helper cannot be used to write a file
        // without rows.
        std::vector<std::vector<std::string>> all = rows;
        if (rows.empty())
            for (const auto& values : EmiRows)
                all.emplace_back(values.begin(), values.end());
        for (const auto& values : all) {
            Row row;
            for (std::size_t c : kept)
                row.push_back(Cell::Text(values[c]));
            table.rows.push_back(row);
        }
        test::WriteFile(path, WriteDbf(table, MemoKind::None, 45000).dbf);
    }
    std::string Holdings(const std::string& path, const std::string& field) {
        // The inner query orders by inventory, so each place in the list belongs to a known
        // holding. NULL becomes an empty place: C,,P,D means that the second holding has no
        // status.
        return Scalar(path, "SELECT group_concat(V, ',') FROM (SELECT IFNULL(" + field +
                                ", '') AS V FROM POSSEDUTO ORDER BY INV)");
    }
    std::string m_dbf;
};

// The expected marks put col2 first, then the classification, then col1, with a space between the
// parts that are present. Groups of 000 at the end are dropped: 853914000 gives 853.914, 853000000
// gives 853, and 000 alone gives nothing.
TEST(EmiShelfMarks, ClassificationInGroupsOfThree) {
    struct Case {
        const char *dewey, *col1, *col2, *mark;
    } cases[] = {{"853914000", "CAL", "R", "R 853.914 CAL"},
                 {"853000000", "", "R", "R 853"},
                 {"000", "", "", ""},
                 {"000", "CAL", "", "CAL"},
                 {"", "CAL", "R", "R CAL"},
                 {"853", "", "", "853"}};
    for (const Case& c : cases)
        EXPECT_EQ(EmiShelfMark(c.dewey, c.col1, c.col2), c.mark) << c.dewey;
    // Zeros go between the prefix and the number up to the given total width: INV and 7 at width 9
    // take five zeros.
    EXPECT_EQ(EmiKey("00", "12", 10), "0000000012");
    EXPECT_EQ(EmiKey("INV", "7", 9), "INV000007");
}

TEST_F(EmiFieldsTest, ValuesGoIntoTheNamedHoldingsAndAnEmptyOneClearsUnlessOnlyEmptyOnesAreFilled) {
    // A status of its own for the second holding shows whether the job cleared it, giving an empty
    // place, or left it alone, giving X.
    Exec(m_mdb, "UPDATE POSSEDUTO SET STATUS = 'X' WHERE INV = 'INV000002'");
    struct Case {
        const char* field;
        bool testEmpty;
        const char* emptied; // holdings whose shelf mark is empty before the run
        const char* collocations;
        const char* statuses;
        const char* assigned;
    } cases[] = {
        // The classification 000 without parts gives an empty shelf mark.
        {"COLL", false, "", "R 853.914 CAL,,R 853,NAR 04", "D,X,D,D", "Assegnati: 3"},
        {"STATUS", false, "", "NAR 01,NAR 02,NAR 03,NAR 04", "C,,P,D", "Assegnati: 3"},
        {"STATUS", true, "", "NAR 01,NAR 02,NAR 03,NAR 04", "D,X,D,D", "Assegnati: 0"},
        {"COLL", true, "'INV000001', 'INV000002'", "R 853.914 CAL,,NAR 03,NAR 04", "D,X,D,D",
         "Assegnati: 1"},
    };
    // Every case starts from this copy, since a run changes the shelf marks or statuses that the
    // next case expects to find untouched.
    fs::copy_file(m_mdb, m_mdb + ".orig");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.testEmpty ? " only into empty ones" : ""));
        fs::copy_file(m_mdb + ".orig", m_mdb, fs::copy_options::overwrite_existing);
        // With two marks emptied, only INV000001 counts as assigned: the file's value for
        // INV000002 is itself empty, and INV000003 already has a mark.
        if (*c.emptied)
            Exec(m_mdb, std::string("UPDATE POSSEDUTO SET COLLOCAZIONE = NULL WHERE INV IN (") +
                            c.emptied + ")");
        const Snapshot before = Rows(m_mdb);
        // The replies are queued before the job starts, and the two answers are taken in this
        // order: first whether only empty fields are filled, then the confirmation.
        SetNextFileName(m_dbf);
        SetNextInput(mb::IdOk, c.field);
        SetNextAnswer(c.testEmpty ? mb::IdYes : mb::IdNo);
        SetNextAnswer(mb::IdYes); // the confirmation
        DbSetEmiField(false);
        EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(LastShownMessage().text, std::string("Elaborazione conclusa.\r\n") + c.assigned);
        EXPECT_EQ(Holdings(m_mdb, "COLLOCAZIONE"), c.collocations);
        EXPECT_EQ(Holdings(m_mdb, "STATUS"), c.statuses);
        // The loop also accepts a run that changed no table, as in the case with Assegnati: 0.
        for (const std::string& t : Changed(before, Rows(m_mdb)))
            EXPECT_EQ(t, "POSSEDUTO");
        EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "0");
    }
}

// Every box the job shows, in order.
class ShownBoxes : public DefaultDialogBackend {
public:
    int ShowMessage(const std::string& text, int flags,
                    const std::optional<std::string>& title) override {
        // Recorded before the default backend takes over, which still handles the box, so the
        // answers queued by a test keep working.
        texts.push_back(text);
        return DefaultDialogBackend::ShowMessage(text, flags, title);
    }
    std::vector<std::string> texts;
};

// Each incomplete file is tried twice, with dialogs and muted. Both runs must leave the catalogue
// alone, but they report the missing columns in different places.
TEST_F(EmiFieldsTest, AFileWithoutTheFieldsTheJobReadsIsNamedAndChangesNothing) {
    ShownBoxes boxes;
    DialogBackendHook().Install(ServiceOf<DialogBackend>(boxes));
    // Gives the key a value beforehand, so the check for 0 at the end of a pass does not depend on
    // the job writing it when it assigns nothing.
    WriteIni("SETEMIFIELD", "INTERRUPTED", "0", DbIni());
    struct Case {
        const char* field;
        std::set<std::string> leftOut;
        const char* missing; // "" when the run goes ahead
    } cases[] = {
        {"COLL", {"DEWEY", "COL2"}, "DEWEY, COL2"},
        {"STATUS", {"STATUS", "BIB"}, "BIB, STATUS"},
        {"COLL", {"INVENTARIO"}, "INVENTARIO"},
        {"STATUS", {"DEWEY", "COL1", "COL2"}, ""}, // the shelf-mark parts are not read
    };
    fs::copy_file(m_mdb, m_mdb + ".orig");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        fs::copy_file(m_mdb + ".orig", m_mdb, fs::copy_options::overwrite_existing);
        WriteEmi(m_dbf, c.leftOut);
        const Snapshot before = Rows(m_mdb);
        for (bool mute : {false, true}) {
            boxes.texts.clear();
            if (mute) {
                // A muted run gets its file, field and option as parameters, so no replies are
                // queued for it.
                DbSetEmiField(true, {m_dbf, c.field, false});
            } else {
                SetNextFileName(m_dbf);
                SetNextInput(mb::IdOk, c.field);
                SetNextAnswer(mb::IdNo);
                SetNextAnswer(mb::IdYes);
                DbSetEmiField(false);
            }
            EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
            const std::string said = "Campi mancanti in " + m_dbf + ": " + c.missing +
                                     ".\r\nNessun posseduto modificato.";
            if (!*c.missing) {
                // For the file that has all it needs, a changed table proves that the run went
                // ahead. The muted pass is skipped, as the checks below are for refused files.
                EXPECT_NE(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
                break;
            }
            const std::vector<std::string> shown = {said, "Elaborazione conclusa.\r\nAssegnati: 0"};
            if (mute) {
                // Muted, the text about the missing columns goes to the log under the job's name,
                // and only the closing box is shown; that is why the first expected text is left
                // out of the comparison.
                EXPECT_NE(test::ReadFile(m_install.HomeFile("CATALOGO.LOG"))
                              .find("DbSetEmiField: " + said),
                          std::string::npos);
                EXPECT_EQ(boxes.texts, std::vector<std::string>(shown.begin() + 1, shown.end()));
            } else {
                EXPECT_EQ(boxes.texts, shown);
            }
            EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
            EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "0");
        }
    }
    // The hook refers to a local object and the fixture's TearDown does not reset it, so it has to
    // be emptied before this function ends.
    DialogBackendHook().Reset();
}

TEST_F(EmiFieldsTest, AScheduledFreshRunHasItsParameters) {
    // No reply is queued here: everything the run needs is in the parameters, and the statuses
    // must come out as in the run with dialogs.
    EmiParms parms{m_dbf, "STATUS", false};
    DbSetEmiField(true, parms);
    EXPECT_EQ(Holdings(m_mdb, "STATUS"), "C,,P,D");
}

TEST_F(EmiFieldsTest, AKilledRunResumedEndsAsAnUninterruptedOne) {
    // The reference result: a copy of the same catalogue on which the job runs to its end
    // undisturbed.
    const std::string whole = m_install.HomeFile("INTERO.MDB");
    fs::copy_file(m_mdb, whole);
    CurrentDbPath() = whole;
    DbSetEmiField(true, {m_dbf, "COLL", false});
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    CurrentDbPath() = m_mdb;

    const pid_t child = fork();
    if (child == 0) {
        class KillAtCheckpoint : public StopAtStep {
        public:
            // The third step suspends the job, which makes it write a checkpoint, and the process
            // dies as soon as that is reported. The checkpoint is then on disk, but nothing that
            // would follow it in the job has happened.
            KillAtCheckpoint() : StopAtStep(3) {}
            void OnCheckpoint(const std::string&) override { ::raise(SIGKILL); }
        } kill;
        // Installed after the fork, so the console that kills exists in the child only and the
        // parent can resume the job normally.
        JobConsoleHook().Install(ServiceOf<JobConsole>(kill));
        DbSetEmiField(true, {m_dbf, "COLL", false});
        // Reached only if the kill did not happen. It ends the child without running the rest of
        // the test in it, and the parent then fails on the status.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The child wrote the checkpoint in its own process, so the parent goes through InitIni again
    // before it looks at the values.
    InitIni(DbIni(), DbIni().Path);
    EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "-1");
    EXPECT_EQ(Ini("SETEMIFIELD", "RECSDONE"), "2");
    // Matches the two records done: the first holding has its new mark, the second is cleared, and
    // the third still has its old one.
    EXPECT_EQ(Holdings(m_mdb, "COLLOCAZIONE"), "R 853.914 CAL,,NAR 03,NAR 04");

    // The killed child could not remove its lock file, so it is deleted by hand before the
    // catalogue is used again.
    fs::remove(m_install.HomeFile("CATALOGO.LDB"));
    DbSetEmiField(true); // the timer's run resumes from the checkpoint
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    // The count covers the whole job, not just the resumed part: two assigned before the kill and
    // one after it.
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa.\r\nAssegnati: 3");
    // The two catalogues were written at different moments, so the stamp columns are left out of
    // the comparison.
    EXPECT_EQ(Changed(Rows(m_mdb, false), Rows(whole, false)), std::vector<std::string>{});
    EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "0");
}

TEST_F(EmiFieldsTest, KilledAtAnyMomentAndResumedAnyNumberOfTimesEndsAsAnUninterruptedRun) {
    for (int t = 1; t <= 10; ++t) {
        std::vector<std::string> inventories;
        for (int i = 1; i <= 4; ++i) {
            char inv[16];
            // With t from 1 to 10 this gives INV000005 to INV000044, following on from the four
            // holdings made in SetUp.
            std::snprintf(inv, sizeof inv, "INV%06d", 4 * t + i);
            inventories.push_back(inv);
        }
        AddTitle(m_mdb, "Titolo " + std::to_string(t), "Autore " + std::to_string(t), inventories);
    }
    // Some destinations empty, so that filling only empty ones has work.
    Exec(m_mdb, "UPDATE POSSEDUTO SET COLLOCAZIONE = NULL, STATUS = NULL WHERE UNK % 3 = 0");
    // Every holding named twice or more, some with an empty value and some
    // unknown: the last value wins, or the first one into an empty field.
    std::vector<std::vector<std::string>> rows;
    const char* statuses[] = {"C", "", "P", "S", "D"};
    for (int n = 0; n < 150; ++n) {
        // Since 7 and 48 have no common factor, 48 rows in a row visit each number from 1 to 48
        // once, in mixed order. Numbers 45 to 48 have no holding, and neither have those from 900
        // up.
        const int inv = 1 + (n * 7) % 48;
        // For n = 1 the row is for inventory 8, with an empty status and the mark R 801.914 C1.
        // For n = 12 the classification is 000 and both other parts are empty, so the mark is
        // empty.
        rows.push_back({"INV", std::to_string(n % 29 == 0 ? 900 + n : inv), statuses[n % 5],
                        n % 4 == 0 ? "000" : std::to_string(800 + n) + "914",
                        n % 3 == 0 ? "" : "C" + std::to_string(n), n % 6 == 0 ? "" : "R"});
    }
    WriteEmi(m_dbf, {}, rows);
    const std::string ini = m_install.HomeFile("CATALOGO.INI");
    fs::copy_file(m_mdb, m_mdb + ".orig");
    // Puts back the data, removes a lock file if there is one, and clears the interrupted flag.
    // Without the last step the next run would take up the previous one's checkpoint instead of
    // starting afresh.
    const auto restore = [&](const std::string& to) {
        fs::copy_file(m_mdb + ".orig", to, fs::copy_options::overwrite_existing);
        fs::remove(m_install.HomeFile("CATALOGO.LDB"));
        WriteIni("SETEMIFIELD", "INTERRUPTED", "0", DbIni());
    };
    using K = KillRun;
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Stop, 40}, {K::Step, 70}},
        {{K::Stop, 40}, {K::Step, 20}, {K::Step, 20}},
        {{K::Checkpoint, 60}, {K::Moment}, {K::Moment}},
        {{K::Moment}, {K::Stop, 10}, {K::Moment}, {K::Moment}},
        {{K::Moment}, {K::Moment}, {K::Moment}, {K::Moment}},
    };
    const std::string whole = m_install.HomeFile("INTERO.MDB");
    // Goes up by one for each plan and starts from a fixed value. The trace below shows it, so a
    // failure can be tied to its plan.
    unsigned seed = 301;
    int killed = 0;
    for (const char* field : {"COLL", "STATUS"})
        for (bool testEmpty : {false, true}) {
            SCOPED_TRACE(std::string(field) + (testEmpty ? " only into empty ones" : ""));
            const EmiParms parms{m_dbf, field, testEmpty};
            restore(whole);
            CurrentDbPath() = whole;
            DbSetEmiField(true, parms);
            CurrentDbPath() = m_mdb;
            ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
            const Snapshot sound = Rows(whole, false);
            // If the reference run had changed nothing, a resumed run that did no work would pass
            // the comparison below.
            ASSERT_NE(Changed(Rows(m_mdb + ".orig", false), sound), std::vector<std::string>{});
            const auto job = [&] { DbSetEmiField(true, parms); };
            restore(m_mdb);
            // Measured on a freshly restored catalogue, then handed to every plan for this field
            // and option.
            const auto span = RunTime(job);
            for (const auto& plan : plans) {
                SCOPED_TRACE(seed);
                restore(m_mdb);
                // A killed station's lock file and record locks go as the
                // operator frees them after a crash.
                killed += RunKillPlan(plan, job, span, seed++, [&] {
                    fs::remove(m_install.HomeFile("CATALOGO.LDB"));
                    DbFreeLocks();
                });
                InitIni(DbIni(), ini);
                DbSetEmiField(true, parms); // resumes, or runs again afresh
                ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
                // However often the run was cut short, the rows must equal the reference: a record
                // skipped or applied wrongly on resuming would show as a changed table.
                EXPECT_EQ(Changed(Rows(m_mdb, false), sound), std::vector<std::string>{});
                EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "0");
                EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
            }
        }
    // Guards the test itself: with no kill at all, the comparisons above would only have covered
    // undisturbed runs.
    EXPECT_GT(killed, 0) << "no run was cut short";
}

TEST_F(EmiFieldsTest, DeclinedResumesAndCancelledQuestionsSayWhatHappened) {
    // The flag alone is enough to make the job offer to resume; no real interrupted run is needed.
    WriteIni("SETEMIFIELD", "INTERRUPTED", "-1", DbIni());
    const Snapshot before = Rows(m_mdb);
    SetNextAnswer(mb::IdNo); // no resume
    DbSetEmiField(false);
    EXPECT_NE(LastShownMessage().text.find("riparte dall'inizio"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "0");
    SetNextAnswer(mb::IdOk);
    // Leaves a known text as the last message. If the cancelled run showed a box of its own, that
    // text would no longer be there.
    ShowMessage("-");
    SetNextFileName(""); // the file dialog cancelled
    DbSetEmiField(false);
    EXPECT_EQ(LastShownMessage().text, "-") << "nothing to say";
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

TEST_F(EmiFieldsTest, ACheckpointThatCannotBeWrittenIsReported) {
    // Suspending at the second step makes the job try to save its resume point, which is the write
    // that has to fail here.
    StopAtStep stop(2);
    JobConsoleHook().Install(ServiceOf<JobConsole>(stop));
    // The INI cannot be written: a folder stands in its place.
    DbIni().Path = m_install.HomeFile("SOLA_LETTURA");
    fs::create_directories(DbIni().Path);
    DbSetEmiField(true, {m_dbf, "COLL", false});
    // The failed write must reach the operator even in a muted run, because the work done so far
    // has no resume point.
    EXPECT_NE(LastShownMessage().text.find("Impossibile aggiornare il punto di ripresa"),
              std::string::npos)
        << LastShownMessage().text;
}

} // namespace
