// Update files taken from the change journal of one demo catalogue and
// replayed into a copy of it.
#include "maintenance/DemoJobSupport.h"

#include "data/access/Journal.h"
#include "data/definition/DbOptions.h"
#include "maintenance/UpdateFiles.h"
#include "platform/vb/Strings.h"
#include "platform/win/SharedFile.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

// Checks DbSaveAggio, which moves a catalogue's journal file into an update file, and DbLoadAggio,
// which replays the update files of a folder into another catalogue. The fixture copies the demo
// before adding the first title, so the copy lacks just what the journal describes and a replay
// can be measured against it. CurrentDbPath() decides which catalogue a call works on, and file
// names and answers are queued before the call that asks for them. The SAVEAGGIO section of the
// INI file carries a save's state from one run to the next. Kill tests cut a run short in another
// process and then run the same operation again here.
class UpdateFilesTest : public DemoJobTest {
protected:
    std::string Prepare() override {
        return PrepareEditedDemo(m_install.Home(), m_install.HomeFile("esempi"),
                                 [](std::string& text) {
                                     text = Edited(text, "BEGIN GENERAL\r\n/PERSON=DEMO\r\n",
                                                   "BEGIN GENERAL\r\n/PERSON=DEMO\r\nQLOG=S\r\n");
                                 });
    }
    void SetUp() override {
        DemoJobTest::SetUp();
        fs::create_directories(m_install.HomeFile("copia"));
        fs::create_directories(m_install.HomeFile("upd"));
        m_copy = m_install.HomeFile("copia/CATALOGO.MDB");
        // Must come before AddTitle: a copy made afterwards would already hold the title that the
        // replay is expected to bring.
        fs::copy_file(m_mdb, m_copy);
        AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {});
        InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
        // The tests below start from this journal file, so set-up stops here when the option had
        // no effect.
        ASSERT_TRUE(fs::exists(JournalOfFile(m_mdb))) << "the demo journals its changes";
    }
    static std::string Edited(std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        // ASSERT cannot be used in a function that returns a value, so a missing text is reported
        // with EXPECT and the replacement is guarded: replace would throw at npos.
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    std::string m_copy;
};

// The titles the tests add, whatever else the demo holds.
const char* Titles = "SELECT group_concat(TITOLO) FROM CATALOGO WHERE instr(TITOLO, 'promessi') "
                     "OR instr(TITOLO, 'Malavoglia')";

TEST_F(UpdateFilesTest, TheJournalGoesToTheUpdateFileAndEveryOneOfTheFolderIsReplayedInNameOrder) {
    // Read before the save, which removes the journal file.
    const std::string journal = test::ReadFile(JournalOfFile(m_mdb));
    auto save = [&](const std::string& update) {
        SetNextFileName(update);
        SetNextAnswer(mb::IdOk);
        DbSaveAggio();
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    };
    // The title added in SetUp, then its removal, then another title; the
    // names give the order in which they must be replayed.
    const std::string added = m_install.HomeFile("upd/B_CAMBI.AGG");
    save(added);
    EXPECT_EQ(test::ReadFile(added), journal);
    EXPECT_FALSE(fs::exists(JournalOfFile(m_mdb))) << "taken away";
    EXPECT_EQ(Ini("SETTINGS", "UPDATEOUTFILE"), added);
    // The lower-case extension checks that the replay picks up update files whatever the case of
    // their suffix.
    const std::string removed = m_install.HomeFile("upd/C_CAMBI.agg");
    {
        const std::string set = Set("CATALOGO");
        // The seek must come out false, meaning found here, before RecDelete is called on the same
        // set: the deletion applies to the record the seek reached.
        ASSERT_FALSE(m_db->RsSeek(
            set, {Scalar(m_mdb, "SELECT UNK FROM CATALOGO WHERE instr(TITOLO, 'promessi')")}, "="));
        m_db->RecDelete(set);
        Close();
    }
    save(removed);
    // The previous save took the journal away, so this change starts a new one and the third
    // update file holds nothing but this title.
    AddTitle(m_mdb, "I Malavoglia", "Verga, Giovanni", {});
    save(m_install.HomeFile("upd/A_CAMBI.AGG"));
    const std::string other = m_install.HomeFile("upd/LEGGIMI.TXT");
    test::WriteFile(other, "not an update file");

    const Snapshot before = Rows(m_copy);
    CurrentDbPath() = m_copy;
    // One file is chosen, yet the replay is expected to take in the whole folder, starting with
    // A_CAMBI.AGG rather than with this one.
    SetNextFileName(added);
    SetNextAnswer(mb::IdOk);
    DbLoadAggio();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    // Without the C++ escapes the stored title reads \I \\Malavoglia. A single title in the joined
    // text also shows that the one added by B was removed by C.
    EXPECT_EQ(Scalar(m_copy, Titles), "\\I \\\\Malavoglia");
    EXPECT_EQ(Scalar(m_copy, "SELECT COUNT(*) FROM K_AUTORI WHERE instr(upper(VALUE), 'VERGA')"),
              "1")
        << "with its search key";
    // The comparison sees the net effect: Manzoni's title and key come and go within the replay,
    // and nothing outside these tables may differ.
    for (const std::string& t : Changed(before, Rows(m_copy)))
        EXPECT_TRUE(t == "CATALOGO" || t == "K_AUTORI" || t == "sqlite_sequence") << t;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(m_install.HomeFile("upd")))
        if (vb::UCase(e.path().extension().string()) == ".AGG")
            left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "every update file replayed whole";
    EXPECT_EQ(test::ReadFile(other), "not an update file");
    EXPECT_EQ(IntegrityCheck(m_copy), "ok");
}

TEST_F(UpdateFilesTest, AnUpdateFileThatFailsStopsTheReplayAndKeepsTheLaterOnes) {
    const std::string first = m_install.HomeFile("upd/A_CAMBI.AGG");
    SetNextFileName(first);
    SetNextAnswer(mb::IdOk);
    DbSaveAggio();
    // Added after the first save, so this title is in C_CAMBI.AGG alone and can show whether the
    // replay went past the broken file.
    AddTitle(m_mdb, "I Malavoglia", "Verga, Giovanni", {});
    const std::string last = m_install.HomeFile("upd/C_CAMBI.AGG");
    SetNextFileName(last);
    SetNextAnswer(mb::IdOk);
    DbSaveAggio();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const std::string lastBytes = test::ReadFile(last);
    const std::string broken = m_install.HomeFile("upd/B_ROTTO.AGG");
    // The name sorts between A and C, so one good file is replayed before the damage is met and
    // one is still waiting.
    test::WriteFile(broken, "damaged update file");

    CurrentDbPath() = m_copy;
    SetNextFileName(last);
    SetNextAnswer(mb::IdOk);
    std::string error;
    // The failure arrives as an exception, not as a message, so it is caught here to let the
    // checks on the files run.
    try {
        DbLoadAggio();
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("DANNEGGIATO: " + vb::UCase(broken)), std::string::npos) << error;
    // Only the title from A is in. Malavoglia would appear here if the replay had skipped the
    // broken file and gone on to C.
    EXPECT_EQ(Scalar(m_copy, Titles), "\\I \\\\promessi sposi")
        << "the files before the broken one are in, the later ones are not";
    // A file that was replayed is deleted even though a later one fails, so a new run does not
    // apply it again.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(test::ReadFile(broken), "damaged update file");
    EXPECT_EQ(test::ReadFile(last), lastBytes);
    EXPECT_EQ(IntegrityCheck(m_copy), "ok");
}

TEST_F(UpdateFilesTest, AnExistingUpdateFileIsReplacedOrAppendedTo) {
    const std::string update = m_install.HomeFile("upd/CAMBI.AGG");
    const std::string journal = test::ReadFile(JournalOfFile(m_mdb));
    const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::others_read;
    struct Case {
        int answer;
        const char* chosen; // the name as the operator typed it
    };
    for (const Case& c : {Case{mb::IdNo, "upd/CAMBI.AGG"}, Case{mb::IdYes, "upd/CAMBI.AGG"},
                          Case{mb::IdNo, "upd/cambi.agg"}}) {
        SCOPED_TRACE(c.chosen);
        // The marker tells the two answers apart: it survives when the journal is appended and is
        // gone when the file is replaced.
        test::WriteFile(update, "before|");
        // Set again for each case, because a save that puts a new file in place of the old one has
        // to carry the permissions over.
        fs::permissions(update, shared);
        fs::copy_file(m_mdb, m_mdb + ".bak", fs::copy_options::overwrite_existing);
        // The save of the previous case took the journal away, so it is written back for this one.
        test::WriteFile(JournalOfFile(m_mdb), journal);
        // In the third case the typed name differs from the file's in case. Where file names are
        // case-sensitive, using it as typed would create a second file, and the count below would
        // be 2.
        SetNextFileName(m_install.HomeFile(c.chosen));
        SetNextAnswer(c.answer); // " già presente: elimino?"
        SetNextAnswer(mb::IdOk);
        DbSaveAggio();
        // No keeps the old contents, giving "before|" followed by the journal; yes leaves the
        // journal alone.
        EXPECT_EQ(test::ReadFile(update), c.answer == mb::IdYes ? journal : "before|" + journal);
        EXPECT_EQ(fs::status(update).permissions(), shared) << "readable by the other stations";
        EXPECT_EQ(std::distance(fs::directory_iterator(m_install.HomeFile("upd")),
                                fs::directory_iterator()),
                  1)
            << "the file found whatever the case of its name, nothing left beside it";
    }
}

TEST_F(UpdateFilesTest, WithoutTheJournalOptionNothingMoves) {
    // The options are shared beyond this test, so the value is kept and put back before the
    // checks.
    const std::int16_t saved = DbOptions().QLog;
    DbOptions().QLog = 0;
    SetNextFileName(m_install.HomeFile("upd/CAMBI.AGG"));
    // Neither call is given an answer: with the option off, both are expected to return without
    // moving the journal or writing the update file.
    DbSaveAggio();
    DbLoadAggio();
    DbOptions().QLog = saved;
    EXPECT_TRUE(fs::exists(JournalOfFile(m_mdb)));
    EXPECT_FALSE(fs::exists(m_install.HomeFile("upd/CAMBI.AGG")));
}

TEST_F(UpdateFilesTest, AReplayKilledMidWayAndRunAgainEndsAsAnUninterruptedOne) {
    AddTitle(m_mdb, "I Malavoglia", "Verga, Giovanni", {});
    AddTitle(m_mdb, "Senilita", "Svevo, Italo", {});
    AddTitle(m_mdb, "La coscienza di Zeno", "Svevo, Italo", {});
    const std::string update = m_install.HomeFile("upd/CAMBI.AGG");
    SetNextFileName(update);
    SetNextAnswer(mb::IdOk);
    DbSaveAggio();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const std::string bytes = test::ReadFile(update);
    const std::string empty = m_install.HomeFile("copia/VUOTO.MDB");
    // Keeps the copy as it was before any replay, as the starting point for each kill.
    fs::copy_file(m_copy, empty);
    // The name and the answer are queued on every call, because a call uses them up.
    auto load = [&] {
        SetNextFileName(update);
        SetNextAnswer(mb::IdOk);
        DbLoadAggio();
    };

    const std::string whole = m_install.HomeFile("copia/INTERO.MDB");
    fs::copy_file(m_copy, whole);
    // The reference replay goes into its own database, leaving m_copy untouched for the killed
    // ones.
    CurrentDbPath() = whole;
    int entries = 0;
    // The probe receives the number of entries applied so far, so after the last call entries
    // holds the total.
    JournalReplayProbe().Install([&](DbObj&, int applied) { entries = applied; });
    load();
    JournalReplayProbe().Reset();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    // With four entries or more, the kill points 1, 2 and entries - 1 are different numbers: for 4
    // they are 1, 2 and 3.
    ASSERT_GE(entries, 4);
    // One title from SetUp and three from this test, so the copy held none before the replay.
    ASSERT_EQ(Scalar(whole, "SELECT COUNT(*) FROM CATALOGO"), "4");
    const Snapshot replayed = Rows(whole, false);

    CurrentDbPath() = m_copy;
    for (int killAt : {1, 2, entries - 1}) {
        SCOPED_TRACE(killAt);
        fs::copy_file(empty, m_copy, fs::copy_options::overwrite_existing);
        // The reference replay and each completed one delete the update file, so it is written
        // again from the saved bytes.
        test::WriteFile(update, bytes);
        ErrClear(true);
        ClearNextAnswers();
        // A plain console that kills nothing: the kill comes from the replay probe instead.
        JobConsole console;
        ASSERT_TRUE(KilledIn(
            [&] {
                // Installed inside the function that KilledIn runs in the process to be killed, so
                // the second load in this process goes on without it.
                JournalReplayProbe().Install([killAt](DbObj&, int applied) {
                    if (applied == killAt) ::raise(SIGKILL);
                });
                load();
            },
            console));
        EXPECT_TRUE(fs::exists(update)) << "kept for the next run";
        fs::remove(m_install.HomeFile("copia/CATALOGO.LDB"));
        ClearNextAnswers();
        load();
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
        EXPECT_FALSE(fs::exists(update));
        // Compares with the uninterrupted replay by content. An entry lost at the kill or applied
        // again by the second run would show as a changed table.
        EXPECT_EQ(Changed(Rows(m_copy, false), replayed), std::vector<std::string>{})
            << "nothing skipped, nothing applied twice";
        EXPECT_EQ(IntegrityCheck(m_copy), "ok");
    }
}

TEST_F(UpdateFilesTest, ASaveRunningAtAnotherStationIsLeftAlone) {
    // Another station's save, half-way: its journal taken, its update file
    // being written and held.
    const std::string journal = test::ReadFile(JournalOfFile(m_mdb));
    const std::string taken = m_install.HomeFile("1234.TMP");
    const std::string staged = m_install.HomeFile("upd/5678.TMP");
    // Taking the journal means moving it to a name of its own; from then on that file is the one
    // place holding these changes.
    fs::rename(JournalOfFile(m_mdb), taken);
    test::WriteFile(staged, "half");
    WriteIni("SAVEAGGIO", "TAKEN", taken, DbIni());
    WriteIni("SAVEAGGIO", "STAGED", staged, DbIni());
    // The open handle with sharing denied is what marks the save as still running. The same files
    // and INI entries with nobody holding them are what a killed save leaves, and the next run
    // would take those over.
    win::SharedFile held;
    ASSERT_EQ(held.Open(staged, win::FileAccess::ReadWrite, win::FileShare::DenyReadWrite,
                        win::FileCreation::OpenExisting),
              0u);
    SetNextFileName(m_install.HomeFile("upd/CAMBI.AGG"));
    SetNextAnswer(mb::IdOk);
    try {
        DbSaveAggio();
        // Reached only if the save went through. ADD_FAILURE reports without throwing by default,
        // so it does not end up in the handler.
        ADD_FAILURE() << "refused";
    } catch (...) {
        // Must be called inside the handler, where the current exception still exists, to bring
        // its text into ErrState().
        ErrSaveCurrent("test");
    }
    EXPECT_NE(ErrState().Description.find("IMPOSSIBILE SALVARE"), std::string::npos)
        << ErrState().Description;
    // The refused save must leave the other station's files and its TAKEN entry as they were,
    // since that save still needs them to finish.
    EXPECT_EQ(test::ReadFile(taken), journal);
    EXPECT_EQ(test::ReadFile(staged), "half");
    EXPECT_EQ(Ini("SAVEAGGIO", "TAKEN"), taken);
    EXPECT_FALSE(fs::exists(m_install.HomeFile("upd/CAMBI.AGG")));
}

// Kills the process at the n-th block the save copies or the n-th state it
// records; counts both when neither is given.
class KillInSave : public JobConsole {
public:
    // Left at 0, a limit is never met: the counters are raised before they are compared, so they
    // start at 1.
    int killAtBlock = 0;
    int killAtRecord = 0;
    int blocks = 0;
    int records = 0;
    void OnStep(std::int64_t) override {
        if (++blocks == killAtBlock) ::raise(SIGKILL);
    }
    void OnCheckpoint(const std::string&) override {
        // The records are counted apart from the blocks, so a kill can be placed exactly between
        // the copying and the note that it is complete.
        if (++records == killAtRecord) ::raise(SIGKILL);
    }
};

TEST_F(UpdateFilesTest, ASaveKilledAnywhereIsDeliveredWholeAndOnceByTheNextRun) {
    const std::string journalPath = JournalOfFile(m_mdb);
    const std::string update = m_install.HomeFile("upd/CAMBI.AGG");
    // Three journals, one after another: already in the update file, taken
    // by the killed save, and written after it.
    auto takeJournal = [&] {
        // With the journal file removed, the next AddTitle begins a new one. The three texts
        // therefore hold separate changes, while m_mdb keeps the titles of them all.
        std::string bytes = test::ReadFile(journalPath);
        fs::remove(journalPath);
        return bytes;
    };
    for (const char* title :
         {"I Malavoglia", "Mastro-don Gesualdo", "Novelle rusticane", "Vita dei campi", "Eva",
          "Storia di una capinera", "Nedda", "Tigre reale", "Eros", "Il marito di Elena"})
        AddTitle(m_mdb, title, "Verga, Giovanni", {});
    const std::string j0 = takeJournal();
    AddTitle(m_mdb, "Senilita", "Svevo, Italo", {});
    AddTitle(m_mdb, "La coscienza di Zeno", "Svevo, Italo", {});
    const std::string j1 = takeJournal();
    AddTitle(m_mdb, "Il fu Mattia Pascal", "Pirandello, Luigi", {});
    const std::string j2 = takeJournal();
    // Without a second block, the case that kills at block 2 would not be reached.
    ASSERT_GT(j0.size(), 4096u) << "the update file is copied in more than one block";
    const std::string titles = "SELECT group_concat(TITOLO, '|') FROM "
                               "(SELECT TITOLO FROM CATALOGO ORDER BY TITOLO)";
    // Read after the last title was added, so it is what a catalogue must hold once j0, j1 and j2
    // have been replayed into it.
    const std::string allTitles = Scalar(m_mdb, titles);
    const std::string pristine = m_install.HomeFile("copia/PRIMA.MDB");
    fs::copy_file(m_copy, pristine);

    auto reset = [&] {
        test::WriteFile(update, j0);
        test::WriteFile(journalPath, j1);
        // Clears the state of the previous case; otherwise the save to be killed would begin by
        // finishing an older one.
        for (const char* key : {"TAKEN", "STAGED", "DELIVER"})
            WriteIni("SAVEAGGIO", key, "", DbIni());
        ErrClear(true);
        ClearNextAnswers();
    };
    auto save = [&] {
        SetNextFileName(update);
        SetNextAnswer(mb::IdNo); // " già presente: elimino?": appended
        SetNextAnswer(mb::IdOk);
        DbSaveAggio();
    };
    auto leftovers = [&] {
        std::vector<std::string> names;
        // Both folders are searched, as a save's temporary files may lie beside the catalogue or
        // beside the update file.
        for (const char* folder : {"", "upd"})
            for (const auto& entry : fs::directory_iterator(m_install.HomeFile(folder)))
                if (entry.path().extension() == ".TMP") names.push_back(entry.path().string());
        return names;
    };

    reset();
    // With both limits at 0 this run goes to its end. It has to come before the table of cases,
    // which takes its number of blocks for the kill at the last one.
    KillInSave counting;
    JobConsoleHook().Install(ServiceOf<JobConsole>(counting));
    save();
    JobConsoleHook().Reset();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    ASSERT_EQ(test::ReadFile(update), j0 + j1);
    // The two records are the journal taken and the copy complete. The cases name them by number,
    // so a save that recorded a further state would need new cases.
    ASSERT_EQ(counting.records, 2);

    struct Case {
        const char* where;
        int block;
        int record;
        bool changesAfter;
    };
    // In each row one of the two numbers is 0, so a single limit acts. Block 2 means that the kill
    // comes when the second block is reported, with the first one already copied.
    const Case cases[] = {
        {"right after taking the journal", 0, 1, true},
        {"right after taking the journal, nothing changed since", 0, 1, false},
        {"after the first block of the copy", 2, 0, true},
        {"after the last block, before the copy is recorded whole", counting.blocks, 0, true},
        {"after the copy is recorded whole, before clean-up", 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        reset();
        KillInSave console;
        console.killAtBlock = c.block;
        console.killAtRecord = c.record;
        ASSERT_TRUE(KilledIn(save, console));
        // The update file may be the old one or the complete new one, depending on the kill point.
        // Any other contents would mean that the copy was being built in the file itself.
        const std::string afterKill = test::ReadFile(update);
        EXPECT_TRUE(afterKill == j0 || afterKill == j0 + j1) << "never half-written";
        EXPECT_FALSE(fs::exists(journalPath)) << "taken";

        // Without this the next save finds no journal file at all, and must still deliver the
        // changes that the killed one took.
        if (c.changesAfter) test::WriteFile(journalPath, j2);
        ErrClear(true);
        ClearNextAnswers();
        save();
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
        // If the killed save had already put j0 + j1 in place, adding j1 again would give j0 + j1
        // + j1. If it had not, forgetting j1 would give j0 + j2.
        EXPECT_EQ(test::ReadFile(update), j0 + j1 + (c.changesAfter ? j2 : ""))
            << "every change once, in the order taken";
        EXPECT_FALSE(fs::exists(journalPath));
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(Ini("SAVEAGGIO", "TAKEN"), "");

        // The replay check needs all three journals, because allTitles includes the title that j2
        // adds.
        if (!c.changesAfter) continue;
        // The replay of an earlier case has filled the copy, so it starts again from the state
        // before any update.
        fs::copy_file(pristine, m_copy, fs::copy_options::overwrite_existing);
        fs::remove(m_install.HomeFile("copia/CATALOGO.LDB"));
        CurrentDbPath() = m_copy;
        SetNextFileName(update);
        SetNextAnswer(mb::IdOk);
        DbLoadAggio();
        // Switched back at once, so that the save of the next case works on the source catalogue
        // and not on the copy.
        CurrentDbPath() = m_mdb;
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_FALSE(fs::exists(update)) << "read back whole";
        EXPECT_EQ(Scalar(m_copy, titles), allTitles);
        EXPECT_EQ(IntegrityCheck(m_copy), "ok");
    }
}

} // namespace
