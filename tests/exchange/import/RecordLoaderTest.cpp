// The record loader on the demo catalogue: an archive made by the test
// writer loaded whole, found again by its search keys, loaded again without
// duplicates, killed at a random point and resumed to the same catalogue,
// and refused whole when its files are damaged.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "RecordLoaderSupport.h"

namespace kora {
namespace {

using test::Bid;
using test::Inv;

class RecordLoaderTest : public test::LoaderTest {
protected:
    using TableRows = std::map<std::string, std::vector<std::string>>;
    // Compares the table names in both directions, so a table too many is reported as well as one
    // missing.
    static void ExpectSameTables(const TableRows& got, const TableRows& want) {
        for (const auto& [table, rows] : got)
            EXPECT_TRUE(want.count(table)) << table;
        for (const auto& [table, rows] : want) {
            if (!got.count(table)) {
                ADD_FAILURE() << table << " missing";
                continue;
            }
            const auto& other = got.at(table);
            EXPECT_EQ(other.size(), rows.size()) << table;
            // Stops at the first differing row of a table, because in sorted lists one missing row
            // shifts those after it. Rows beyond the shorter list are covered by the size check
            // above.
            for (std::size_t i = 0; i < rows.size() && i < other.size(); ++i)
                if (rows[i] != other[i]) {
                    ADD_FAILURE() << table << ": " << other[i] << " instead of " << rows[i];
                    break;
                }
        }
    }
};

TEST_F(RecordLoaderTest, LoadsRecordsHoldingsAndFamiliesFoundAgainByTheirKeys) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    RecordLoadReport report = Load(Procedure(base));
    EXPECT_EQ(report.Error, "");
    // The rejected record counts as read, and the next start is one past the last: 8 + 1 = 9. The
    // same number must reach the INI.
    EXPECT_EQ(report.RecordCount, 8);
    EXPECT_EQ(report.StartRec, 9);
    EXPECT_EQ(Ini("ImportProc1 Files", "STARTREC"), "9");
    CloseMain();
    EXPECT_EQ(Rows("CATALOGO"), 5); // 3 singles, the father, the accented one
    // The two children of the father go to this table and not to CATALOGO.
    EXPECT_EQ(Rows("VOLUMI"), 2);
    // Two items for each of the 3 singles, one for the father and one for the accented record.
    EXPECT_EQ(Rows("POSSEDUTO"), 8);
    // Each record is found by its identifier, title and author keys.
    for (int n = 1; n <= 3; ++n) {
        // UNK is the number by which holdings, author keys and volumes point to their record, so
        // the checks below go from the identifier to UNK and on from there.
        const std::string unk = Scalar("SELECT UNK FROM CATALOGO WHERE BID='" + Bid(n) + "'");
        ASSERT_NE(unk, "") << n;
        EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO WHERE UNK=" + unk),
                  "Titolo numero " + std::to_string(n));
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POSSEDUTO WHERE MAINUNK=" + unk), "2");
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM K_AUTORI WHERE UNKLNK=" + unk), "1");
    }
    const std::string father = Scalar("SELECT UNK FROM CATALOGO WHERE BID='" + Bid(4) + "'");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VOLUMI WHERE UNKLNK=" + father), "2");
    // The bytes given to the writer must come back unchanged from the OEM storage; \xE0 and \xF2
    // are à and ò in Windows-1252. The space after the escape ends it, since a hex escape takes in
    // all hex digits that follow.
    EXPECT_EQ(Scalar("SELECT TITOLO FROM CATALOGO WHERE BID='" + Bid(8) + "'"),
              "Citt\xE0 e societ\xE0 nell'et\xE0 moderna");
    EXPECT_EQ(Scalar("SELECT AUTORE FROM CATALOGO WHERE BID='" + Bid(8) + "'"), "Nicol\xF2");
    // The untitled record is logged with its reason and its fields.
    ASSERT_EQ(report.Rejections.size(), 1u);
    EXPECT_EQ(report.Rejections[0].second, "Record senza titolo");
    const std::string log = test::ReadBytes(base + ".LOG");
    EXPECT_NE(log.find("(Scartato: Record senza titolo)"), std::string::npos) << log;
    // "Senza titolo" is the author value of the untitled record, tag 17, and not the reason of the
    // rejection, which the line above looks for.
    EXPECT_NE(log.find("AUTORE        Senza titolo\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\f\r\n"), std::string::npos);
    // It was never stored: no UNK, not even the one of the record before it.
    EXPECT_EQ(log.find("\nUNK "), std::string::npos) << log;
}

// Two series, each with its number: the series and its number are an area.
class RecordLoaderAreasTest : public test::LoaderTest {
protected:
    // Repeats the steps of LoaderTest::SetUp because the two edits must come between
    // LoaderDefinition, which writes the TAG values matched here, and Create. TearDown is
    // inherited.
    void SetUp() override {
        DefinitionTest::SetUp();
        std::string text = test::LoaderDefinition(m_folder.Text());
        test::FixHoldingsTable(text);
        text =
            test::Edited(text, "COLLANA/L=Collana/TAG=13/", "COLLANA/L=Collana/TAG=13/QTAG=13-53/");
        text =
            test::Edited(text, "NUMCOLL/L=Numero/TAG=14/", "NUMCOLL/L=Numero/TAG=14/QTAG=14-54/");
        m_folder.SetText(text);
        ASSERT_EQ(test::Create(m_folder.Fld()), "");
        m_savedIni = DbIni();
        DbIni().Path = m_dir.file("CATALOGO.INI");
        ClearNextAnswers();
    }
};

TEST_F(RecordLoaderAreasTest, TheFieldsOfAnAreaAreJoinedWithTheAreaSeparator) {
    const std::string base = m_dir.file("ARCH");
    test::ArchiveWriter w;
    // The series stand under 13 and 53, their numbers under 14 and 54, the pairs named by the QTAG
    // edits. Both columns must come out in the same order, so that 12 stays with Collana A and 3
    // with Collana B.
    w.AddRecord({{{1, Bid(1)},
                  {5, "Due collane"},
                  {13, "Collana A"},
                  {14, "12"},
                  {53, "Collana B"},
                  {54, "3"}}});
    w.AddRecord({{{1, Bid(2)}, {5, "Una collana"}, {13, "Collana A"}, {14, "7"}}});
    w.Write(base);
    RecordLoadReport report = Load(Procedure(base));
    EXPECT_EQ(report.Error, "");
    CloseMain();
    EXPECT_EQ(Scalar("SELECT COLLANA FROM CATALOGO WHERE BID='" + Bid(1) + "'"),
              "Collana A | Collana B");
    EXPECT_EQ(Scalar("SELECT NUMCOLL FROM CATALOGO WHERE BID='" + Bid(1) + "'"), "12 | 3");
    // A single occurrence is stored without a separator.
    EXPECT_EQ(Scalar("SELECT NUMCOLL FROM CATALOGO WHERE BID='" + Bid(2) + "'"), "7");
}

TEST_F(RecordLoaderTest, ALoadRunAgainWithTheExistenceTestAddsNothing) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 3);
    Load(Procedure(base));
    CloseMain();
    const auto first = Tables(m_folder.Mdb());
    // Starts from record 1 although the INI now says 9, so the whole archive passes through the
    // existence test.
    RecordLoadReport again = Load(Procedure(base), true);
    EXPECT_EQ(again.Error, "");
    EXPECT_EQ(again.Inserted, 0);
    // The 5 catalogue records and the 2 children: 8 read less the one rejected.
    EXPECT_EQ(again.Updated, 7); // the untitled one is rejected again
    CloseMain();
    const auto second = Tables(m_folder.Mdb());
    for (const char* table : {"CATALOGO", "VOLUMI", "POSSEDUTO", "K_AUTORI"})
        EXPECT_EQ(first.at(table).size(), second.at(table).size()) << table;
}

// Kills the process at the nth status shown: inside a family, between its
// records and holdings, with its transaction open.
class KillingHost : public test::RecordingHost {
public:
    // The count starts from 1: with at = 1 the first status shown ends the process.
    explicit KillingHost(int at) : m_at(at) {}
    void Status(const std::string& text) override {
        RecordingHost::Status(text);
        // SIGKILL cannot be caught, so no destructor runs and no transaction is closed in the
        // ordinary way. The status is stored first, which makes the size the number of this call.
        if (static_cast<int>(statuses.size()) == m_at) ::raise(SIGKILL);
    }

private:
    int m_at;
};

// Loads once undisturbed for reference, then three times kills a load in a child process and
// resumes it in this one. Each time the tables must equal the reference, record numbers included.
TEST_F(RecordLoaderTest, KilledAtARandomRecordAndResumedEndsWithTheSameCatalogue) {
    const std::string base = m_dir.file("ARCH");
    test::WriteLoaderArchive(base, 12);
    // The database must be closed before its file is copied; the copy is the starting point of
    // each round.
    CloseMain();
    const std::string empty = m_dir.file("EMPTY.MDB");
    std::filesystem::copy_file(m_folder.Mdb(), empty);
    test::RecordingHost counting;
    Load(Procedure(base), false, 1, &counting);
    CloseMain();
    const auto reference = Tables(m_folder.Mdb());
    const int statuses = static_cast<int>(counting.statuses.size());
    // Makes sure there are enough statuses to choose from; the archive of 12 singles holds 12 + 1
    // + 2 + 1 + 1 = 17 records.
    ASSERT_GT(statuses, 20);

    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    for (int round = 0; round < 3; ++round) {
        // The upper limit leaves out the last status, so the kill falls before the load has shown
        // everything. The trace below carries the seed, with which a failing round can be
        // repeated.
        const int killAt = std::uniform_int_distribution<int>(1, statuses - 1)(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed at status " +
                     std::to_string(killAt));
        std::filesystem::copy_file(empty, m_folder.Mdb(),
                                   std::filesystem::copy_options::overwrite_existing);
        // The reference load and the earlier rounds have moved STARTREC on, so it is set back
        // along with the database.
        WriteIni("ImportProc1 Files", "STARTREC", vb::Variant(1), DbIni());
        // The database is closed here, so parent and child do not share an open connection; the
        // child opens its own through Procedure and Load.
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            KillingHost host(killAt);
            // An exception must not leave this block, or the child would go on running the test as
            // a second copy of the parent. It ends in _exit instead, and the signal check in the
            // parent then fails.
            try {
                Load(Procedure(base), false, 1, &host);
            } catch (...) {
            }
            ::_exit(3); // never reached: the host kills the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The INI still says 1; the catalogue knows how far the run got.
        ProcParms p = Procedure(base);
        // Procedure has opened the database already, so m_set is filled in whatever order these
        // arguments are evaluated.
        const std::int32_t resume = OfferedStartRecord(Db(), m_set, p);
        EXPECT_GE(resume, 1);
        // Runs without the existence test, so a start record too low would load records twice and
        // one too high would lose some; both would show in the comparison.
        RecordLoadReport rest = Load(p, false, resume);
        EXPECT_EQ(rest.Error, "");
        CloseMain();
        ExpectSameTables(Tables(m_folder.Mdb()), reference);
    }
}

TEST_F(RecordLoaderTest, ADamagedArchiveGetsAClearMessageAndNothingHalfWritten) {
    // The damage functions capture nothing, which is what lets the lambdas below convert to plain
    // function pointers.
    struct Case {
        const char* name;
        void (*damage)(const std::string& base);
        const char* message;
        int rowsKept; // catalogue records committed before the damage
        int startRec; // STARTREC written back
    };
    const Case cases[] = {
        {"directory cut short",
         [](const std::string& base) {
             // Found before the first record is loaded, so no row is kept and the start stays at
             // 1.
             std::string dbi = test::ReadBytes(base + ".DBI");
             test::WriteBytes(base + ".DBI", dbi.substr(0, dbi.size() - 6));
         },
         "Archivio danneggiato: l'indice", 0, 1},
        {"index past its data file",
         [](const std::string& base) {
             std::string dbi = test::ReadBytes(base + ".DBI");
             // Overwrites the four bytes at offset 12, the entry of record 3, with a position far
             // beyond the data. Records 1 and 2 are already stored, which gives 2 rows and a
             // restart at 3.
             dbi.replace(4 * 3, 4, test::I32(10'000'000));
             test::WriteBytes(base + ".DBI", dbi);
         },
         "Lettura del record 3 dell'archivio", 2, 3},
        {"records cut short",
         [](const std::string& base) {
             // The cut falls in the last record, the accented one. The 3 singles and the father
             // stay, 4 catalogue rows, and the restart is at 8.
             std::string dbr = test::ReadBytes(base + ".DBR");
             test::WriteBytes(base + ".DBR", dbr.substr(0, dbr.size() - 20));
         },
         "Lettura del record 8 dell'archivio", 4, 8},
        {"record count missing",
         [](const std::string& base) { std::filesystem::remove(base + "_I.000"); },
         "File dell'archivio non trovato", 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = m_dir.file("BAD" + std::to_string(++n));
        test::WriteLoaderArchive(base, 3);
        c.damage(base);
        CloseMain();
        // Empties the tables through a connection of its own while the main one is closed, so
        // rowsKept counts the rows of this case alone.
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        db->Execute("DELETE FROM CATALOGO");
        db->Execute("DELETE FROM VOLUMI");
        db->Execute("DELETE FROM POSSEDUTO");
        db->Close();
        WriteIni("ImportProc1 Files", "STARTREC", vb::Variant(1), DbIni());
        RecordLoadReport report = Load(Procedure(base));
        EXPECT_NE(report.Error.find(c.message), std::string::npos) << report.Error;
        EXPECT_NE(LastShownMessage().text.find(c.message), std::string::npos)
            << LastShownMessage().text;
        // The report and the INI must agree, because the INI is where the next load finds its
        // start.
        EXPECT_EQ(report.StartRec, c.startRec);
        EXPECT_EQ(Ini("ImportProc1 Files", "STARTREC"), std::to_string(c.startRec));
        CloseMain();
        EXPECT_EQ(Rows("CATALOGO"), c.rowsKept);
        // No holdings or children without their record.
        EXPECT_EQ(
            Scalar(
                "SELECT COUNT(*) FROM POSSEDUTO WHERE MAINUNK NOT IN (SELECT UNK FROM CATALOGO)"),
            "0");
        EXPECT_EQ(
            Scalar("SELECT COUNT(*) FROM VOLUMI WHERE UNKLNK NOT IN (SELECT UNK FROM CATALOGO)"),
            "0");
    }
}

} // namespace
} // namespace kora
