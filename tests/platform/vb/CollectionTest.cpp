/*
 * Checks an ordered collection whose items are reached by a position counted from 1 or by an
 * optional text key that ignores case. Items are added at the end, or before or after another
 * item, and then read back by iteration, by index and by key. Wrong calls must raise the VB error
 * number and leave the contents alone, while Find and Contains answer without raising.
 */
#include "platform/vb/Collection.h"
#include "platform/vb/Ansi.h"

#include "support/RaisedErrors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vb;

namespace {

using kora::test::ErrorOf;

// Joins the items in iteration order, so one string comparison checks both content and order.
std::string Items(const Collection& c) {
    std::string out;
    for (const Variant& v : c)
        out += v.ToString();
    return out;
}

TEST(VbCollection, OrderKeysAndPlacement) {
    Collection c;
    c.Add(Variant("a"), Variant("K1"));
    c.Add(Variant("b"));
    c.Add(Variant("c"), Variant("k3"));
    c.Add(Variant("x"), Variant("kx"), Variant(1));           // before the first
    c.Add(Variant("y"), Variant(), Variant(), Variant("K1")); // after the keyed item
    c.Add(Variant("z"), Variant(), Variant(), Variant(5));    // after the last
    // Positions refer to the state at the time of each call: abc, then xabc, then xaybc, where
    // item 5 is c, so z goes last.
    EXPECT_EQ(Items(c), "xaybcz");
    EXPECT_EQ(c.Count(), 6);
    EXPECT_EQ(c.Item(Variant("k1")).ToString(), "a"); // keys ignore case
    EXPECT_EQ(c.Item(Variant(Ansi("KX"))).ToString(), "x");
    EXPECT_EQ(c.Item(Variant(2)).ToString(), "a");
    // 2.6 becomes 3, which is y; cutting off the fraction would give a.
    EXPECT_EQ(c.Item(Variant(2.6)).ToString(), "y"); // a fractional index rounds
    EXPECT_EQ(c.KeyOf(2), "K1");

    // Removing by key takes out c; index 1 then takes out x.
    c.Remove(Variant("K3"));
    c.Remove(Variant(1));
    EXPECT_EQ(Items(c), "aybz");
    EXPECT_FALSE(c.Contains("k3"));
    c.Add(Variant("c2"), Variant("K3")); // a removed key can be used again
    EXPECT_EQ(c.Item(Variant("k3")).ToString(), "c2");
    // Item gives a reference, so assigning replaces the value in place and the item keeps its key.
    c.Item(Variant(1)) = Variant("A");
    EXPECT_EQ(c[Variant("k1")].ToString(), "A");
}

TEST(VbCollection, AccentedKeysFoldCase) {
    Collection c;
    c.Add(Variant(1), Variant(Ansi("città")));
    EXPECT_TRUE(c.Contains(Ansi("CITTÀ")));
    EXPECT_EQ(ErrorOf([&] { c.Add(Variant(2), Variant(Ansi("CITTÀ"))); }), 457);
    // Case folds for accented letters too, but the accent itself counts.
    EXPECT_FALSE(c.Contains("citta"));
}

TEST(VbCollection, Errors) {
    Collection c;
    c.Add(Variant("a"), Variant("k"));
    c.Add(Variant("b"));
    struct Case {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"duplicate key", [&] { c.Add(Variant("x"), Variant("K")); }, 457},
        {"unknown key", [&] { c.Item(Variant("nope")); }, 5},
        {"remove unknown key", [&] { c.Remove(Variant("nope")); }, 5},
        {"index 0", [&] { c.Item(Variant(0)); }, 9},
        {"index past the end", [&] { c.Item(Variant(3)); }, 9},
        {"negative index", [&] { c.Remove(Variant(-1)); }, 9},
        {"before and after together",
         [&] { c.Add(Variant("x"), Variant(), Variant(1), Variant(1)); }, 5},
        {"before unknown key", [&] { c.Add(Variant("x"), Variant(), Variant("nope")); }, 5},
        {"after out of range", [&] { c.Add(Variant("x"), Variant(), Variant(), Variant(9)); }, 9},
        {"key that is no text", [&] { c.Add(Variant("x"), Variant(5)); }, 13},
        {"Null index", [&] { c.Item(Variant::Null()); }, 5},
        {"Empty index", [&] { c.Item(Variant()); }, 5},
    };
    // The cases share one collection, so a failed Add that still inserted would upset later rows:
    // index 3 is past the end only while the count is 2.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(ErrorOf(k.call), k.error);
    }
    // A failed call changes nothing.
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(Items(c), "ab");
}

TEST(VbCollection, TypedItemsAndNonRaisingLookups) {
    BasicCollection<std::shared_ptr<std::string>> c;
    c.Add(std::make_shared<std::string>("one"), Variant("ONE"));
    ASSERT_NE(c.Find("one"), nullptr);
    // Find returns a pointer to the stored item: the first star gives the shared_ptr, the second
    // its string.
    EXPECT_EQ(**c.Find("one"), "one");
    EXPECT_EQ(c.Find("two"), nullptr);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_FALSE(c.Contains("one"));
}

} // namespace
