// The integrity checks on the demo catalogue: duplicate holdings removed
// one by one and listed, with the other record a duplicate belongs to; the
// shelf-mark guide's derived keys rebuilt.

#include "maintenance/IntegrityChecks.h"
#include "catalogue/editor/SegnaGuide.h"
#include "maintenance/DemoJobSupport.h"

namespace kora {
namespace {

// The demo whose inventory index allows the same number twice, as a
// database that drifted has it.
class IntegrityChecksTest : public test::DemoJobTest {
protected:
    // The constructor's flag goes straight to DemoJobTest. The difference from a plain demo comes
    // from Prepare, which the base class calls to build the file.
    IntegrityChecksTest() : DemoJobTest(true) {}
    std::string Prepare() override {
        // The edited definitions go in a folder of their own under the install's home, so this
        // variant stays apart from other demos prepared there.
        return test::PrepareEditedDemo(m_install.Home(), m_install.Home() + "/dup-examples",
                                       [](std::string& text) {
                                           // The 14 characters replaced are exactly the length of
                                           // "INV,INV/UNIQUE", so just the uniqueness marker goes
                                           // and the index itself stays. If the definition no
                                           // longer held that text, find would give npos and
                                           // replace would throw, so the fixture cannot go on with
                                           // a unique index unnoticed.
                                           const std::size_t at = text.find("INV,INV/UNIQUE");
                                           text.replace(at, 14, "INV,INV");
                                       });
    }
    void SetUp() override {
        test::DemoJobTest::SetUp();
        // Three titles, whose record numbers are kept in insertion order: the tests pick the owner
        // of a holding by its index in m_titles.
        for (const auto& [title, author] : std::vector<std::pair<const char*, const char*>>{
                 {"Cuore", "De Amicis, Edmondo"},
                 {"Pinocchio", "Collodi, Carlo"},
                 {"Il Gattopardo", "Tomasi, Giuseppe"}})
            m_titles.push_back(Store("CATALOGO", {{"TITOLO", title}, {"AUTORE", author}}));
        // Two copies for each title, numbered across titles: INV000001 and INV000002 belong to the
        // first title, 3 and 4 to the second, 5 and 6 to the third. The fixed run of zeros gives
        // six-digit numbers while n stays below 10.
        int n = 0;
        for (std::int32_t owner : m_titles)
            for (int copy = 0; copy < 2; ++copy)
                Store("POSSEDUTO", {{"INV", "INV00000" + std::to_string(++n)},
                                    {"COLLOCAZIONE", "A." + std::to_string(n)},
                                    {"UNKLNK", std::to_string(owner)}});
        Close();
        m_sound = test::TakeSnapshot(m_mdb);
    }
    std::vector<std::int32_t> m_titles;
    test::Snapshot m_sound;
};

TEST_F(IntegrityChecksTest, DuplicateHoldingsGoAndSoDoesTheOtherRecordTheyMade) {
    // INV000001 again under its own title and under the third title; a key
    // that differs only in letter case under the first title.
    const long long base = test::Count(m_mdb, "SELECT MAX(UNK) FROM POSSEDUTO");
    // The copied row takes the next record number, base + 1. It has the same owner as the
    // original, so removing it takes no title along.
    test::Exec(m_mdb, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, UNKLNK, MAINUNK) "
                      "SELECT INV, COLLOCAZIONE, UNKLNK, MAINUNK FROM POSSEDUTO "
                      "WHERE INV = 'INV000001'");
    const std::string third = std::to_string(m_titles[2]);
    // Record base + 2 repeats a number that belongs to the first title but hangs under the third.
    // This is the case where the title the duplicate belongs to is removed as well.
    test::Exec(m_mdb, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, UNKLNK, MAINUNK) "
                      "VALUES ('INV000001', 'B.1', " +
                          third + ", " + third + ")");
    // Record base + 3 must survive: 'inv000003' and 'INV000003' count as different numbers here,
    // which is why the message reports two holdings removed and not three.
    test::Exec(m_mdb, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, UNKLNK, MAINUNK) "
                      "VALUES ('inv000003', 'C.1', " +
                          std::to_string(m_titles[0]) + ", " + std::to_string(m_titles[0]) + ")");
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb, {"TBEXPORT.*"});
    // A copy from before the run, so that the key count at the end can show the third title did
    // have search keys to lose.
    const std::string before = CopyOf("BEFORE.MDB");
    const JobResult result = DbVerify(m_mdb, {true});
    EXPECT_EQ(result.End, JobEnd::Finished);
    EXPECT_EQ(result.Message, "Elaborazione conclusa.\r\nPosseduti rimossi: 2\r\n"
                              "Records rimossi: 1\r\nElenco in " +
                                  VerifyListPath(m_mdb));
    const std::string list = test::ReadFile(VerifyListPath(m_mdb));
    // The table name is padded to 15 characters and the number is followed by a blank, so that
    // looking for record 7 cannot be satisfied by a line about record 70.
    for (const std::string& line :
         {"POSSEDUTO      " + std::to_string(base + 1) + " ",
          "POSSEDUTO      " + std::to_string(base + 2) + " ", "CATALOGO       " + third + " "})
        EXPECT_NE(list.find(line), std::string::npos) << line << " in " << list;
    // The third title is gone with its search keys; every holdings row but
    // the two duplicates stays.
    EXPECT_EQ(test::Count(m_mdb, "SELECT COUNT(*) FROM CATALOGO WHERE UNK = " + third), 0);
    for (std::int32_t kept : {m_titles[0], m_titles[1]})
        EXPECT_EQ(
            test::Count(m_mdb, "SELECT COUNT(*) FROM CATALOGO WHERE UNK = " + std::to_string(kept)),
            1);
    const test::Snapshot after = test::TakeSnapshot(m_mdb, {"TBEXPORT.*"});
    // The path is a parameter so that the same count runs on the repaired file and on the earlier
    // copy. Without the second count, a zero in the first would also pass if the title had never
    // had keys.
    auto keysOfTheThird = [&](const std::string& path) {
        long long rows = 0;
        for (const auto& [table, content] : after)
            if (table.rfind("K_", 0) == 0)
                rows +=
                    test::Count(path, "SELECT COUNT(*) FROM \"" + table +
                                          "\" WHERE TABLELNK = 'CATALOGO' AND UNKLNK = " + third);
        return rows;
    };
    EXPECT_EQ(keysOfTheThird(m_mdb), 0);
    EXPECT_GT(keysOfTheThird(before), 0);
    test::Snapshot kept = damaged;
    // The expected table is the damaged one less the two duplicates. The field is matched at the
    // start of a row or after a separator, because "UNK=7|" also occurs inside "MAINUNK=7|"; the
    // closing bar keeps 7 from matching 70.
    std::erase_if(kept["POSSEDUTO"], [&](const std::string& row) {
        for (long long unk : {base + 1, base + 2}) {
            const std::string field = "UNK=" + std::to_string(unk) + "|";
            if (row.rfind(field, 0) == 0 || row.find("|" + field) != std::string::npos) return true;
        }
        return false;
    });
    EXPECT_EQ(kept["POSSEDUTO"], after.at("POSSEDUTO"));
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    // A second run finds nothing more and appends to the list.
    EXPECT_EQ(DbVerify(m_mdb, {true}).Message,
              "Elaborazione conclusa.\r\nPosseduti rimossi: 0\r\nRecords rimossi: 0");
    // Finding the old list at position 0 of the new one means the earlier text is still there,
    // whole and first.
    EXPECT_EQ(test::ReadFile(VerifyListPath(m_mdb)).rfind(list, 0), 0u) << "never truncated";
}

TEST_F(IntegrityChecksTest, KilledMidwayAndRunAgainEndsAsARunStraightThrough) {
    // Copies under their own titles, and under the other titles too.
    test::Exec(m_mdb, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, UNKLNK, MAINUNK) "
                      "SELECT INV, COLLOCAZIONE, 1 + UNKLNK % 3, 1 + UNKLNK % 3 FROM POSSEDUTO "
                      "WHERE UNK % 2 = 1");
    // Each pass inserts the whole table into itself, so three passes multiply the rows by eight.
    // That leaves enough duplicates for the run to be cut in the middle of its removals.
    for (int copy = 0; copy < 3; ++copy)
        test::Exec(m_mdb, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, UNKLNK, MAINUNK) "
                          "SELECT INV, COLLOCAZIONE, UNKLNK, MAINUNK FROM POSSEDUTO");
    const std::string damaged = CopyOf("DAMAGED.MDB");
    // The straight run has to delete titles as well as holdings, or the comparison below would say
    // nothing about a kill between the two kinds of removal.
    EXPECT_EQ(DbVerify(m_mdb, {true}).Message.find("Records rimossi: 0"), std::string::npos)
        << "the straight run removes records too";
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, {"TBEXPORT.*", test::KilledSession});
    // A control: two snapshots of the same untouched file must agree, so that a difference found
    // later comes from the job and not from the way snapshots are taken.
    EXPECT_EQ(test::Differences(test::TakeSnapshot(m_mdb, {"TBEXPORT.*"}),
                                test::TakeSnapshot(m_mdb, {"TBEXPORT.*"})),
              "");
    Restore(damaged);
    KillAtStepIn([&] { DbVerify(m_mdb, {true}); }, 10);
    // The check has no resume point, so this run starts over on what the killed one left. It must
    // come to the same end although some duplicates are already gone.
    DbVerify(m_mdb, {true});
    EXPECT_EQ(
        test::Differences(straight, test::TakeSnapshot(m_mdb, {"TBEXPORT.*", test::KilledSession})),
        "");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(IntegrityChecksTest, AStoppedCheckSaysItIsIncomplete) {
    // Doubling the table gives each holding a duplicate, so there is still work left when the
    // console asks for the stop at its fourth call.
    test::Exec(m_mdb, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, UNKLNK, MAINUNK) "
                      "SELECT INV, COLLOCAZIONE, UNKLNK, MAINUNK FROM POSSEDUTO");
    test::KillAtCheckpoint console; // never killed: the check keeps no checkpoint
    console.stopAtCall = 4;
    JobConsoleHook().Install(ServiceOf<JobConsole>(console));
    const JobResult result = DbVerify(m_mdb, {true});
    EXPECT_EQ(result.End, JobEnd::Incomplete);
    // Just the beginning of the message is fixed; the text after it may vary.
    EXPECT_EQ(result.Message.rfind("Elaborazione interrotta: verifica incompleta.", 0), 0u)
        << result.Message;
}

TEST_F(IntegrityChecksTest, DeletingNeedsAMaintenanceProfile) {
    test::Exec(m_mdb, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, UNKLNK, MAINUNK) "
                      "SELECT INV, COLLOCAZIONE, UNKLNK, MAINUNK FROM POSSEDUTO");
    // No column is left out of this snapshot, so a refused run may not leave even a bookkeeping
    // change behind.
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb);
    MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"DEFAULT", false}; });
    EXPECT_EQ(DbVerify(m_mdb, {true}).End, JobEnd::Refused);
    EXPECT_EQ(test::Differences(damaged, test::TakeSnapshot(m_mdb)), "");
}

// Shelf-mark ranges typed with blanks and empty segments, and their
// derived keys out of step.
// The verification stamps the rows it rewrites with the time of the write.
const std::set<std::string> WriteTime = {"Q_SEGNAT.DATELASTUPDATE"};
const std::set<std::string> WriteTimeOfKilled = {"Q_SEGNAT.DATELASTUPDATE", test::KilledSession};

class ShelfMarkGuideTest : public test::DemoJobTest {
protected:
    ShelfMarkGuideTest() : DemoJobTest(true) {}
    // Inserts one guide row by raw SQL, with KEYROW derived from the text exactly as typed. The
    // arguments go between single quotes unchanged, so they must not contain a quote.
    void Row(const std::string& disp, const std::string& first, const std::string& last) {
        // Stamped as rows the program stored: a store leaves their stamps alone.
        test::Exec(m_mdb, "INSERT INTO Q_SEGNAT (DISPROW, FIRST, LAST, KEYROW, ISBEGIN, "
                          "DATECREATION, DATELASTUPDATE) VALUES ('" +
                              disp + "', '" + first + "', '" + last + "', '" + SegnaKey(disp) +
                              "', 1, 46000, 46000)");
    }
};

TEST_F(ShelfMarkGuideTest, BrokenRangesGetTheirSoundKeysBackAndNothingElseChanges) {
    Close();
    Row("A.1", "1", "10");
    Row("A.10", "1", "10");
    Row("B.1", "1", "5");
    Row("B.5", "1", "5");
    // Row marks each row ISBEGIN 1, the ends of ranges included, so the reference is taken after a
    // first run of the job and not from the raw inserts.
    DbVerSegna(m_mdb, {true});
    const test::Snapshot sound = test::TakeSnapshot(m_mdb, WriteTime);
    // The blanks and the empty segment must be tidied away again: ' A . . 1 ' has to come back as
    // 'A.1' and ' 1 ' as '1', besides the key itself.
    test::Exec(m_mdb, "UPDATE Q_SEGNAT SET DISPROW = ' A . . 1 ', KEYROW = 'X', FIRST = ' 1 ' "
                      "WHERE DISPROW = 'A.1'");
    test::Exec(m_mdb, "UPDATE Q_SEGNAT SET KEYROW = 'Y', ISBEGIN = 0 WHERE DISPROW = 'B.1'");
    // Proves that the damage shows in a snapshot with the write time left out; otherwise the
    // equality after the repair could hold for nothing.
    ASSERT_NE(test::Differences(sound, test::TakeSnapshot(m_mdb, WriteTime)), "");
    const JobResult result = DbVerSegna(m_mdb, {true});
    EXPECT_EQ(result.End, JobEnd::Finished) << result.Message;
    EXPECT_EQ(test::Differences(sound, test::TakeSnapshot(m_mdb, WriteTime)), "");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(ShelfMarkGuideTest, KilledMidwayAndRunAgainEndsAsARunStraightThrough) {
    Close();
    Row(" D . 1", " 1", "10 ");
    Row("D.10", "1", "10");
    Row(" E .. 1 ", "1", " 5");
    Row("E.5", "1", "5");
    const std::string damaged = CopyOf("DAMAGED.MDB");
    DbVerSegna(m_mdb, {true});
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, WriteTimeOfKilled);
    Restore(damaged);
    // The kill comes at the third step with four rows stored, so the second run meets rows already
    // rewritten next to rows still as typed.
    KillAtStepIn([&] { DbVerSegna(m_mdb, {true}); }, 3);
    EXPECT_EQ(DbVerSegna(m_mdb, {true}).End, JobEnd::Finished);
    EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, WriteTimeOfKilled)), "");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(ShelfMarkGuideTest, AStoppedFirstPhaseSaysSo) {
    Close();
    for (int i = 1; i <= 4; ++i)
        Row("C." + std::to_string(i), "1", "1");
    test::KillAtCheckpoint console;
    // The stop at the second call leaves two of the four rows done, the "2 righe su 4" of the
    // message.
    console.stopAtCall = 2;
    JobConsoleHook().Install(ServiceOf<JobConsole>(console));
    // Without {true} the job asks before it starts. One answer is enough, since the run ends
    // inside the first phase.
    SetNextAnswer(mb::IdYes); // phase 1
    const JobResult result = DbVerSegna(m_mdb);
    EXPECT_EQ(result.End, JobEnd::Incomplete);
    EXPECT_EQ(result.Message.rfind("Fase 1 interrotta: chiavi rigenerate per 2 righe su 4.", 0), 0u)
        << result.Message;
}

} // namespace
} // namespace kora
