// How a record load starts and ends: the questions and the start record,
// the operator's stop, a missing existence index, and the procedure's
// filters on the records already present.

#include <gtest/gtest.h>

#include "RecordLoaderSupport.h"

namespace kora {
namespace {

// Asks for a stop from the first call on. That a family is still loaded shows that the loader asks
// after finishing one, not before starting it.
class StopAfterFirst : public test::RecordingHost {
public:
    bool StopRequested() override { return true; }
};

class RecordLoaderRunTest : public test::LoaderTest {};

// The stored start record is 5, so finding 5 again proves that a cancelled or refused start left
// it alone. The last case types 6 over it: the run goes from 6 to the end of the eight records and
// leaves 9.
TEST_F(RecordLoaderRunTest, AnswersBeforeTheFirstRecordDecideWhetherItRuns) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    struct Case {
        const char* name;
        std::vector<int> answers;
        const char* start; // typed start record, nullptr the box cancelled
        int rows;
        const char* startRec;
    };
    const Case cases[] = {
        {"cancel at the first question", {mb::IdCancel}, "1", 0, "5"},
        {"cancel at the existence question", {mb::IdNo, mb::IdNo, mb::IdCancel}, "1", 0, "5"},
        {"start record box cancelled", {mb::IdNo, mb::IdNo, mb::IdNo}, nullptr, 0, "5"},
        {"start record 0", {mb::IdNo, mb::IdNo, mb::IdNo}, "0", 0, "5"},
        {"started at record 6", {mb::IdNo, mb::IdNo, mb::IdNo}, "6", 1, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Db();
        WriteIni("ImportProc1 Files", "STARTREC", vb::Variant(5), DbIni());
        for (int a : c.answers)
            SetNextAnswer(a);
        if (c.start)
            SetNextInput(mb::IdOk, c.start);
        else
            SetNextInput(mb::IdCancel, "");
        test::RecordingHost host;
        // Calls LoadRecords itself, because the answers under test have to be queued by hand, in
        // the order in which the questions come.
        LoadRecords(Source(), Procedure(base, 5), host);
        // A run cancelled early leaves answers in the queue, the typed start record among them;
        // left there, they would be given to the questions of the next case.
        ClearNextAnswers();
        EXPECT_EQ(Ini("ImportProc1 Files", "STARTREC"), c.startRec);
        CloseMain();
        EXPECT_EQ(Rows("CATALOGO"), c.rows);
    }
}

TEST_F(RecordLoaderRunTest, AStopEndsTheRunAfterTheFamilyInHand) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    StopAfterFirst host;
    RecordLoadReport report = Load(Procedure(base), false, 4, &host);
    EXPECT_TRUE(report.Stopped);
    // Starting at 4, the father, the next start is 5 although the two children were written
    // together with it.
    EXPECT_EQ(report.StartRec, 5);
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 1); // the father
    EXPECT_EQ(Rows("VOLUMI"), 2);   // with its children
}

TEST_F(RecordLoaderRunTest, AMissingExistenceIndexEndsTheRunBeforeItsRecord) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    (*Db().MFIELDS(m_set)->Find("BID"))->TestExist = "MANCANTE";
    // The existence test of BID now names an index the table does not have. That is an error for
    // the whole run, not a rejection, and it comes before anything is written.
    RecordLoadReport report = Load(Procedure(base), true);
    EXPECT_EQ(report.Error, "Indice per verifica esistenza record mancante");
    EXPECT_EQ(report.StartRec, 1);
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 0);
}

// The first load fills the catalogue; then record 1 gets a title that fails the filter and one
// copy is deleted. The filtered run must leave the title and restore the copy, and the unfiltered
// run at the end must bring the title back.
TEST_F(RecordLoaderRunTest, ARecordPresentIsOverwrittenOnlyWhenItPassesTheFilters) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 2);
    Load(Procedure(base));
    CloseMain();
    {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        db->Execute("UPDATE CATALOGO SET TITOLO='Cambiato' WHERE BID='" + test::Bid(1) + "'");
        db->Execute("DELETE FROM POSSEDUTO WHERE INV='" + test::Inv(2) + "'");
        db->Close();
    }
    ProcParms filtered = Procedure(base);
    // Zero means False, so the filters count. "Cambiato" does not match the pattern "Titolo*",
    // which keeps record 1 from being overwritten.
    filtered.NoFilter = 0;
    ProcFilter f;
    f.FieldIdx[0] = (*Db().MFIELDS(m_set)->Find("TITOLO"))->Index;
    f.Compare = CompareEqual;
    f.Value = "Titolo*";
    filtered.Filters.push_back(f);
    RecordLoadReport report = Load(filtered, true);
    EXPECT_EQ(report.Error, "");
    CloseMain();
    // Its values stay, its holdings come back.
    EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO WHERE BID='" + test::Bid(1) + "'"), "Cambiato");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE INV='" + test::Inv(2) + "'"), "1");
    EXPECT_EQ(Rows("POSSEDUTO"), 6);
    Load(Procedure(base), true);
    CloseMain();
    EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO WHERE BID='" + test::Bid(1) + "'"),
              "Titolo numero 1");
}

TEST_F(RecordLoaderRunTest, TheLogStartsAnewAtRecordOneAndGrowsOnAResumedRun) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    auto rejected = [&] {
        const std::string log = test::ReadBytes(base + ".LOG");
        int n = 0;
        for (std::size_t at = log.find("Record senza titolo"); at != std::string::npos;
             at = log.find("Record senza titolo", at + 1))
            ++n;
        return n;
    };
    Load(Procedure(base));
    Load(Procedure(base), true);
    // Two full loads have each rejected the untitled record, yet the log shows one: the second
    // run, starting at record 1, began a new log. The run from record 7 meets that record again
    // and adds its line, making 2.
    EXPECT_EQ(rejected(), 1);
    Load(Procedure(base), true, 7);
    EXPECT_EQ(rejected(), 2);
}

TEST_F(RecordLoaderRunTest, AConversionTableThatIsMissingStopsTheRunBeforeItsFirstRecord) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    // The procedure holds 4 while the run is asked to start at 1, so the 4 reported below shows
    // that the stored value was handed back unchanged by a run that did not start.
    ProcParms p = Procedure(base, 4);
    p.ConveTbl = -1;
    RecordLoadReport report = Load(p, false, 1);
    EXPECT_FALSE(report.Started);
    EXPECT_EQ(report.StartRec, 4);
    EXPECT_NE(LastShownMessage().text.find("CONVETBL.LST MANCANTE"), std::string::npos)
        << LastShownMessage().text;
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 0);
}

} // namespace
} // namespace kora
