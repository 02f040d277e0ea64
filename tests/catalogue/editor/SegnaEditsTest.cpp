// Inserting, changing and deleting guide ranges on a real guide: the checks
// of a new range, the rows written, re-parenting on insert and delete, and
// a change that cannot find its end row leaving both rows as they were.

#include "GuideTestSupport.h"

#include "common/ErrorConvention.h"

namespace kora::test {
namespace {

// Drives the editor's operations on a guide of two top-level ranges, MAG.A.1-500 and MAG.B.1-9,
// which make four rows. For an insert, Typed fills the mask, TESTINSER checks it and works out
// FIRST, LAST and FATHER, and INSER then writes the start and end rows from those values, so the
// check has to come first. A change goes through EDITSEGNA and MODIFY, a deletion through
// DELSEGNA. These routines return true when they refuse or fail, and the tests then read the table
// back to see what was written.
class SegnaEditsTest : public GuideTest {
protected:
    void SetUp() override {
        GuideTest::SetUp();
        AddRanges({Range("MAG.A.", "1", "500"), Range("MAG.B.", "1", "9")});
        OpenGuide();
    }
    std::string LastMessage() const {
        return m_dialogs.messages.empty() ? std::string() : m_dialogs.messages.back();
    }
};

TEST_F(SegnaEditsTest, ANewRangeIsCheckedAndGetsItsValuesAndFather) {
    // An empty last makes a single entry, so MAG.A.7 gets 7 and 7. A new range must lie wholly
    // inside or wholly outside the others: 20-600 starts inside 1-500 and ends beyond it, 0-200
    // starts before it and ends inside, and both are refused. MAG.A.2 to 500 is refused for its
    // end, as MAG.A.500 already has a row. A mark with nothing but a dot is refused without a
    // message.
    struct Case {
        const char* disp;
        const char* last;
        bool refused;
        const char* message;
        const char* first;
        const char* lastOut;
        const char* father;
    } cases[] = {
        {"MAG.A.7", "", false, "", "7", "7", "MAG.A.1"},
        {"mag . a . 8", "8", false, "", "8", "8", "MAG.A.1"},
        {"MAG.C.7", "", false, "", "7", "7", "MAG.C.7"},
        {"MAG.A.20", "30", false, "", "20", "30", "MAG.A.1"},
        {"MAG.A.20", "MAG.A.30", false, "", "20", "30", "MAG.A.1"},
        {"MAG.C.1", "50", false, "", "1", "50", "MAG.C.1"},
        {"MAG.A.20", "600", true, "INTERVALLO DA MAG.A.20 A MAG.A.600 ERRATO", "", "", ""},
        {"MAG.A.0", "200", true, "INTERVALLO DA MAG.A.0 A MAG.A.200 ERRATO", "", "", ""},
        {"MAG.A.30", "20", true, "INTERVALLO ERRATO: L'INIZIO E' MAGGIORE DELLA FINE", "", "", ""},
        {"MAG.A.1", "", true, "SEGNATURA GIA' PRESENTE", "", "", ""},
        {"MAG.A.2", "500", true, "SEGNATURA GIA' PRESENTE", "", "", ""},
        {"MAG.A1B2C3D4", "", true, "COMBINAZIONE NUMERI E LETTERE NON SORTABILI", "", "", ""},
        {"MAG.A.0", "1B2C3D4E", true, "COMBINAZIONE NUMERI E LETTERE NON SORTABILI", "", "", ""},
        {" . ", "", true, "", "", "", ""},
    };
    for (const Case& c : cases) {
        // LastMessage() gives an empty string when nothing was said, so messages of an earlier
        // case must not linger.
        m_dialogs.messages.clear();
        MaskCollection& m = Typed(c.disp, c.last);
        EXPECT_EQ(TESTINSER(m), c.refused) << c.disp;
        EXPECT_EQ(LastMessage(), c.message) << c.disp;
        if (c.refused) continue;
        EXPECT_EQ(Get(m, "FIRST"), c.first) << c.disp;
        EXPECT_EQ(Get(m, "LAST"), c.lastOut) << c.disp;
        EXPECT_EQ(Get(m, "FATHER"), c.father) << c.disp;
    }
    EXPECT_EQ(Rows().size(), 4u) << "checking writes nothing";
}

TEST_F(SegnaEditsTest, InsertWritesBothRowsAndReparentsTheRowsItNowEncloses) {
    // The order matters: MAG.A.25 goes in after 20-30 and therefore finds MAG.A.20 as its father.
    for (auto [disp, last] : {std::pair{"MAG.A.7", ""}, {"MAG.A.20", "30"}, {"MAG.A.25", ""}}) {
        MaskCollection& m = Typed(disp, last);
        ASSERT_FALSE(TESTINSER(m)) << disp;
        Set(m, "SALA", "R1");
        Bind();
        ASSERT_FALSE(INSER(m)) << disp;
    }
    EXPECT_EQ(Fathers()["MAG.A.25"], "MAG.A.20");

    // The new range 5-100 slips in between MAG.A.1 and what lay directly under it. Rows 7, 20 and
    // 30 move from MAG.A.1 to MAG.A.5, while 25 keeps MAG.A.20, which is still the innermost range
    // around it.
    MaskCollection& m = Typed("MAG.A.5", "100");
    ASSERT_FALSE(TESTINSER(m));
    Set(m, "SALA", "R2");
    ASSERT_FALSE(INSER(m));
    EXPECT_EQ(m_db->FieldValue(m_set, "DISPROW").ToString(), "MAG.A.5")
        << "left on the new start row";

    const std::map<std::string, std::string> expected{
        {"MAG.A.1", "MAG.A.1"},   {"MAG.A.500", "MAG.A.1"}, {"MAG.A.5", "MAG.A.1"},
        {"MAG.A.100", "MAG.A.1"}, {"MAG.A.7", "MAG.A.5"},   {"MAG.A.20", "MAG.A.5"},
        {"MAG.A.30", "MAG.A.5"},  {"MAG.A.25", "MAG.A.20"}, {"MAG.B.1", "MAG.B.1"},
        {"MAG.B.9", "MAG.B.1"}};
    EXPECT_EQ(Fathers(), expected);
    const auto rows = Rows();
    EXPECT_TRUE(rows.at("MAG.A.5").isBegin);
    EXPECT_FALSE(rows.at("MAG.A.100").isBegin);
    EXPECT_EQ(rows.at("MAG.A.100").sala, "R2") << "attributes reach both rows";
    // The end row repeats both bounds of its range, so FIRST is 5 here although the row itself is
    // MAG.A.100.
    EXPECT_EQ(rows.at("MAG.A.100").first, "5");
    EXPECT_EQ(rows.at("MAG.A.100").key, vb::RTrim(SegnaKey("MAG.A.100")));

    // MAG.A.50 lies in 5-100 but past 20-30, so the lookup has to stop at the new range and not
    // climb on to MAG.A.1.
    std::string probe = "MAG.A.50";
    EXPECT_EQ(Verify(probe), SegnaComplete);
    EXPECT_EQ(GetRangeFirst(), "MAG.A.5");
}

// Deletion undoes what an insert does to the fathers: rows whose father was the deleted range take
// that range's own father, and rows deeper down, such as MAG.A.25 under MAG.A.20, stay as they
// are.
TEST_F(SegnaEditsTest, DeletingARangeGivesItsRowsItsFather) {
    AddRanges({Range("MAG.A.", "5", "100", "MAG.A.1"), Range("MAG.A.", "7", "7", "MAG.A.5"),
               Range("MAG.A.", "20", "30", "MAG.A.5"), Range("MAG.A.", "25", "25", "MAG.A.20"),
               Range("MAG.A.", "50", "50", "MAG.A.5")});
    // Opened again because the rows above were added to the table after SetUp had opened the
    // guide.
    OpenGuide();
    // The stretch to re-parent ends on the single entry MAG.A.50: nothing
    // after it may take the deleted range's father.
    ASSERT_FALSE(DELSEGNA(true, vb::RTrim(SegnaKey("MAG.A.5"))));
    const std::map<std::string, std::string> expected{
        {"MAG.A.1", "MAG.A.1"},  {"MAG.A.500", "MAG.A.1"}, {"MAG.A.7", "MAG.A.1"},
        {"MAG.A.20", "MAG.A.1"}, {"MAG.A.30", "MAG.A.1"},  {"MAG.A.25", "MAG.A.20"},
        {"MAG.A.50", "MAG.A.1"}, {"MAG.B.1", "MAG.B.1"},   {"MAG.B.9", "MAG.B.1"}};
    EXPECT_EQ(Fathers(), expected);

    // A top-level range: what it enclosed becomes top-level.
    ASSERT_FALSE(DELSEGNA(true, vb::RTrim(SegnaKey("MAG.A.1"))));
    // Once 20-30 is top-level, both of its rows point to its start: MAG.A.20 to itself and
    // MAG.A.30 to MAG.A.20. While it was nested, both pointed to the enclosing range.
    const std::map<std::string, std::string> top{{"MAG.A.7", "MAG.A.7"},   {"MAG.A.20", "MAG.A.20"},
                                                 {"MAG.A.30", "MAG.A.20"}, {"MAG.A.25", "MAG.A.20"},
                                                 {"MAG.A.50", "MAG.A.50"}, {"MAG.B.1", "MAG.B.1"},
                                                 {"MAG.B.9", "MAG.B.1"}};
    EXPECT_EQ(Fathers(), top);
}

TEST_F(SegnaEditsTest, DeletingFromTheEndRowAnEmptyRangeOrAMissingKey) {
    EXPECT_TRUE(DELSEGNA(true, vb::RTrim(SegnaKey("MAG.Z.1"))));
    EXPECT_EQ(Rows().size(), 4u);
    // RsSeek returns false when it finds the row. DELSEGNA without arguments then works from the
    // current row, here the end row, and must still remove the start row as well.
    ASSERT_FALSE(m_db->RsSeek(m_set, {vb::RTrim(SegnaKey("MAG.B.9"))}, "="));
    ASSERT_FALSE(DELSEGNA());
    const auto rows = Rows();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows.count("MAG.B.1"));
    EXPECT_EQ(rows.at("MAG.A.1").father, "MAG.A.1");
}

// The mask shows the start row, yet the new SALA has to reach the end row too, and each row must
// keep its own start flag.
TEST_F(SegnaEditsTest, ChangingARangeRewritesBothRows) {
    MaskCollection& m = Shown("MAG.A.1");
    Bind();
    ASSERT_FALSE(EDITSEGNA(m));
    Set(m, "SALA", "R9");
    ASSERT_FALSE(MODIFY(m, true));
    const auto rows = Rows();
    EXPECT_EQ(rows.at("MAG.A.1").sala, "R9");
    EXPECT_EQ(rows.at("MAG.A.500").sala, "R9");
    EXPECT_TRUE(rows.at("MAG.A.1").isBegin);
    EXPECT_FALSE(rows.at("MAG.A.500").isBegin);
    EXPECT_EQ(Get(m, "DISPROW"), "MAG.A.1") << "the window's mask keeps the start row";
}

// Without its end row a range cannot be changed, and the start row must not
// be written on its own either.
TEST_F(SegnaEditsTest, AChangeThatFindsNoEndRowLeavesBothRowsAsTheyWere) {
    // MODIFY is tried after EDITSEGNA has prepared the row and also without that call, because the
    // rows must stay unchanged either way.
    for (bool positioned : {true, false}) {
        m_dialogs.messages.clear();
        MaskCollection& m = Shown("MAG.A.1");
        Bind();
        if (positioned) {
            ASSERT_FALSE(EDITSEGNA(m));
        }
        Set(m, "SALA", "R9");
        // With LAST at 600 the end row to look for is MAG.A.600, which does not exist; the real
        // one is MAG.A.500.
        Set(m, "LAST", "600");
        EXPECT_TRUE(MODIFY(m, positioned));
        EXPECT_EQ(LastMessage(), "IMPOSSIBILE MODIFICARE: ESEGUIRE CONTROLLO SEGNATURE");
        const auto rows = Rows();
        EXPECT_EQ(rows.at("MAG.A.1").sala, "");
        EXPECT_EQ(rows.at("MAG.A.1").last, "500");
        EXPECT_EQ(rows.at("MAG.A.500").sala, "");
        EDITUNDO();
    }
    // MAG.Q.1 has no row at all, so here EDITSEGNA itself fails, with the message MODIFY gives for
    // a missing end row.
    MaskCollection& m = Typed("MAG.Q.1");
    Set(m, "KEYROW", vb::RTrim(SegnaKey("MAG.Q.1")));
    EXPECT_TRUE(EDITSEGNA(m));
    EXPECT_EQ(LastMessage(), "IMPOSSIBILE MODIFICARE: ESEGUIRE CONTROLLO SEGNATURE");
}

} // namespace
} // namespace kora::test
