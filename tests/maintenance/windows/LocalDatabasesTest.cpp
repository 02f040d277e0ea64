// The local database of the demo loan database: the books dump and its
// conversion into layout 4.0 as one resumable run.
#include "DemoJobSupport.h"

#include "common/StringUtilities.h"
#include "maintenance/LocalDatabases.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

class LocalDatabasesTest : public DemoJobTest {};

TEST_F(LocalDatabasesTest, BooksAreDumpedAndConvertedInOneRun) {
    const std::string dat = m_install.HomeFile("LOCA.DAT");
    const Snapshot before = Rows(m_mdb);
    SetNextAnswer(mb::IdYes); // the confirmation
    SetNextFileName(dat);     // the books dump's destination
    DbMakeLocal40(false, ProgramLocalSubJobs());
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(LastShownMessage().text, "ATTENZIONE: eseguire la procedura di IMPORT per poter "
                                       "essere consultare la base dati locale");
    EXPECT_TRUE(fs::exists(dat));
    EXPECT_TRUE(fs::exists(m_install.HomeFile("LOCA.TAG")));
    EXPECT_GT(fs::file_size(m_install.HomeFile("LOCA.TAG")), 0u);
    EXPECT_EQ(Ini("MAKELOCAL40", "INTERRUPTED"), "0");
    EXPECT_EQ(Ini("MAKELOCAL40", "PROCSTEP"), "3");
    EXPECT_EQ(Ini("DAT2TAG", "DATNAME"), dat);
    for (const std::string& t : Changed(before, Rows(m_mdb)))
        EXPECT_TRUE(t.rfind("TB", 0) == 0 || t == "sqlite_sequence") << t << " changed";
}

TEST_F(LocalDatabasesTest, ASuspendedSecondStepResumesThereWithoutQuestions) {
    std::vector<std::string> calls;
    int failures = 1;
    LocalSubJobs jobs;
    auto sub = [&](const char* section, bool stops) {
        return [&, section, stops](JobArgs a) {
            calls.push_back(std::string(section) + (a.GetParms ? ":parms" : ":run"));
            if (a.GetParms) {
                SetDialogResult(3);
                return;
            }
            const bool stop = stops && failures-- > 0;
            WriteIni(section, "INTERRUPTED", stop ? "-1" : "0", DbIni());
            WriteIni(section, "ADDED", "5", DbIni());
            if (!stop) SetDialogResult(3);
        };
    };
    jobs.BooksDump = sub("EXPORTLIBRI", false);
    jobs.Dat2Tag = sub("DAT2TAG", true);
    SetNextAnswer(mb::IdYes);
    DbMakeLocal40(false, jobs);
    EXPECT_EQ(Ini("MAKELOCAL40", "INTERRUPTED"), "-1");
    EXPECT_EQ(Ini("MAKELOCAL40", "PROCSTEP"), "2");
    EXPECT_NE(LastShownMessage().text.find("sospesa"), std::string::npos)
        << LastShownMessage().text;
    calls.clear();
    SetNextAnswer(mb::IdYes); // resume
    DbMakeLocal40(false, jobs);
    EXPECT_EQ(calls, (std::vector<std::string>{"DAT2TAG:run"}));
    EXPECT_EQ(Ini("MAKELOCAL40", "INTERRUPTED"), "0");
    EXPECT_EQ(Ini("MAKELOCAL40", "PROCSTEP"), "3");

    // A cancelled parameter dialog runs nothing and says nothing.
    calls.clear();
    jobs.BooksDump = [&](JobArgs) { calls.push_back("EXPORTLIBRI:parms"); };
    SetNextAnswer(mb::IdYes);
    DbMakeLocal40(false, jobs);
    EXPECT_EQ(calls, (std::vector<std::string>{"EXPORTLIBRI:parms"}));
    EXPECT_NE(LastShownMessage().text.find("Confermi?"), std::string::npos)
        << "no closing message after the confirmation: " << LastShownMessage().text;
}

} // namespace
