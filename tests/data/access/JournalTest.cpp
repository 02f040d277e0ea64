// The change journal: one station's changes written per form area, carried
// to a second database by replay, resumed after a stop, and bad update files.

#include "AccessTestSupport.h"

#include "common/Dialogs.h"
#include "data/access/Journal.h"
#include "data/access/RecordLayerServices.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Strings.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace kora::test {
namespace {

namespace fs = std::filesystem;

// An absent or unreadable file gives an empty string, the same as an empty file. Where that
// difference matters, the tests check that the file exists as well.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. Binary mode on both sides lets zero bytes and CR LF pairs come
// back exactly as given.
void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One record as the journal writes it, with no field pairs.
std::string RawRecord(const std::string& header, char mark) {
    // Four zero bytes come first, then the header length in two bytes, low byte first. A header of
    // 37 characters gives 0x25 0x00, one of 300 gives 0x2C 0x01. The mark follows the header
    // directly.
    std::string r(4, '\0');
    r += static_cast<char>(header.size() & 0xFF);
    r += static_cast<char>(header.size() >> 8);
    return r + header + mark;
}

// One open database with a single CATALOGO recordset in form area F1, closed when the object goes
// out of scope. The tests use a block of their own for it, so that the first database is closed
// before JournalBytes opens it again.
class Station {
public:
    Station(const std::string& mdb) : m_db(std::make_shared<DbObj>()) {
        m_db->OpenDatabase(mdb);
        // The option lives outside this object and is set by each construction. A test that wants
        // the journal off has to change it after building its Station.
        DbOptions().QLog = -1;
        m_set = m_db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
        m_mask = m_db->MFIELDS(m_set);
    }
    ~Station() {
        m_db->CloseRecordset(m_set);
        m_db->ShutDown();
    }
    // The mask is shared by all calls, so it is emptied first. Otherwise values from an earlier
    // Store or a record loaded by Retitle would be saved into the new one.
    void Store(const std::string& title, const std::string& authors) {
        for (const MaskFieldRef& f : *m_mask)
            f->FieldValue = vb::Variant(std::string());
        m_mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant(title);
        m_mask->Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant(authors);
        m_db->RecUpdate(m_set, *m_mask, true);
    }
    // Loads the found record into the mask before changing the title, so its other fields, such as
    // the authors, are saved back unchanged. The false passed to RecUpdate changes that record,
    // where Store passes true to add one. A failed assertion leaves only this method, not the
    // calling test.
    void Retitle(const std::string& from, const std::string& to) {
        ASSERT_FALSE(m_db->RsSeek(m_set, {from}, "="));
        m_db->LoadRecord(m_set, *m_mask, 0);
        m_mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant(to);
        m_db->RecUpdate(m_set, *m_mask, false);
    }
    // RecDelete is given no title: it works on the record the seek has just reached, so nothing
    // may move the recordset in between.
    void Delete(const std::string& title) {
        ASSERT_FALSE(m_db->RsSeek(m_set, {title}, "="));
        m_db->RecDelete(m_set);
    }
    // Titles with their authors and key rows, to compare two databases.
    std::set<std::string> Content() {
        // A set makes the comparison independent of row order. Equal rows fall together: four
        // records by the same author give four title rows but one key row. UNIQUEKEY is part of
        // the row, so a replay must carry over the record's key too, not just its text.
        std::set<std::string> rows;
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT TITOLO, AUTORE, UNIQUEKEY FROM CATALOGO", dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            rows.insert(NullText(rs->Value("TITOLO")) + "|" + NullText(rs->Value("AUTORE")) + "|" +
                        NullText(rs->Value("UNIQUEKEY")));
        dao::RecordsetPtr k =
            m_db->WorkDb()->OpenRecordset("SELECT VALUE FROM K_AUTORI", dao::dbOpenSnapshot);
        for (; !k->Eof(); k->MoveNext())
            rows.insert("K|" + NullText(k->Value("VALUE")));
        return rows;
    }
    DbObj& Db() { return *m_db; }

private:
    std::shared_ptr<DbObj> m_db;
    std::string m_set;
    std::shared_ptr<MaskCollection> m_mask;
};

// Two databases made from the same definition: changes are made in m_one, and its journal is
// replayed into m_two.
class JournalTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        for (ExampleFolder* f : {&m_one, &m_two}) {
            std::string text = f->Text();
            const std::string general = "BEGIN GENERAL\r\n/PERSON=DEMO\r\n";
            // The search text includes the CR LF line ends, so the option lands on a line of its
            // own inside the GENERAL section. This has to happen before Create reads the
            // definition.
            const std::size_t at = text.find(general);
            ASSERT_NE(at, std::string::npos);
            text.insert(at + general.size(), "QLOG=S\r\n");
            f->SetText(text);
            // On a server the first is a template's copy, in a database of its
            // own; the second is made beside it.
            if (f == &m_one)
                ASSERT_EQ(MakeCatalogue(f->Fld(), "DbDefinition",
                                        [](const std::string& fld) { return Create(fld); }),
                          "");
            else
                ASSERT_EQ(Create(f->Fld()), "");
        }
    }
    void TearDown() override {
        // The probe is installed outside the fixture and would still be there for the next test,
        // also when an assertion ends a test early.
        JournalReplayProbe().Reset();
        DefinitionTest::TearDown();
    }
    std::string Journal() const { return fs::path(m_one.Mdb()).replace_extension(".R&V").string(); }
    // The first station's journal, from wherever its database keeps it.
    std::string JournalBytes() const {
        auto db = std::make_shared<DbObj>();
        db->OpenDatabase(m_one.Mdb());
        const std::string bytes = JournalText(*db);
        db->ShutDown();
        return bytes;
    }
    // The first station's journal handed to the second as an update file.
    std::string UpdateFile() const {
        // Each call writes a fresh copy, since a replay that runs to its end removes the file it
        // was given.
        const std::string path = m_two.File("00000001.AGG");
        Put(path, JournalBytes());
        return path;
    }
    // Returns 0 when nothing is thrown, and m_error then keeps its earlier text. Errors of other
    // types pass through to the caller.
    int ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const vb::Error& e) {
            // The text is taken before ErrClear, which empties the error state it may come from.
            // The chain's description is preferred, and the exception's own is used when there is
            // none.
            m_error = ErrState().Description.empty() ? e.Description() : ErrState().Description;
            ErrClear(true);
            return e.Number();
        }
        return 0;
    }

    // Members are built in this order: m_homeVar needs the path of m_home, and both folders are
    // made with the variable already set.
    ScratchDir m_home;
    ScopedEnv m_homeVar{"KORA62_HOME", m_home.str()};
    ExampleFolder m_one;
    ExampleFolder m_two;
    std::string m_error;
};

TEST_F(JournalTest, EachFormAreaKeepsItsOwnPendingRecords) {
    const std::string tempFolder = JournalTempFolder();
    fs::create_directories(tempFolder);
    // A pending file with another database's name in front. It must still be there after the
    // commit below has cleared away this database's own.
    Put(tempFolder + "ALTRO_1_00000001.TMP", "di un altro database");
    {
        Station one(m_one.Mdb());
        one.Db().InitForm("F2");
        one.Db().BeginTrans("F1");
        one.Store("Tenuto", "Eco, Umberto");
        // Another form's transaction starting and rolling back must leave the
        // first form's pending records alone.
        one.Db().BeginTrans("F2");
        one.Db().RollBack("F2");
        one.Db().CommitTrans("F1");
        std::string f2 = "F2";
        one.Db().FormTerminate(f2);
    }
    const std::string journal = JournalBytes();
    ASSERT_FALSE(journal.empty());
    EXPECT_NE(journal.find("Tenuto"), std::string::npos);
    EXPECT_EQ(journal.back(), 'C');
    EXPECT_TRUE(fs::exists(tempFolder + "ALTRO_1_00000001.TMP"));
    int own = 0;
    // rfind with position 0 matches only at the start of the name, so this counts just the files
    // beginning with CATALOGO_.
    for (const auto& e : fs::directory_iterator(tempFolder))
        own += e.path().filename().string().rfind("CATALOGO_", 0) == 0;
    EXPECT_EQ(own, 0) << "a committed temporary journal is appended and removed";
}

TEST_F(JournalTest, ReplayBringsTheSecondDatabaseToTheSameRecords) {
    std::set<std::string> expected;
    {
        // Adds, a changed title and a deletion, so the order of replay matters: Beta must exist
        // before it is renamed, and Gamma before it is deleted. Alfa and Beta bis remain.
        Station one(m_one.Mdb());
        one.Store("Alfa", "Eco, Umberto ; Rossi, Mario");
        one.Store("Beta", "Verdi, Anna");
        one.Store("Gamma", "");
        one.Retitle("Beta", "Beta bis");
        one.Delete("Gamma");
        expected = one.Content();
    }
    const std::string update = UpdateFile();
    Station two(m_two.Mdb());
    two.Db().LogDb_Read(update);
    EXPECT_EQ(two.Content(), expected);
    EXPECT_FALSE(fs::exists(update)) << "a replayed file is removed";
}

TEST_F(JournalTest, StoppedReplayResumesToTheSameResult) {
    std::set<std::string> expected;
    {
        Station one(m_one.Mdb());
        for (const char* t : {"Uno", "Due", "Tre", "Quattro"})
            one.Store(t, "Autore, Primo");
        one.Retitle("Due", "Due bis");
        expected = one.Content();
    }
    const std::string update = UpdateFile();
    Station two(m_two.Mdb());
    // The journal holds five changes, four additions and a new title. The stop is asked for when
    // the count reaches 2, so the first read leaves work for the second.
    JournalReplayProbe().Install([](DbObj& db, int applied) {
        if (applied == 2) db.LogDbStop = -1;
    });
    two.Db().LogDb_Read(update);
    ASSERT_TRUE(fs::exists(update)) << "a stopped replay keeps its file";
    EXPECT_LT(two.Content().size(), expected.size());
    // Without this the second read could be stopped again at the same count. LogDbStop is not put
    // back here: the new read has to run to its end regardless.
    JournalReplayProbe().Reset();
    two.Db().LogDb_Read(update);
    EXPECT_EQ(two.Content(), expected);
}

TEST_F(JournalTest, ReplayKilledHalfWayResumesToTheSameResult) {
    std::set<std::string> expected;
    {
        Station one(m_one.Mdb());
        for (const char* t : {"Uno", "Due", "Tre", "Quattro", "Cinque"})
            one.Store(t, "Autore, Primo");
        one.Retitle("Tre", "Tre bis");
        one.Delete("Uno");
        expected = one.Content();
    }
    const std::string update = UpdateFile();
    // No Station is open at this point, so the child inherits no database connection. The parent
    // opens the second database only after the child has ended.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Station two(m_two.Mdb());
        JournalReplayProbe().Install([](DbObj&, int applied) {
            // SIGKILL runs no destructors, so the recordset and database are never closed in an
            // orderly way. Three of seven changes have been counted by then. If the kill never
            // came, the child would exit normally and the WIFSIGNALED check would fail.
            if (applied == 3) ::kill(::getpid(), SIGKILL);
        });
        two.Db().LogDb_Read(update);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(update));
    Station two(m_two.Mdb());
    two.Db().LogDb_Read(update);
    EXPECT_EQ(two.Content(), expected);
    EXPECT_FALSE(fs::exists(update));
}

TEST_F(JournalTest, SiteProfileKeepsItsJournalWithoutTheChangeJournal) {
    const std::string site = fs::path(m_one.Mdb()).replace_extension(".Q2L").string();
    {
        Station one(m_one.Mdb());
        // Set after the constructor, which has just switched QLog on. The first save is rolled
        // back and must leave no trace; the second runs outside a transaction opened by the test.
        DbOptions().QLog = 0;
        DbOptions().Person = "TARNO";
        one.Db().BeginTrans("F1");
        one.Store("Annullato", "");
        one.Db().RollBack("F1");
        EXPECT_TRUE(Bytes(site).empty());
        one.Store("Tenuto", "");
    }
    EXPECT_TRUE(JournalBytes().empty());
    const std::string text = Bytes(site);
    EXPECT_NE(text.find("#TBNAME#CATALOGO#UNK#"), std::string::npos);
    EXPECT_NE(text.find("Tenuto"), std::string::npos);
    EXPECT_EQ(text.find("Annullato"), std::string::npos);
    for (const auto& e : fs::directory_iterator(fs::path(m_one.Mdb()).parent_path()))
        EXPECT_EQ(e.path().string().find("_Q2L.TMP"), std::string::npos) << e.path();
}

TEST_F(JournalTest, BadUpdateFilesAreRefusedAndChangeNothing) {
    // Each entry is a whole update file and a part of the message expected for it. In the
    // shortened one the length bytes announce a header of 63 characters and the full record would
    // be 70 bytes; cut at 40, only 34 characters of the header are left.
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {RawRecord("#TBNAME#NONESISTE#FLAGTRANS#0#MODE#D#UNIQUEKEY#1-1", 'C'),
         "Tabella non valida nel file di aggiornamento: NONESISTE"},
        {RawRecord("#TBNAME#MSysObjects#FLAGTRANS#0#MODE#D#UNIQUEKEY#1-1", 'C'),
         "Tabella non valida nel file di aggiornamento"},
        {RawRecord("#TBNAME#CATALOGO WHERE 1=1#FLAGTRANS#0#MODE#D#UNIQUEKEY#1-1", 'C'),
         "Tabella non valida nel file di aggiornamento"},
        {RawRecord("#TBNAME#CATALOGO#FLAGTRANS#0#MODE#C#FIELDSCOUNT#3#UNIQUEKEY#1-1", 'C')
             .substr(0, 40),
         "File di aggiornamento danneggiato"},
        // Skip words that lead back to their own record, or before it.
        {std::string("\x01\0\0\0", 4) + RawRecord("#TBNAME#CATALOGO#MODE#D#UNIQUEKEY#1-1", 'C'),
         "File di aggiornamento danneggiato"},
        {RawRecord("#TBNAME#NONESISTE#FLAGTRANS#0#MODE#D#UNIQUEKEY#1-1", 'D') +
             std::string("\x02\0\0\0", 4),
         "File di aggiornamento danneggiato"},
    };
    Station two(m_two.Mdb());
    // One record is present beforehand, so that a refused file which still deleted or altered
    // something would show in the comparison.
    two.Store("Presente", "");
    const std::set<std::string> before = two.Content();
    for (const Case& c : cases) {
        const std::string path = m_two.File("00000002.AGG");
        Put(path, c.bytes);
        EXPECT_EQ(ErrorOf([&] { two.Db().LogDb_Read(path); }), 32000) << c.message;
        // Both texts are put in upper case, so the check does not depend on how the message is
        // capitalised.
        EXPECT_NE(vb::UCase(m_error).find(vb::UCase(c.message)), std::string::npos) << m_error;
        EXPECT_EQ(Bytes(path), c.bytes) << "the file is kept as it was";
        EXPECT_EQ(two.Content(), before);
    }
}

TEST_F(JournalTest, JournalThatCannotBeWrittenAtCommitLeavesAMarker) {
    // The 3 s of tries to open the journal pass on a clock of the test.
    vb::ManualClock clock;
    // The clock is declared before the Station and so outlives it, closing included.
    vb::ScopedClock useClock(clock);
    fs::create_directories(Journal()); // a folder where the journal should be
    Station one(m_one.Mdb());
    one.Db().BeginTrans("F1");
    one.Store("Salvato", "");
    // The answer must be waiting before CommitTrans, since it is there that the journal fails to
    // open.
    SetNextAnswer(1);
    one.Db().CommitTrans("F1");
    EXPECT_EQ(one.Db().FlagTrans("F1"), 0);
    // The authors are empty, hence the two bars together. The key is made by the save, so it is
    // read back from the only record in the table.
    EXPECT_EQ(one.Content().count(
                  "Salvato||" +
                  VarText(one.Db()
                              .WorkDb()
                              ->OpenRecordset("SELECT UNIQUEKEY FROM CATALOGO", dao::dbOpenSnapshot)
                              ->Value("UNIQUEKEY"))),
              1u)
        << "the data commit stands";
    const std::string marker = Bytes(JournalBehindMarker(one.Db()));
    ASSERT_FALSE(marker.empty());
    // The marker's first line, up to the carriage return, is the path of the file with the pending
    // records.
    EXPECT_TRUE(fs::exists(marker.substr(0, marker.find('\r')))) << "the pending records are kept";
}

} // namespace
} // namespace kora::test
