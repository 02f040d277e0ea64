/*
 * Drives MaskField through its overloaded accessors: the short overload reads, and the one with an
 * extra argument writes, so most checks are a write followed by a read of the same or a
 * neighbouring position. The list tests fix how far a write stretches or cuts a list, and which
 * positions answer 0 or Empty and which raise error 9. The rest cover Reset, the two hidden flags
 * and Default, which goes through the database set in MyFather.
 */
#include "data/definition/MaskField.h"
#include "common/ErrorConvention.h"
#include "data/definition/DbDefinition.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace kora {
namespace {

TEST(MaskField, GridRowListIsCutToTheAreaOccurrenceSet) {
    MaskField f;
    f.GridRow(5, 7);
    EXPECT_EQ(f.GridRow(5), 7);
    // Writing position 2 makes the list end there, so the 7 stored at position 5 is lost and then
    // reads as 0 without an error. Callers that fill several positions therefore have to go
    // upwards.
    f.GridRow(2, 3);
    EXPECT_EQ(f.GridRow(5), 0);
    EXPECT_EQ(f.GridRow(2), 3);
    f.FathersOcc(4, 2);
    f.FathersOcc(1, 1);
    EXPECT_EQ(f.FathersOcc(4), 0);
    EXPECT_EQ(f.FathersOcc(1), 1);
}

TEST(MaskField, FlagsNeedTheAreaOccurrence) {
    MaskField f;
    // This read is more than a check: it is the only call before the flag write at area 3, and on
    // a field where no such call came first the write raises error 9, as the second half shows.
    EXPECT_EQ(f.FieldOccs(3), 0);
    f.BadValidate(3, 4, -1);
    EXPECT_EQ(f.BadValidate(3, 4), -1);
    // Occurrence 2 lies below the written 4 and reads 0. The two flags are also kept apart, so
    // DataChanged at the same position is still 0.
    EXPECT_EQ(f.BadValidate(3, 2), 0);
    EXPECT_EQ(f.DataChanged(3, 4), 0);
    f.DataChanged(3, 1, -1);
    EXPECT_EQ(f.DataChanged(3, 1), -1);

    MaskField fresh;
    EXPECT_EQ(fresh.BadValidate(2, 0), 0);
    EXPECT_EQ(fresh.DataChanged(9, 9), 0);
    try {
        // Reading a flag of an unknown area gives 0, but writing one raises 9, the Visual Basic
        // "subscript out of range".
        fresh.BadValidate(2, 0, -1);
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 9);
    }
    EXPECT_THROW(fresh.DataChanged(2, 0, -1), vb::Error);
}

TEST(MaskField, PositionsBelowTheListsAreOutOfRange) {
    // Each entry makes one call with a negative position. Reads of FValue and AValue are left out
    // because they answer Empty instead of raising; they are checked after the loop.
    const std::pair<const char*, std::function<void(MaskField&)>> cases[] = {
        {"GridRow get", [](MaskField& f) { f.GridRow(-1); }},
        {"GridRow let", [](MaskField& f) { f.GridRow(-2, 1); }},
        {"FathersOcc get", [](MaskField& f) { f.FathersOcc(-1); }},
        {"FathersOcc let", [](MaskField& f) { f.FathersOcc(-1, 1); }},
        {"FieldOccs get", [](MaskField& f) { f.FieldOccs(-1); }},
        {"FieldOccs let", [](MaskField& f) { f.FieldOccs(-3, 2); }},
        {"FValue let", [](MaskField& f) { f.FValue(-1, vb::Variant("x")); }},
        {"AValue let", [](MaskField& f) { f.AValue(-1, vb::Variant("x")); }},
        {"FValueOccs let", [](MaskField& f) { f.FValueOccs(-1); }},
        {"AValueOccs let", [](MaskField& f) { f.AValueOccs(-5); }},
    };
    for (const auto& [name, call] : cases) {
        // A new field for each case, so that a list touched by one failing call cannot influence
        // the next.
        MaskField f;
        try {
            call(f);
            ADD_FAILURE() << name << ": no error";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), 9) << name;
        }
        // The field is still whole afterwards.
        EXPECT_EQ(f.FValueOccs(), 0) << name;
        EXPECT_EQ(f.GridRow(1), 0) << name;
    }
    MaskField f;
    EXPECT_TRUE(f.FValue(-1).IsEmpty());
    EXPECT_TRUE(f.AValue(-1).IsEmpty());
}

TEST(MaskField, StagedAndAddedValues) {
    MaskField f;
    EXPECT_EQ(f.FValueOccs(), 0);
    EXPECT_TRUE(f.FValue(0).IsEmpty());
    f.FValue(3, vb::Variant("c"));
    // The count follows the highest position written: one write at 3 gives 3, with 1 and 2 present
    // but Empty. Position 9, beyond the count, reads Empty too.
    EXPECT_EQ(f.FValueOccs(), 3);
    EXPECT_TRUE(f.FValue(1).IsEmpty());
    EXPECT_TRUE(f.FValue(2).IsEmpty());
    EXPECT_TRUE(f.FValue(9).IsEmpty());
    for (int i = 1; i <= 5; ++i)
        f.AValue(i, vb::Variant(std::to_string(i)));
    // Lowering the count from 5 to 2 drops values 3 to 5 and keeps the first two.
    f.AValueOccs(2);
    EXPECT_EQ(f.AValueOccs(), 2);
    EXPECT_EQ(f.AValue(2).ToString(), "2");
    EXPECT_TRUE(f.AValue(3).IsEmpty());
    f.FValueOccs(0);
    EXPECT_EQ(f.FValueOccs(), 0);
    EXPECT_TRUE(f.FValue(3).IsEmpty());
}

TEST(MaskField, ResetKeepsTheDefinition) {
    MaskField f;
    f.Fieldname = "TITOLO";
    f.FieldOccs(4, 2);
    f.GridRow(3, 9);
    f.AValue(2, vb::Variant("x"));
    f.Reset();
    EXPECT_EQ(f.Fieldname, "TITOLO");
    EXPECT_EQ(f.AValueOccs(), 0);
    EXPECT_EQ(f.GridRow(3), 0);
    EXPECT_EQ(f.FieldOccs(1), 0);
    // Area 4 was opened by FieldOccs before the Reset, so the error shows that the area went too,
    // and not just its count.
    EXPECT_THROW(f.BadValidate(4, 0, -1), vb::Error);
}

TEST(MaskField, HiddenFlagsCombine) {
    MaskField f;
    f.LocalNoVisible = -1;
    EXPECT_TRUE(f.NoVisible());
    // NoVisible() is true when either flag is set, so clearing this one changes nothing while
    // LocalNoVisible is still -1.
    f.NoVisible(0);
    EXPECT_TRUE(f.NoVisible());
    f.LocalNoVisible = 0;
    EXPECT_FALSE(f.NoVisible());
    f.NoVisible(-1);
    EXPECT_TRUE(f.NoVisible());
}

TEST(MaskField, DefaultEvaluatesThroughItsDataService) {
    // The .25 is a quarter of a day, 06:00, which must not appear in the evaluated default.
    vb::ManualClock clock(46377.25); // 21/12/2026
    vb::ScopedClock use(clock);
    auto db = std::make_shared<DbDefinition>();
    MaskField f;
    f.MyFather = db;
    f.FldType = 8;
    f.Default("$$DATE");
    EXPECT_EQ(f.Default(), "21/12/2026");
    // Evaluation does not overwrite the expression, so it can be evaluated again on another day.
    EXPECT_EQ(f.DefaultExpression(), "$$DATE");

    MaskField text;
    text.MyFather = db;
    text.Default("ABC");
    EXPECT_EQ(text.Default(), "ABC");
}

TEST(MaskField, FailingDefaultGivesEmptyAndNoPendingError) {
    auto db = std::make_shared<DbDefinition>();
    MaskField f;
    f.MyFather = db;
    f.FldType = 8;
    f.Default("not a date");
    // A default that does not convert yields an empty text, and the error raised on the way must
    // be cleared, or a later check of Err would blame an unrelated call.
    EXPECT_EQ(f.Default(), "");
    EXPECT_EQ(vb::Err().Number(), 0);
    EXPECT_FALSE(ErrLock);
}

} // namespace
} // namespace kora
