// The authority loader on the demo catalogue: the authors and series of an
// archive made by the test writer reach their authority tables and nothing
// else is written; [LOADAUTH] keeps where a run stopped, and a run given up
// before its first record leaves it as it was.

#include "exchange/import/AuthorityLoader.h"

#include <gtest/gtest.h>

#include "RecordLoaderSupport.h"

namespace kora {
namespace {

class StoppingHost : public test::RecordingHost {
public:
    int stopAfter = 0;
    bool StopRequested() override {
        return stopAfter > 0 && static_cast<int>(statuses.size()) >= stopAfter;
    }
};

class AuthorityLoaderTest : public test::LoaderTest {
protected:
    AuthorityLoadReport Run(const std::string& file, std::vector<int> answers, int start,
                            int stopAfter = 0) {
        SetNextFileName(file);
        for (int a : answers)
            SetNextAnswer(a);
        if (start >= 0)
            SetNextInput(1, std::to_string(start));
        else
            SetNextInput(2, "");
        StoppingHost host;
        host.stopAfter = stopAfter;
        AuthorityLoadReport report = LoadAuthorities(Source(), host);
        ClearNextAnswers();
        return report;
    }
};

TEST_F(AuthorityLoaderTest, FillsTheAuthorityTablesAndWritesNoRecord) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    AuthorityLoadReport report = Run(base + ".DBR", {mb::IdYes}, 1);
    EXPECT_EQ(report.Error, "");
    EXPECT_EQ(report.Records, 8);
    EXPECT_EQ(report.LastRec, 9);
    EXPECT_EQ(Ini("LOADAUTH", "LASTREC"), "9");
    EXPECT_EQ(Ini("LOADAUTH", "FILENAME"), base + ".DBR");
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 0);
    EXPECT_EQ(Rows("POSSEDUTO"), 0);
    for (const char* author :
         {"Autore1", "Autore2", "Autore3", "Autore padre", "Nicol\xF2", "Senza titolo"})
        EXPECT_EQ(Scalar(std::string("SELECT COUNT(*) FROM AUTORI WHERE NOME='") + author + "'"),
                  "1")
            << author;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM COLLANE WHERE COLLANA='Collana'"), "1");
}

TEST_F(AuthorityLoaderTest, EveryRunPastTheFileChoiceWritesItsRecordCounter) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    struct Case {
        const char* name;
        std::vector<int> answers;
        int start;     // the start record typed, -1 the box cancelled
        int stopAfter; // records before the stop, 0 none
        const char* lastRec;
    };
    const Case cases[] = {
        // The last record handled after a stop.
        {"stopped after three records", {mb::IdYes}, 1, 3, "3"},
        // 0 after a cancel at the question, whatever the last run reached.
        {"cancelled at the first question", {mb::IdCancel}, 1, 0, "0"},
        {"stopped again after two", {mb::IdYes}, 1, 2, "2"},
        // The number typed when it is 0 or less (a cancelled box is 0).
        {"start record box cancelled", {mb::IdYes}, -1, 0, "0"},
        {"start record 0", {mb::IdYes}, 0, 0, "0"},
        // The record count plus 1 at the end of the archive.
        {"resumed to the end", {mb::IdYes}, 4, 0, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(base + ".DBR", c.answers, c.start, c.stopAfter);
        EXPECT_EQ(Ini("LOADAUTH", "LASTREC"), c.lastRec);
        EXPECT_EQ(Ini("LOADAUTH", "FILENAME"), base + ".DBR");
    }
}

TEST_F(AuthorityLoaderTest, AnotherArchiveIsNamedAndStartsAtItsFirstRecordEvenWhenMissing) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    Db(); // the database INI is the open catalogue's
    WriteIni("LOADAUTH", "FILENAME", vb::Variant(m_dir.file("OTHER.DBR")), DbIni());
    WriteIni("LOADAUTH", "LASTREC", vb::Variant(5), DbIni());
    AuthorityLoadReport missing = Run(m_dir.file("NONE.DBR"), {mb::IdYes}, 1);
    EXPECT_NE(missing.Error.find("File dell'archivio non trovato"), std::string::npos)
        << missing.Error;
    EXPECT_EQ(Ini("LOADAUTH", "LASTREC"), "0");
    EXPECT_EQ(Ini("LOADAUTH", "FILENAME"), m_dir.file("NONE.DBR"));
    AuthorityLoadReport report = Run(base + ".DBR", {mb::IdYes}, 1);
    EXPECT_EQ(report.Records, 8);
    EXPECT_EQ(Ini("LOADAUTH", "FILENAME"), base + ".DBR");
}

} // namespace
} // namespace kora
