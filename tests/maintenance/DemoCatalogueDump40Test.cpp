// The catalogue dump 4.0 over the demo catalogue opened through the record
// layer: blocks with their holdings and the card of tag 1002, and a run
// killed at its checkpoint and resumed giving the same file.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DemoDumpSupport.h"
#include "maintenance/DbObjCatalogueDump40.h"

namespace kora {
namespace {

// Runs DbScarica330 with DbObjCatalogueDump40 as its source on a small demo database and checks
// the bytes of the file written. SetUp builds the database from the text that Definition returns,
// so the derived fixtures change the schema by overriding it. A test queues its answers to the
// job's questions first, then calls Dump, which leaves the chosen procedure in ChosenProc, runs
// the job and returns the file, and then closes the database. The INTERRUPTED key of the database
// INI carries the state from a killed run to the next, which decides which questions are asked.
class DemoCatalogueDump40Test : public test::DemoDumpTest {
protected:
    void SetUp() override {
        // The base creates the database file, so it has to come before the titles and holdings.
        test::DemoDumpTest::SetUp();
        AddTitles({{"Il nome della rosa", "1980"},
                   {"Cuore", "1886"},
                   {"Pinocchio", "1883"},
                   {"I promessi sposi", "1840"}});
        // One holding per owner, numbered in turn: INV000001 goes to record 3, INV000002 and
        // INV000003 to record 1. Records 2 and 4 stay without holdings.
        AddHoldings({3, 1, 1});
    }
    // Leaves the database open for the caller to close. Answers must be queued before the call, in
    // the order the job asks its questions.
    std::string Dump(const std::string& name, bool isbd = true,
                     std::vector<ProcFilter> filters = {}) {
        DbObj& db = Open();
        ChosenProc() = Procedure(db, m_dir.file(name), std::move(filters));
        // Procedure returns the card switched on, so the choice is made here, after the round trip
        // through the INI; -1 stands for true.
        ChosenProc().Isbd = isbd ? -1 : 0;
        // Destroyed when Dump returns, while the database is still open; callers therefore call
        // Close after Dump and not within it.
        DbObjCatalogueDump40 source(db);
        DbScarica330(source);
        return test::ReadBytes(m_dir.file(name));
    }
    // Hides the base's Ini with two arguments, hence the qualified call.
    std::string Ini(const std::string& key) { return DemoDumpTest::Ini("EXPORT330", key); }
};

TEST_F(DemoCatalogueDump40Test, BlocksWithHoldingsAndTheirCards) {
    SetNextAnswer(mb::IdNo); // no code conversion
    const std::string file = Dump("FULL.TAG");
    Close();
    std::size_t first = file.find("CAT0000001");
    std::size_t second = file.find("CAT0000002");
    std::size_t third = file.find("CAT0000003");
    ASSERT_NE(first, std::string::npos) << file;
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    // The order must hold before the blocks are cut: with second below first the unsigned length
    // would wrap and the block would run to the end of the file.
    ASSERT_LT(first, second);
    ASSERT_LT(second, third);
    const std::string one = file.substr(first, second - first);
    const std::string two = file.substr(second, third - second);
    EXPECT_NE(one.find("Il nome della rosa"), std::string::npos) << one;
    EXPECT_NE(one.find("INV000002"), std::string::npos) << one;
    EXPECT_NE(one.find("INV000003"), std::string::npos) << one;
    EXPECT_EQ(one.find("INV000001"), std::string::npos) << "another record's holdings";
    // The prefix matches any inventory of the fixture; Cuore has none, so its card has no holdings
    // heading either.
    EXPECT_EQ(two.find("INV0"), std::string::npos) << two;
    // The card: the description, then the holdings under their heading.
    EXPECT_NE(one.find("Materiale posseduto:"), std::string::npos) << one;
    EXPECT_EQ(two.find("Materiale posseduto:"), std::string::npos) << two;
    EXPECT_NE(file.find("I promessi sposi"), std::string::npos);
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");

    SetNextAnswer(mb::IdNo);
    // Without the card the heading goes, but the holdings themselves are still written.
    const std::string plain = Dump("PLAIN.TAG", false);
    Close();
    EXPECT_EQ(plain.find("Materiale posseduto:"), std::string::npos);
    EXPECT_NE(plain.find("INV000003"), std::string::npos);
}

// Cuore gets two authors and a series area of two occurrences, the first
// without its series title: one line per value, in mask order, each area
// occurrence opened by its marker, the empty head field holding it.
TEST_F(DemoCatalogueDump40Test, OneLinePerValueAreaByAreaWithTheirMarkers) {
    dao::DatabasePtr raw = dao::engine().OpenDatabase(m_folder.Mdb());
    // The empty first part of COLLANA keeps its place, so 12 belongs to the occurrence without a
    // title and 3 to Oscar.
    raw->Execute("UPDATE CATALOGO SET AUTORE='De Amicis ; Rossi', COLLANA=' | Oscar', "
                 "NUMCOLL='12 | 3' WHERE UNK=2");
    raw->Close();
    SetNextAnswer(mb::IdNo);
    const std::string file = Dump("AREE.TAG", false);
    Close();
    const std::size_t at = file.find("01000:CAT0000002");
    ASSERT_NE(at, std::string::npos) << file;
    // A form feed ends the record. Without one the length is larger than what remains and substr
    // stops at the end of the file.
    const std::string block = file.substr(at, file.find("\x0c", at) - at);
    EXPECT_NE(block.find("00200:Cuore\r\n00700:De Amicis\r\n00700:Rossi\r\n"), std::string::npos)
        << block;
    // The first occurrence gives its marker and 12 with no 00225 line between them; the second
    // gives marker, Oscar and 3.
    EXPECT_NE(block.find("00212:1886\r\n10225:*\r\n00226:12\r\n"
                         "10225:*\r\n00225:Oscar\r\n00226:3\r\n"),
              std::string::npos)
        << block;
    // A record without any series value has no marker.
    const std::size_t other = file.find("01000:CAT0000003");
    ASSERT_NE(other, std::string::npos);
    EXPECT_EQ(file.substr(other, file.find("\x0c", other) - other).find("10225"),
              std::string::npos);
}

TEST_F(DemoCatalogueDump40Test, FiltersOnRecordsAndOnHoldings) {
    DbObj& db = Open();
    ProcFilter years;
    // Slot 0 takes a field of the catalogue, slot 4 below one of the holdings. IndexOf needs an
    // open database and gives 0 for a name that is not in the mask.
    years.FieldIdx[0] = IndexOf(db, "CATALOGO", "ANNO");
    years.Compare = CompareGreaterEqual;
    // The bound is included: Cuore, of 1886, stays and Pinocchio, of 1883, goes.
    years.Value = "1886";
    ProcFilter inventory;
    inventory.FieldIdx[4] = IndexOf(db, "POSSEDUTO", "INV");
    inventory.Compare = CompareDifferent;
    inventory.Value = "INV000003";
    Close();
    SetNextAnswer(mb::IdNo);
    const std::string file = Dump("PART.TAG", true, {years, inventory});
    Close();
    // Pinocchio (1883) and I promessi sposi (1840) are left out.
    EXPECT_NE(file.find("CAT0000001"), std::string::npos) << file;
    // Cuore has no holdings at all, and the filter on holdings does not drop it for that.
    EXPECT_NE(file.find("CAT0000002"), std::string::npos);
    EXPECT_EQ(file.find("CAT0000003"), std::string::npos);
    EXPECT_EQ(file.find("CAT0000004"), std::string::npos);
    // The holdings filter works on single copies: record 1 loses INV000003 and keeps INV000002.
    EXPECT_NE(file.find("INV000002"), std::string::npos) << file;
    EXPECT_EQ(file.find("INV000003"), std::string::npos) << file;
}

TEST_F(DemoCatalogueDump40Test, KilledAtACheckpointAndResumedGivesTheSameFile) {
    SetNextAnswer(mb::IdNo);
    const std::string full = Dump("FULL.TAG");
    Close();
    for (int stopAt : {2, 4}) {
        SCOPED_TRACE(stopAt);
        // A failed EXPECT does not end the loop, so an earlier pass could leave -1 here and the
        // child would be asked whether to resume, with the answers of a fresh run queued.
        WriteIni("EXPORT330", "INTERRUPTED", 0, DbIni());
        // The database is closed at this point, since an open SQLite connection must not be
        // carried across a fork.
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            test::KillAtCheckpoint console;
            console.stopAtCall = stopAt;
            // Installed in the child only, so the resumed run in the parent is not killed.
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            SetNextAnswer(mb::IdNo);  // no code conversion
            // In the second pass PART.TAG is already there from the first.
            SetNextAnswer(mb::IdYes); // replace the old dump
            // Nothing may unwind into the child's copy of the test runner. The child leaves
            // through _exit without TearDown, and its plain exit code 3 fails the SIGKILL check
            // below if the job ends on its own.
            try {
                Dump("PART.TAG");
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Read from the INI by the parent, so the mark was on disk before the child died.
        ASSERT_EQ(Ini("INTERRUPTED"), "-1");
        SetNextAnswer(mb::IdYes); // resume
        const std::string resumed = Dump("PART.TAG");
        Close();
        // Compared as a bool, so a failure does not print both files.
        EXPECT_TRUE(resumed == full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

TEST_F(DemoCatalogueDump40Test, KilledAtAnyMomentAndRunAgainGivesTheSameFile) {
    SetNextAnswer(mb::IdNo);
    const std::string full = Dump("FULL.TAG");
    Close();
    // A fresh run asks for the code conversion and to replace the old
    // dump, a resumed one whether to resume.
    const auto answers = [&] {
        // A killed or resumed run may leave answers unused, and they would be taken for the next
        // run's questions.
        ClearNextAnswers();
        if (Ini("INTERRUPTED") == "-1") {
            SetNextAnswer(mb::IdYes);
        } else {
            SetNextAnswer(mb::IdNo);
            SetNextAnswer(mb::IdYes);
        }
    };
    // Chooses the answers at each start, from the state the run before left in the INI.
    const auto job = [&] {
        answers();
        Dump("PART.TAG");
    };
    const auto span = test::RunTime(job);
    using K = test::KillRun;
    // Plans of one, two and three entries, so a run that was itself started after a kill can be
    // killed again.
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Step, 2}, {K::Moment}},
        {{K::Stop, 2}, {K::Moment}, {K::Moment}},
    };
    unsigned seed = 41;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        WriteIni("EXPORT330", "INTERRUPTED", 0, DbIni());
        // The seed rises by one per plan, 41 to 43, and the trace above shows the one in use.
        test::RunKillPlan(plan, job, span, seed++);
        // The last kill may fall before or after a checkpoint, so either set of questions can
        // come.
        answers();
        const std::string resumed = Dump("PART.TAG");
        Close();
        ClearNextAnswers();
        EXPECT_TRUE(resumed == full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

// The demo with its list of changes and a table of volumes below the catalogue.
class ChangesDump40Test : public DemoCatalogueDump40Test {
protected:
    // Both edits reach the text before the database is created from it.
    std::string Definition(const std::string& text) override {
        return test::Edited(test::WithVolumes(text), "/PERSON=DEMO\r\n",
                            "/PERSON=DEMO\r\nEXPORT330=S\r\n");
    }
    // Lists a record number with its reason, M or D; the number need not exist in the catalogue.
    void Changed(int unk, const std::string& reason) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        db->Execute("INSERT INTO TBEXPORT (UNK, MOTIVO) VALUES (" + std::to_string(unk) + ", '" +
                    reason + "')");
        db->Close();
    }
    int ChangesLeft() {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("TBEXPORT", dao::dbOpenTable);
        int n = 0;
        for (; !rs->Eof(); rs->MoveNext())
            ++n;
        rs->Close();
        db->Close();
        return n;
    }
    std::string Changes(const std::string& name) {
        DbObj& db = Open();
        ChosenProc() = Procedure(db, m_dir.file(name));
        // Procedure asks for a full dump; 0 turns the job to the list of changes.
        ChosenProc().Full = 0;
        SetNextAnswer(mb::IdNo); // no code conversion
        {
            // The source closes its sets in the database it was given.
            DbObjCatalogueDump40 source(db);
            DbScarica330(source);
        }
        Close();
        return test::ReadBytes(m_dir.file(name));
    }
};

TEST_F(ChangesDump40Test, TheListOfChangesGivesChangedAndDeletedRecordsAndIsEmptied) {
    EXPECT_EQ(Changes("NONE.TAG"), "") << "an empty list writes nothing";
    Changed(3, "M");
    // Only four titles exist, so this block can rest on nothing but the number in the list.
    Changed(7, "D");
    Changed(9, "M"); // no longer in the catalogue
    const std::string file = Changes("CHNG.TAG");
    // Reason M comes out as status C, while D stays D.
    EXPECT_NE(file.find("01000:CAT0000003\r\n01001:C\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("01000:CAT0000007\r\n01001:D\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("CAT0000009"), std::string::npos);
    EXPECT_EQ(file.find("CAT0000001"), std::string::npos);
    // The entry for 9 is removed too, although it wrote nothing.
    EXPECT_EQ(ChangesLeft(), 0);
    // A full dump empties the list too.
    Changed(1, "M");
    SetNextAnswer(mb::IdNo);
    Dump("FULL.TAG");
    Close();
    EXPECT_EQ(ChangesLeft(), 0);
}

TEST_F(ChangesDump40Test, AVolumeIsWrittenUnderItsFather) {
    AddVolume("Volume primo", 2);
    AddVolume("Volume secondo", 2);
    SetNextAnswer(mb::IdNo);
    const std::string file = Dump("VOLS.TAG");
    Close();
    const std::size_t father = file.find("01000:CAT0000002");
    // The tag is needed in the search: the bare number occurs earlier, in the father's 01005 line.
    const std::size_t first = file.find("01000:VOL0000001");
    const std::size_t second = file.find("01000:VOL0000002");
    const std::size_t next = file.find("01000:CAT0000003");
    ASSERT_NE(father, std::string::npos) << file;
    ASSERT_NE(first, std::string::npos) << file;
    ASSERT_NE(second, std::string::npos) << file;
    EXPECT_LT(father, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, next) << "the family before the next record";
    // The father names its children, each child its father.
    const std::string block = file.substr(father, first - father);
    EXPECT_NE(block.find("01005:VOL0000001\r\n"), std::string::npos) << block;
    EXPECT_NE(block.find("01005:VOL0000002\r\n"), std::string::npos) << block;
    EXPECT_NE(block.find("Contiene:"), std::string::npos) << block;
    const std::string child = file.substr(first, second - first);
    EXPECT_NE(child.find("01003:CAT0000002\r\n"), std::string::npos) << child;
    EXPECT_NE(child.find("Fa parte di:"), std::string::npos) << child;
}

// The demo with a see-also link from a record to the others of its year.
class SeeAlsoDump40Test : public DemoCatalogueDump40Test {
protected:
    // The query takes the year and number of the current record; the condition on UNK keeps a
    // record from seeing itself, and the sort fixes the order in which the links are numbered.
    std::string Definition(const std::string& text) override {
        return test::Edited(
            text, "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,",
            "\t\tCATALOGO/LINKS/L=Stesso anno,SELECT * FROM CATALOGO WHERE "
            "CATALOGO.ANNO='$ANNO$' AND CATALOGO.UNK<>$UNK$ ORDER BY CATALOGO.UNK#\r\n"
            "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,");
    }
};

TEST_F(SeeAlsoDump40Test, SeeAlsoRecordsThatPassTheFiltersAreNumberedInTurn) {
    // These become records 5 and 6, so three records share the year 1840.
    AddTitles({{"Fermo e Lucia", "1840"}, {"Storia della colonna infame", "1840"}});
    DbObj& db = Open();
    ProcFilter title;
    title.FieldIdx[0] = IndexOf(db, "CATALOGO", "TITOLO");
    title.Compare = CompareDifferent;
    // In capitals, unlike the stored title, so leaving record 5 out depends on a comparison that
    // ignores case.
    title.Value = "FERMO E LUCIA";
    Close();
    SetNextAnswer(mb::IdNo);
    const std::string file = Dump("SEEA.TAG", true, {title});
    Close();
    // I promessi sposi (4) sees the other 1840 records but Fermo e Lucia (5).
    const std::size_t at = file.find("01000:CAT0000004");
    ASSERT_NE(at, std::string::npos) << file;
    // Starts one past the block's own tag, or the search would find it again and give an empty
    // block.
    const std::string block = file.substr(at, file.find("01000:", at + 1) - at);
    EXPECT_NE(block.find("01007:CAT0000006\r\n"), std::string::npos) << block;
    EXPECT_EQ(block.find("CAT0000005"), std::string::npos) << block;
    EXPECT_NE(block.find("Vedi anche:"), std::string::npos) << block;
    // The query gives 5 and then 6; with 5 filtered out, 6 takes number 1 and not 2. The literal
    // is split because the digits after \x05 would otherwise be read as part of the escape.
    EXPECT_NE(block.find("\x05"
                         "1008:1,1007:1\x05"),
              std::string::npos)
        << block;
}

// The demo whose catalogue records may be parts of other catalogue records.
class OwnChildDump40Test : public DemoCatalogueDump40Test {
protected:
    // The first edit gives the catalogue a field for the father's number, which the link added by
    // the second compares with the current record.
    std::string Definition(const std::string& text) override {
        std::string edited = test::Edited(text, "\t\t700,AUTORE,[TXT],120\r\n",
                                          "\t\t700,AUTORE,[TXT],120\r\n\t\t960,UNKLNK,4\r\n");
        return test::Edited(edited, "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,",
                            "\t\tCATALOGO/ISCHILD/L=Parti,SELECT * FROM CATALOGO WHERE "
                            "CATALOGO.UNKLNK=$UNK$#\r\n\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,");
    }
};

TEST_F(OwnChildDump40Test, ARecordWithAFatherInTheMainTableIsWrittenUnderItOnly) {
    dao::DatabasePtr raw = dao::engine().OpenDatabase(m_folder.Mdb());
    // Record 3 becomes a part of record 1, so the expected order is 1, 3, 2 instead of 1, 2, 3.
    raw->Execute("UPDATE CATALOGO SET UNKLNK=1 WHERE UNK=3");
    raw->Close();
    SetNextAnswer(mb::IdNo);
    const std::string file = Dump("PART.TAG");
    Close();
    const std::size_t father = file.find("01000:CAT0000001\r\n");
    const std::size_t part = file.find("01000:CAT0000003\r\n");
    ASSERT_NE(father, std::string::npos) << file;
    ASSERT_NE(part, std::string::npos) << file;
    // Searches on from the first hit, since the pass over the main table meets record 3 again
    // after its father has written it.
    EXPECT_EQ(file.find("01000:CAT0000003\r\n", part + 1), std::string::npos) << "written once";
    EXPECT_LT(father, part);
    EXPECT_LT(part, file.find("01000:CAT0000002\r\n")) << "right after its father";
    const std::string block = file.substr(father, part - father);
    EXPECT_NE(block.find("01005:CAT0000003\r\n"), std::string::npos) << block;
    // Searched from the part's own block onwards, where the line naming its father belongs.
    EXPECT_NE(file.find("01003:CAT0000001\r\n", part), std::string::npos);
}

} // namespace
} // namespace kora
