// Holdings fields assigned from a dBase file written by the DBF driver, on
// the demo catalogue.
#include "maintenance/DemoJobSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include "maintenance/EmiFields.h"
#include "platform/dao/drivers/DbfFile.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;
using dao::drivers::Cell;

class EmiFieldsTest : public DemoJobTest {
protected:
    void SetUp() override {
        DemoJobTest::SetUp();
        AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {"INV000001", "INV000002"});
        AddTitle(m_mdb, "I Malavoglia", "Verga, Giovanni", {"INV000003", "INV000004"});
        InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
        fs::create_directories(m_install.HomeFile("emi"));
        m_dbf = m_install.HomeFile("emi/EMI.DBF");
        using namespace dao::drivers;
        DbfTable table;
        table.fields = {{"BIB", 'C', 3, 0},    {"INVENTARIO", 'C', 10, 0}, {"STATUS", 'C', 1, 0},
                        {"DEWEY", 'C', 12, 0}, {"COL1", 'C', 10, 0},       {"COL2", 'C', 10, 0}};
        auto row = [](const char* bib, const char* inv, const char* status, const char* dewey,
                      const char* col1, const char* col2) {
            return Row{Cell::Text(bib),   Cell::Text(inv),  Cell::Text(status),
                       Cell::Text(dewey), Cell::Text(col1), Cell::Text(col2)};
        };
        table.rows = {row("INV", "1", "C", "853914000", "CAL", "R"),
                      row("INV", "2", "", "", "", ""), row("INV", "999", "P", "100", "", ""),
                      row("INV", "", "P", "100", "", ""),
                      row("INV", "3", "P", "853000000", "", "R")};
        test::WriteFile(m_dbf, WriteDbf(table, MemoKind::None, 45000).dbf);
    }
    std::string Holdings(const std::string& path, const std::string& field) {
        return Scalar(path, "SELECT group_concat(V, ',') FROM (SELECT IFNULL(" + field +
                                ", '') AS V FROM POSSEDUTO ORDER BY INV)");
    }
    std::string m_dbf;
};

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
    EXPECT_EQ(EmiKey("00", "12", 10), "0000000012");
    EXPECT_EQ(EmiKey("INV", "7", 9), "INV000007");
}

TEST_F(EmiFieldsTest, ValuesGoIntoTheNamedHoldingsAndEmptyOnesEraseNothing) {
    Exec(m_mdb, "UPDATE POSSEDUTO SET STATUS = 'X' WHERE INV = 'INV000002'");
    struct Case {
        const char* field;
        bool testEmpty;
        const char* collocations;
        const char* statuses;
        const char* assigned;
    } cases[] = {
        {"COLL", false, "R 853.914 CAL,NAR 02,R 853,NAR 04", "D,X,D,D", "Assegnati: 2"},
        {"STATUS", false, "NAR 01,NAR 02,NAR 03,NAR 04", "C,X,P,D", "Assegnati: 2"},
        {"STATUS", true, "NAR 01,NAR 02,NAR 03,NAR 04", "D,X,D,D", "Assegnati: 0"},
    };
    fs::copy_file(m_mdb, m_mdb + ".orig");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        fs::copy_file(m_mdb + ".orig", m_mdb, fs::copy_options::overwrite_existing);
        const Snapshot before = Rows(m_mdb);
        SetNextFileName(m_dbf);
        SetNextInput(mb::IdOk, c.field);
        SetNextAnswer(c.testEmpty ? mb::IdYes : mb::IdNo);
        SetNextAnswer(mb::IdYes); // the confirmation
        DbSetEmiField(false);
        EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(LastShownMessage().text, std::string("Elaborazione conclusa.\r\n") + c.assigned);
        EXPECT_EQ(Holdings(m_mdb, "COLLOCAZIONE"), c.collocations);
        EXPECT_EQ(Holdings(m_mdb, "STATUS"), c.statuses);
        for (const std::string& t : Changed(before, Rows(m_mdb)))
            EXPECT_EQ(t, "POSSEDUTO");
        EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "0");
    }
}

TEST_F(EmiFieldsTest, AScheduledFreshRunHasItsParameters) {
    EmiParms parms{m_dbf, "STATUS", false};
    DbSetEmiField(true, parms);
    EXPECT_EQ(Holdings(m_mdb, "STATUS"), "C,D,P,D");
}

TEST_F(EmiFieldsTest, AKilledRunResumedEndsAsAnUninterruptedOne) {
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
            KillAtCheckpoint() : StopAtStep(3) {}
            void OnCheckpoint(const std::string&) override { ::raise(SIGKILL); }
        } kill;
        JobConsoleHook().Install(ServiceOf<JobConsole>(kill));
        DbSetEmiField(true, {m_dbf, "COLL", false});
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    InitIni(DbIni(), DbIni().Path);
    EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "-1");
    EXPECT_EQ(Ini("SETEMIFIELD", "RECSDONE"), "2");
    EXPECT_EQ(Holdings(m_mdb, "COLLOCAZIONE"), "R 853.914 CAL,NAR 02,NAR 03,NAR 04");

    fs::remove(m_install.HomeFile("CATALOGO.LDB"));
    DbSetEmiField(true); // the timer's run resumes from the checkpoint
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa.\r\nAssegnati: 2");
    EXPECT_EQ(Changed(Rows(m_mdb, false), Rows(whole, false)), std::vector<std::string>{});
    EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "0");
}

TEST_F(EmiFieldsTest, DeclinedResumesAndCancelledQuestionsSayWhatHappened) {
    WriteIni("SETEMIFIELD", "INTERRUPTED", "-1", DbIni());
    const Snapshot before = Rows(m_mdb);
    SetNextAnswer(mb::IdNo); // no resume
    DbSetEmiField(false);
    EXPECT_NE(LastShownMessage().text.find("riparte dall'inizio"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(Ini("SETEMIFIELD", "INTERRUPTED"), "0");
    SetNextAnswer(mb::IdOk);
    ShowMessage("-");
    SetNextFileName(""); // the file dialog cancelled
    DbSetEmiField(false);
    EXPECT_EQ(LastShownMessage().text, "-") << "nothing to say";
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

TEST_F(EmiFieldsTest, ACheckpointThatCannotBeWrittenIsReported) {
    StopAtStep stop(2);
    JobConsoleHook().Install(ServiceOf<JobConsole>(stop));
    // The INI cannot be written: a folder stands in its place.
    DbIni().Path = m_install.HomeFile("SOLA_LETTURA");
    fs::create_directories(DbIni().Path);
    DbSetEmiField(true, {m_dbf, "COLL", false});
    EXPECT_NE(LastShownMessage().text.find("Impossibile aggiornare il punto di ripresa"),
              std::string::npos)
        << LastShownMessage().text;
}

} // namespace
