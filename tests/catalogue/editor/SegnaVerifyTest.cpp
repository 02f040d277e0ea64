// Verify on a real guide: every result code, the row it leaves bound, old
// forms and a guide whose fathers run in a cycle.

#include "GuideTestSupport.h"

#include "catalogue/editor/SegnaGuideHooks.h"
#include "common/ErrorConvention.h"
#include "support/RaisedErrors.h"

namespace kora::test {
namespace {

// Looks shelf marks up with Verify, which returns a code, may rewrite the text, and leaves the set
// on the start row of the range found. The attribute readers such as GetRangeFirst and
// GetRangeLast take no mark and depend on that position, so they must follow the lookup they
// belong to. Look() bundles one lookup with its readings. The guide has nested, incomplete and
// single-entry ranges and one old form that refers to another mark.
class SegnaVerifyTest : public GuideTest {
protected:
    void SetUp() override {
        GuideTest::SetUp();
        // The last argument is the mark DEPOSITO.9 refers to; SALA.3 has its own row, so the
        // referral can be resolved.
        std::vector<GuideRow> old{MakeRow("DEPOSITO.9", "9", "9", true, "", "S", "SALA.3")};
        AddRanges({Range("MAG.A.", "1", "500"), Range("MAG.A.", "20", "30", "MAG.A.1"),
                   Range("SALA.1.", "1", "50", "", "N"), Range("SALA.", "3", "3"), old,
                   Range("MAG.", "B", "B")});
        OpenGuide();
    }
    struct Answer {
        int code;
        std::string text;
        std::string rangeFirst;
        std::int32_t unk;
    };
    // unk starts at -1 so that a value Verify did not set would show. After SegnaWrong the range
    // is not read.
    Answer Look(const std::string& typed, bool noReferral = false) {
        std::string text = typed;
        std::int32_t unk = -1;
        Answer a;
        a.code = Verify(text, &unk, noReferral);
        a.text = text;
        a.rangeFirst = a.code == SegnaWrong ? std::string() : GetRangeFirst();
        a.unk = unk;
        return a;
    }
};

TEST_F(SegnaVerifyTest, AnswersEachCodeAndLeavesTheRangeStartRowBound) {
    // MAG.A.40 comes after the nested 20-30 and has to climb to MAG.A.1, while MAG.A.30, being the
    // end itself, still belongs to MAG.A.20. MAG.A is shorter than the marks of its range and so
    // incomplete. SALA.1.7 is incomplete because its range carries N, and one more segment,
    // SALA.1.7.3, completes it. MAG.B.77 falls under the single entry MAG.B.
    struct Case {
        const char* typed;
        int code;
        const char* text;
        const char* rangeFirst;
    } cases[] = {
        {"MAG.A.12", SegnaComplete, "MAG.A.12", "MAG.A.1"},
        {" mag . a . 12 ", SegnaComplete, "mag.a.12", "MAG.A.1"},
        {"MAG.A.25", SegnaComplete, "MAG.A.25", "MAG.A.20"},
        {"MAG.A.30", SegnaComplete, "MAG.A.30", "MAG.A.20"},
        {"MAG.A.40", SegnaComplete, "MAG.A.40", "MAG.A.1"},
        {"MAG.A.300", SegnaComplete, "MAG.A.300", "MAG.A.1"},
        {"MAG.A.500", SegnaComplete, "MAG.A.500", "MAG.A.1"},
        {"MAG.A.1000", SegnaWrong, "MAG.A.1000", ""},
        {"CASA.1", SegnaWrong, "CASA.1", ""},
        {"MAG.A", SegnaIncomplete, "MAG.A", "MAG.A.1"},
        {"SALA.1.7", SegnaIncomplete, "SALA.1.7", "SALA.1.1"},
        {"SALA.1.7.3", SegnaComplete, "SALA.1.7.3", "SALA.1.1"},
        {"SALA.3", SegnaComplete, "SALA.3", "SALA.3"},
        {"MAG.B.77", SegnaComplete, "MAG.B.77", "MAG.B"},
        {"DEPOSITO.9", SegnaReferral, "SALA.3", "SALA.3"},
        {"", SegnaNothing, "", ""},
    };
    const auto rows = Rows();
    for (const Case& c : cases) {
        const Answer a = Look(c.typed);
        EXPECT_EQ(a.code, c.code) << c.typed;
        EXPECT_EQ(a.text, c.text) << c.typed;
        // The row is compared for these two codes alone; for a referral the rewritten text is what
        // counts.
        if (c.code == SegnaComplete || c.code == SegnaIncomplete) {
            EXPECT_EQ(a.rangeFirst, c.rangeFirst) << c.typed;
            EXPECT_EQ(Bound("DISPROW"), c.rangeFirst) << c.typed;
            EXPECT_EQ(a.unk, rows.at(c.rangeFirst).unk) << c.typed;
            EXPECT_EQ(m_db->FieldValue(m_set, "UNK").ToLong(), rows.at(c.rangeFirst).unk);
        }
    }
}

// With noReferral set, the old form is answered from its own row and the text is not replaced by
// SALA.3.
TEST_F(SegnaVerifyTest, AnOldFormStaysItselfWithoutReferral) {
    const Answer a = Look("DEPOSITO.9", true);
    EXPECT_EQ(a.code, SegnaComplete);
    EXPECT_EQ(a.text, "DEPOSITO.9");
    EXPECT_EQ(Bound("DISPROW"), "DEPOSITO.9");
}

TEST_F(SegnaVerifyTest, TheRangeAttributesAreReadFromTheBoundRow) {
    std::string text = "MAG.A.12";
    ASSERT_EQ(Verify(text), SegnaComplete);
    EXPECT_EQ(GetRangeLast(), "MAG.A.500");
    // The flag is read as a number, and -1 is the Basic value for True.
    EXPECT_EQ(GetIsBegin(), -1);
    EXPECT_TRUE(IsRangeStartRow());
    EXPECT_EQ(RangeFirstKey(), SegnaKey("MAG.A.1"));
    EXPECT_EQ(Bound("COMPLETA"), "S");
}

// Adds no rows and opens nothing, so each test decides whether the guide is empty, filled or not
// bound at all.
class SegnaEmptyGuideTest : public GuideTest {};

TEST_F(SegnaEmptyGuideTest, AnEmptyGuideAnswersNothingForAnyShelfMark) {
    OpenGuide();
    for (const char* typed : {"MAG.A.12", "X", ""}) {
        std::string text = typed;
        std::int32_t unk = -1;
        EXPECT_EQ(Verify(text, &unk), SegnaNothing) << typed;
        // The -1 passed in must come back as 0, even when there is no row to read.
        EXPECT_EQ(unk, 0);
    }
}

TEST_F(SegnaEmptyGuideTest, WithoutABindingTheLookupIsAnError) {
    std::string text = "MAG.A.1";
    const vb::Error e = RaisedBy([&] { Verify(text); });
    EXPECT_EQ(e.Number(), ErrGeneral);
    EXPECT_NE(ErrState().Source.find("Verify"), std::string::npos);
    ErrClear(true);
}

// CYC.A.9 lies beyond 1-5, so the lookup climbs from CYC.A to CYC.B and from there back to CYC.A.
// Without a check for this the climb would not end.
TEST_F(SegnaEmptyGuideTest, AClimbThroughACycleOfFathersStopsWithAReport) {
    AddRanges({Range("CYC.A.", "1", "5", "CYC.B.1"), Range("CYC.B.", "1", "5", "CYC.A.1")});
    OpenGuide();
    std::string text = "CYC.A.9";
    const vb::Error e = RaisedBy([&] { Verify(text); });
    EXPECT_EQ(e.Number(), ErrGeneral);
    EXPECT_NE(e.Description().find("CICLO"), std::string::npos) << e.Description();
    ErrClear(true);
}

// The engine binds its COLL set through its hooks: with the guide's routines
// installed, that binding is the one Verify works on.
TEST_F(SegnaVerifyTest, TheCirculationEngineBindsTheGuideThroughItsHooks) {
    InstallSegnaGuideHooks();
    // The fixture's own binding is dropped first, so that the one tested below can come from the
    // hook alone.
    ReleaseSegna();
    BindSegnaHook()(*m_db, m_set, *m_mask);
    EXPECT_TRUE(SegnaBoundToHook()(*m_mask));
    // The binding belongs to the mask it was made with, so another mask must answer false.
    EXPECT_FALSE(SegnaBoundToHook()(*m_edit));
    std::string text = "MAG.A.12";
    EXPECT_EQ(Verify(text), SegnaComplete);
    ReleaseSegnaHook()();
    EXPECT_FALSE(IsSegnaBound());
    // The hooks outlive the test, so they are emptied for the tests that follow.
    BindSegnaHook().Reset();
    ReleaseSegnaHook().Reset();
    SegnaBoundToHook().Reset();
}

} // namespace
} // namespace kora::test
