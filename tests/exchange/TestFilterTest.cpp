// Filter rows of a procedure against a record's values: rows joined by AND,
// fields, occurrences and alternatives by OR, prefixes, types.

#include <gtest/gtest.h>

#include "data/definition/DbOptions.h"
#include "exchange/TestFilter.h"

namespace kora {
namespace {

// Builds a small mask in memory, gives its fields values by name and runs TestFilter over
// hand-made filter rows. Set fills a field, Row makes a ProcFilter, and Passes wraps the rows in a
// ProcParms and returns the verdict. The database options are shared state outside the fixture, so
// SetUp puts default ones in place and TearDown restores the earlier ones.
class TestFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy has to come before the reset, or TearDown would bring back the defaults.
        m_saved = DbOptions();
        DbOptions() = DbOptionsRecord{};
        // The number is how a filter row refers to the field. The type decides the comparison:
        // ANNO is expected to compare as a number, DATA as a date.
        Add(1, "TITOLO", 10);
        Add(2, "ANNO", 3);
        Add(3, "DATA", 8);
        Add(4, "SOGGETTO", 10);
        Add(5, "INV", 10);
    }
    void TearDown() override { DbOptions() = m_saved; }
    void Add(std::int16_t index, const std::string& name, std::int16_t type) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = name;
        f->Index = index;
        f->OriginalType = type;
        m_fields.Add(f, vb::Variant(name));
    }
    void Set(const std::string& name, const std::string& value) {
        m_fields.Item(vb::Variant(name))->FieldValue = vb::Variant(value);
    }
    static ProcFilter Row(std::initializer_list<std::int16_t> slots, std::int16_t compare,
                          const std::string& value) {
        // Slots fill from the first position on, and the position matters: a 0 leaves its slot
        // unused, so {0, 0, 0, 0, 5} puts field 5 in the fifth slot.
        ProcFilter row;
        std::size_t i = 0;
        for (std::int16_t s : slots)
            row.FieldIdx[i++] = s;
        row.Compare = compare;
        row.Value = value;
        return row;
    }
    // The range counts slots from 1. The default covers all that the tests use, while 1 to 4 or 5
    // to 6 tests one kind of row alone.
    bool Passes(std::vector<ProcFilter> rows, int first = 1, int last = 6) {
        ProcParms p;
        p.Filters = std::move(rows);
        return TestFilter(p, m_fields, first, last);
    }
    MaskCollection m_fields;
    DbOptionsRecord m_saved;
};

TEST_F(TestFilterTest, ComparisonsByTypeAlternativesAndPrefixes) {
    Set("TITOLO", "Il nome della rosa");
    Set("ANNO", "980");
    Set("DATA", "12/03/1999");
    // The values are picked so that a comparison as text would give the opposite answer: "980"
    // sorts after "1000" and "12/03/1999" after "01/01/2000", yet 980 is less and 1999 is earlier.
    struct Case {
        std::int16_t field;
        std::int16_t compare;
        const char* value;
        bool passes;
    } cases[] = {
        {1, CompareEqual, "il nome della rosa", true}, // letter case ignored
        {1, CompareEqual, "CUORE#IL NOME DELLA ROSA", true},
        {1, CompareEqual, "CUORE#PINOCCHIO", false},
        {1, CompareEqual, "IL NOME*", true},
        {1, CompareEqual, "NOME*", false},
        {1, CompareGreaterEqual, "IL*", true},
        {1, CompareDifferent, "CUORE", true},
        {2, CompareLess, "1000", true}, // numbers, not texts
        {2, CompareGreater, "1000", false},
        {3, CompareLess, "01/01/2000", true}, // dates, not texts
        {3, CompareGreater, "01/01/2000", false},
        {3, CompareEqual, "12/03/1999", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.compare));
        EXPECT_EQ(Passes({Row({c.field}, c.compare, c.value)}), c.passes);
    }
}

TEST_F(TestFilterTest, RowsJoinWithAndFieldsAndOccurrencesWithOr) {
    Set("TITOLO", "Cuore");
    // Both separators split the value, and the blanks round them do not count: the occurrences are
    // Scuola, Torino and Famiglia.
    Set("SOGGETTO", "Scuola ; Torino | Famiglia");
    EXPECT_TRUE(Passes({}));
    EXPECT_TRUE(Passes({Row({4}, CompareEqual, "TORINO")}));
    EXPECT_TRUE(Passes({Row({4}, CompareEqual, "famiglia")}));
    EXPECT_FALSE(Passes({Row({4}, CompareEqual, "ROMA")}));
    // Either field of the row.
    EXPECT_TRUE(Passes({Row({1, 4}, CompareEqual, "CUORE")}));
    // Both rows must hold.
    EXPECT_FALSE(Passes({Row({1}, CompareEqual, "CUORE"), Row({4}, CompareEqual, "ROMA")}));
    // An empty value is one empty occurrence.
    EXPECT_TRUE(Passes({Row({5}, CompareEqual, "")}));
    EXPECT_FALSE(Passes({Row({5}, CompareEqual, "INV*")}));
}

TEST_F(TestFilterTest, RowsOutsideTheSlotsOrTheKindOfCallAreSkipped) {
    Set("TITOLO", "Cuore");
    // Slots 1 to 4 of this row are unused, so the range 1 to 4 has nothing to compare and the
    // record passes. In 5 to 6 the empty INV is compared and fails.
    ProcFilter holdings = Row({0, 0, 0, 0, 5}, CompareEqual, "INV000001");
    EXPECT_TRUE(Passes({holdings}, 1, 4)) << "a holdings row when records are tested";
    EXPECT_FALSE(Passes({holdings}, 5, 6));
    ProcFilter archive = Row({1}, CompareEqual, "PINOCCHIO");
    archive.CfrFlag = 1;
    EXPECT_TRUE(Passes({archive})) << "compared only with an archive record";
    ProcParms p;
    p.Filters = {Row({1}, CompareEqual, "PINOCCHIO")};
    // The same row would fail on the title "Cuore"; NoFilter turns the rows off. Passes cannot set
    // it, hence the direct call.
    p.NoFilter = -1;
    EXPECT_TRUE(TestFilter(p, m_fields));
}

} // namespace
} // namespace kora
