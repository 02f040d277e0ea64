// The bitmap-index library through its exported C interface, as the merge and
// the extraction call it.

#include "platform/bitidx32/bitidx32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "TestSupport.h"
#include "support/HeapBytes.h"

#include <cstring>
#include <functional>

namespace {

// Drives the bitmap-index library through its exported C calls: sets of record numbers from 1 to a
// capacity, the counters that merge them, and their files. Bloom_Init gives a BloomSet its
// storage, later calls find that storage through the record, and Bloom_Free gives it back. Members
// lists a set by starting Bloom_Next at 0 and passing each answer back until 0 returns, which
// works because 0 is never a record number. Most tests hold their sets in Held, so that storage is
// released even when an ASSERT leaves the test early.
std::vector<int32_t> Members(BloomSet& set) {
    std::vector<int32_t> out;
    for (int32_t r = Bloom_Next(&set, 0); r != 0; r = Bloom_Next(&set, r))
        out.push_back(r);
    return out;
}

// Frees the set at the end of a test whatever happens.
struct Held {
    // Starts as a zeroed record, which the library reads as an empty set. A Held that was never
    // initialised can therefore still be freed.
    BloomSet set{};
    ~Held() { Bloom_Free(&set); }
};

TEST(BitIndex, AStorageWhoseRecordTheCallerOverwroteIsFreedWhenTheRecordIsUsedAgain) {
    constexpr int32_t capacity = 1 << 20; // 128 KB a storage
    // Gives the third case a valid record to copy from. Its storage belongs to this set and has to
    // outlast the loop.
    Held other;
    ASSERT_EQ(Bloom_Init(&other.set, capacity), 0);
    const struct {
        const char* how;
        // Wipes or replaces what the record says about its storage, so the library cannot learn
        // from the record's contents which storage to free.
        std::function<void(BloomSet&)> overwrite;
        std::function<int16_t(BloomSet&)> use;
    } cases[] = {
        {"cleared, made again", [](BloomSet& s) { std::memset(&s, 0, sizeof s); },
         [](BloomSet& s) { return Bloom_Init(&s, capacity); }},
        {"scribbled on, made again", [](BloomSet& s) { std::memset(&s, 0x5A, sizeof s); },
         [](BloomSet& s) { return Bloom_Init(&s, capacity); }},
        {"another set copied over it, made again", [&](BloomSet& s) { s = other.set; },
         [](BloomSet& s) { return Bloom_Init(&s, capacity); }},
        {"cleared, freed", [](BloomSet& s) { std::memset(&s, 0, sizeof s); },
         [](BloomSet& s) {
             Bloom_Free(&s);
             // Made again after the free, so that each round starts with a live storage to lose.
             return Bloom_Init(&s, capacity);
         }},
    };
    for (const auto& c : cases) {
        Held h;
        ASSERT_EQ(Bloom_Init(&h.set, capacity), 0);
        // Measured after the first Bloom_Init, so the one storage that is rightly held is already
        // counted.
        const std::size_t before = kora::test::HeapBytes();
        // The limit checked after the loop is 4 MB, room for 32 storages of 128 KB. That absorbs
        // other heap use but not a leak in each round.
        for (int i = 0; i < 400; ++i) {
            c.overwrite(h.set);
            ASSERT_EQ(c.use(h.set), 0) << c.how;
        }
        // 400 storages kept would be 50 MB.
        EXPECT_LT(kora::test::HeapBytes(), before + (4u << 20)) << c.how;
        EXPECT_EQ(h.set.Capacity, capacity) << c.how;
    }
}

TEST(BitIndex, SetTestCountAndWalkBothWays) {
    Held h;
    ASSERT_EQ(Bloom_Init(&h.set, 200), 0);
    EXPECT_EQ(h.set.Capacity, 200);
    // Beside the first and last record, these lie on both sides of the places where a bitmap kept
    // in bytes or in 64-bit words passes from one unit to the next.
    for (int32_t r : {1, 63, 64, 65, 128, 200})
        EXPECT_EQ(Bloom_Set(&h.set, r, 1), 0);
    EXPECT_EQ(Bloom_Count(&h.set), 6);
    // Membership is answered as zero or nonzero, so no particular value is expected.
    EXPECT_NE(Bloom_Test(&h.set, 64), 0);
    EXPECT_EQ(Bloom_Test(&h.set, 66), 0);
    EXPECT_EQ(Members(h.set), (std::vector<int32_t>{1, 63, 64, 65, 128, 200}));
    EXPECT_EQ(Bloom_Next(&h.set, 200), 0);
    // Bloom_Prev looks strictly below its number. A start above the capacity, such as 201 or 5000,
    // is allowed and finds the last record.
    EXPECT_EQ(Bloom_Prev(&h.set, 201), 200);
    EXPECT_EQ(Bloom_Prev(&h.set, 128), 65);
    EXPECT_EQ(Bloom_Prev(&h.set, 1), 0);
    EXPECT_EQ(Bloom_Prev(&h.set, 5000), 200);
    EXPECT_EQ(Bloom_Set(&h.set, 64, 0), 0);
    EXPECT_EQ(Bloom_Test(&h.set, 64), 0);
    // Numbers outside 1..n are refused, not written past the storage.
    EXPECT_NE(Bloom_Set(&h.set, 0, 1), 0);
    EXPECT_NE(Bloom_Set(&h.set, 201, 1), 0);
    EXPECT_EQ(Bloom_Test(&h.set, 201), 0);
    // Re-initialised with its own capacity the set is emptied.
    ASSERT_EQ(Bloom_Init(&h.set, 200), 0);
    EXPECT_EQ(Bloom_Count(&h.set), 0);
}

TEST(BitIndex, ZeroedOrFreedRecordsReadAsEmpty) {
    BloomSet zero{};
    EXPECT_EQ(Bloom_Count(&zero), 0);
    EXPECT_EQ(Bloom_Next(&zero, 0), 0);
    EXPECT_NE(Bloom_Set(&zero, 1, 1), 0);
    // Numbers that no Bloom_Init wrote. They must read as an empty set and not be followed to a
    // storage.
    BloomSet garbage{10, 12345, 0, 99};
    EXPECT_EQ(Bloom_Test(&garbage, 1), 0);
    EXPECT_NE(Bloom_Set(&garbage, 1, 1), 0);
    BloomSet freed{};
    ASSERT_EQ(Bloom_Init(&freed, 10), 0);
    Bloom_Set(&freed, 3, 1);
    Bloom_Free(&freed);
    EXPECT_EQ(Bloom_Count(&freed), 0);
    Bloom_Free(&freed); // twice is harmless
}

TEST(BitIndex, AndOrLeaveTheSecondSetAlone) {
    Held a, b;
    Bloom_Init(&a.set, 100);
    Bloom_Init(&b.set, 100);
    for (int32_t r : {2, 4, 6, 99})
        Bloom_Set(&a.set, r, 1);
    for (int32_t r : {4, 5, 99})
        Bloom_Set(&b.set, r, 1);
    // The result goes into the first set: {2, 4, 6, 99} and {4, 5, 99} share 4 and 99.
    Bloom_And(&a.set, &b.set);
    EXPECT_EQ(Members(a.set), (std::vector<int32_t>{4, 99}));
    EXPECT_EQ(Members(b.set), (std::vector<int32_t>{4, 5, 99}));
    Bloom_Or(&a.set, &b.set);
    EXPECT_EQ(Members(a.set), (std::vector<int32_t>{4, 5, 99}));
    // A zeroed record counts as an empty set, so nothing is common to both.
    BloomSet empty{};
    Bloom_And(&a.set, &empty);
    EXPECT_EQ(Bloom_Count(&a.set), 0);
}

TEST(BitIndex, IndexReadAddsPostingsAndReportsStrayOnes) {
    Held h;
    Bloom_Init(&h.set, 50);
    // The postings are 15999 times the record 7 and once 50, the highest record allowed. Repeats
    // set the same bit again and are no error.
    std::vector<int32_t> postings(16000, 7);
    postings[1] = 50;
    EXPECT_EQ(Index_Read(&h.set, postings.data(), 16000), 0);
    EXPECT_EQ(Members(h.set), (std::vector<int32_t>{7, 50}));
    // 51 lies above the capacity and -2 below 1. The call reports failure but keeps the valid
    // record 3, so a nonzero answer does not mean an unchanged set.
    int32_t stray[] = {3, 51, -2};
    EXPECT_NE(Index_Read(&h.set, stray, 3), 0);
    EXPECT_EQ(Members(h.set), (std::vector<int32_t>{3, 7, 50}));
    // A null list is accepted as long as the count is zero.
    EXPECT_EQ(Index_Read(&h.set, nullptr, 0), 0);
}

TEST(BitIndex, CounterKeepsTheRecordsOfMostWords) {
    // Over the three words, records 2 and 3 are counted three times and 1, 9 and 30 once.
    // Bloom_Result returns that highest count, 3, and leaves in the result only the records that
    // reach it.
    Held w1, w2, w3, counter;
    for (Held* w : {&w1, &w2, &w3})
        Bloom_Init(&w->set, 30);
    for (int32_t r : {1, 2, 3})
        Bloom_Set(&w1.set, r, 1);
    for (int32_t r : {2, 3, 9})
        Bloom_Set(&w2.set, r, 1);
    for (int32_t r : {3, 2, 30})
        Bloom_Set(&w3.set, r, 1);
    EXPECT_EQ(Bloom_Merge(&w1.set, &counter.set),
              0); // a zeroed counter is set up from the word set
    EXPECT_EQ(Bloom_Merge(&w2.set, &counter.set), 0);
    EXPECT_EQ(Bloom_Merge(&w3.set, &counter.set), 0);
    // Needs no Bloom_Init of its own, since Bloom_Result sets it up.
    Held result;
    EXPECT_EQ(Bloom_Result(&result.set, &counter.set), 3);
    EXPECT_EQ(Members(result.set), (std::vector<int32_t>{2, 3}));
    BloomSet none{};
    // Failure is negative here because a positive answer is a count.
    EXPECT_LT(Bloom_Result(&result.set, &none), 0);
    // A counter is no set to merge into as a word set.
    EXPECT_NE(Bloom_Merge(&counter.set, &w1.set), 0);
}

// Sets of no capacity (made empty, or loaded from an empty bitmap) and
// numbers at the ends of the 32-bit range: every walk answers 0, none reads
// past the storage.
TEST(BitIndex, WalksOfEmptySetsAndExtremeNumbersAnswerNothing) {
    // A capacity of 0 is valid and differs from a record that was never initialised.
    Held empty;
    ASSERT_EQ(Bloom_Init(&empty.set, 0), 0);
    // With a single record the expected steps are easy to follow: from any number below 1
    // Bloom_Next gives 1, and from any number above 1 Bloom_Prev gives 1.
    Held one;
    ASSERT_EQ(Bloom_Init(&one.set, 1), 0);
    ASSERT_EQ(Bloom_Set(&one.set, 1, 1), 0);
    struct Case {
        BloomSet* set;
        int32_t number;
        int32_t next;
        int32_t prev;
    } const cases[] = {
        {&empty.set, -1, 0, 0}, {&empty.set, 0, 0, 0},         {&empty.set, 1, 0, 0},
        {&empty.set, 2, 0, 0},  {&empty.set, INT32_MAX, 0, 0}, {&empty.set, INT32_MIN, 0, 0},
        {&one.set, -1, 1, 0},   {&one.set, 0, 1, 0},           {&one.set, 1, 0, 0},
        {&one.set, 2, 0, 1},    {&one.set, INT32_MAX, 0, 1},   {&one.set, INT32_MIN, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Bloom_Next(c.set, c.number), c.next);
        EXPECT_EQ(Bloom_Prev(c.set, c.number), c.prev);
    }
    EXPECT_EQ(Bloom_Count(&empty.set), 0);
    EXPECT_NE(Bloom_Set(&empty.set, 1, 1), 0);
    EXPECT_EQ(Bloom_Test(&empty.set, 1), 0);
}

// Calls given null records, or one record for two roles, refuse or do
// nothing, and leave the record as it was.
TEST(BitIndex, CallsCheckTheirRecords) {
    Held word, counter;
    ASSERT_EQ(Bloom_Init(&word.set, 20), 0);
    Bloom_Set(&word.set, 4, 1);
    ASSERT_EQ(Bloom_Merge(&word.set, &counter.set), 0);
    // The counter as its own word set: the counter must survive the call.
    EXPECT_LT(Bloom_Result(&counter.set, &counter.set), 0);
    // The copied record lies at another address but names the same storage, so comparing addresses
    // alone would not notice it. It is a plain BloomSet and not a Held, so the test does not free
    // it.
    BloomSet copy = counter.set;
    EXPECT_LT(Bloom_Result(&copy, &counter.set), 0);
    Held result;
    // The count of 1 shows that the counter came through both refused calls unharmed.
    EXPECT_EQ(Bloom_Result(&result.set, &counter.set), 1);
    EXPECT_EQ(Members(result.set), (std::vector<int32_t>{4}));
    EXPECT_NE(Bloom_Merge(&word.set, &word.set), 0);
    EXPECT_EQ(Members(word.set), (std::vector<int32_t>{4}));
    // A set combined with itself must stay the same, so the source may not be emptied while the
    // target is written.
    Bloom_And(&word.set, &word.set);
    Bloom_Or(&word.set, &word.set);
    EXPECT_EQ(Members(word.set), (std::vector<int32_t>{4}));

    EXPECT_NE(Bloom_Init(nullptr, 5), 0);
    EXPECT_NE(Bloom_Init(&result.set, -1), 0);
    Bloom_Free(nullptr);
    EXPECT_EQ(Bloom_Count(nullptr), 0);
    EXPECT_EQ(Bloom_Next(nullptr, -1), 0);
    EXPECT_EQ(Bloom_Prev(nullptr, 5), 0);
    EXPECT_NE(Bloom_Set(nullptr, 1, 1), 0);
    EXPECT_EQ(Bloom_Test(nullptr, 1), 0);
    Bloom_And(nullptr, &word.set);
    // A null second set counts as empty, so this And removes record 4. The Or calls after it add
    // nothing, and the set is expected empty below.
    Bloom_And(&word.set, nullptr);
    Bloom_Or(nullptr, &word.set);
    Bloom_Or(&word.set, nullptr);
    EXPECT_EQ(Members(word.set), (std::vector<int32_t>{}));
    // A null set is refused even with no postings to add.
    EXPECT_NE(Index_Read(nullptr, nullptr, 0), 0);
    int32_t one[] = {1};
    EXPECT_NE(Index_Read(&word.set, one, -1), 0);
    EXPECT_NE(Bloom_Merge(nullptr, &counter.set), 0);
    EXPECT_NE(Bloom_Merge(&word.set, nullptr), 0);
    EXPECT_LT(Bloom_Result(nullptr, &counter.set), 0);
    EXPECT_LT(Bloom_Result(&result.set, nullptr), 0);
    // -1 is the handle that stands for failure, so callers compare with it and not with 0.
    EXPECT_EQ(Bloom_Open(nullptr, 0), -1);
    EXPECT_EQ(Bloom_Open("x", 5), -1);
    EXPECT_NE(Bloom_Load(nullptr, 1), 0);
    EXPECT_NE(Bloom_Load_Old(&word.set, -1), 0);
    EXPECT_NE(Bloom_Save(nullptr, 1), 0);
    EXPECT_NE(Bloom_Close(-1), 0);
}

TEST(BitIndex, SavedSetsLoadBackWithTheirCapacity) {
    kora::test::ScratchDir dir;
    std::string path = dir.file("sets.bix");
    Held a, b;
    Bloom_Init(&a.set, 1000);
    Bloom_Init(&b.set, 7);
    for (int32_t r : {1, 500, 1000})
        Bloom_Set(&a.set, r, 1);
    Bloom_Set(&b.set, 7, 1);
    // Mode -1 opens the file for writing and 0 for reading.
    int32_t out = Bloom_Open(path.c_str(), -1);
    ASSERT_NE(out, -1);
    // Several sets can follow one another in a file. They carry no names, so they must be loaded
    // in the order in which they were saved.
    EXPECT_EQ(Bloom_Save(&a.set, out), 0);
    EXPECT_EQ(Bloom_Save(&b.set, out), 0);
    EXPECT_EQ(Bloom_Close(out), 0);

    Held x, y;
    // Initialised with another capacity on purpose, while y is left zeroed. Loading must give both
    // the capacity from the file, 1000 and 7.
    Bloom_Init(&x.set, 3);
    int32_t in = Bloom_Open(path.c_str(), 0);
    ASSERT_NE(in, -1);
    EXPECT_EQ(Bloom_Load(&x.set, in), 0);
    EXPECT_EQ(Bloom_Load(&y.set, in), 0);
    // The failed third load leaves y as the second one filled it, which is checked further down.
    EXPECT_NE(Bloom_Load(&y.set, in), 0); // nothing more in the file
    EXPECT_EQ(Bloom_Close(in), 0);
    EXPECT_EQ(x.set.Capacity, 1000);
    EXPECT_EQ(Members(x.set), (std::vector<int32_t>{1, 500, 1000}));
    EXPECT_EQ(y.set.Capacity, 7);
    EXPECT_EQ(Members(y.set), (std::vector<int32_t>{7}));
    EXPECT_NE(Bloom_Close(in), 0);
    EXPECT_EQ(Bloom_Open(dir.file("missing.bix").c_str(), 0), -1);
}

// The library filter files of an archive: capacity, then the bitmap bytes.
TEST(BitIndex, OldFilterLayoutAndDamagedFiles) {
    kora::test::ScratchDir dir;
    // The temporary stream is closed at the end of its statement, so the bytes are on file before
    // the library opens the path.
    auto write = [&](const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream(dir.file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return dir.file(name);
    };
    // The capacity is 10, low byte first, so the bitmap takes two bytes. In 0x05 bits 0 and 2
    // stand for records 1 and 3; in the second byte bit 1 of 0x02 stands for record 8 + 1 + 1 =
    // 10.
    std::string good = write("ARCH_BIB.FLT", {10, 0, 0, 0, 0x05, 0x02});
    Held h;
    int32_t in = Bloom_Open(good.c_str(), 0);
    ASSERT_NE(in, -1);
    ASSERT_EQ(Bloom_Load_Old(&h.set, in), 0);
    Bloom_Close(in);
    EXPECT_EQ(h.set.Capacity, 10);
    EXPECT_EQ(Members(h.set), (std::vector<int32_t>{1, 3, 10}));

    struct Damaged {
        const char* name;
        std::vector<unsigned char> bytes;
        // Chooses the loader: true for Bloom_Load_Old, false for Bloom_Load.
        bool old;
    } cases[] = {
        {"short.flt", {10, 0, 0, 0, 0x05}, true},              // bitmap cut short
        {"huge.flt", {0xff, 0xff, 0xff, 0x7f, 1, 2, 3}, true}, // capacity the file cannot hold
        {"negative.flt", {0, 0, 0, 0x80}, true},
        {"empty.flt", {}, true},
        {"nomagic.bix", {'X', 'B', 'X', '1', 8, 0, 0, 0, 1}, false},
        {"cut.bix", {'K', 'B', 'X', '1', 64, 0, 0, 0, 1}, false},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        Held target;
        Bloom_Init(&target.set, 4);
        // The set holds a record beforehand, so a loader that emptied it before finding the damage
        // would be noticed.
        Bloom_Set(&target.set, 2, 1);
        int32_t handle = Bloom_Open(write(c.name, c.bytes).c_str(), 0);
        // Opening succeeds even for the damaged files, the empty one included; the damage is
        // reported only by the load.
        ASSERT_NE(handle, -1);
        EXPECT_NE(c.old ? Bloom_Load_Old(&target.set, handle) : Bloom_Load(&target.set, handle), 0);
        Bloom_Close(handle);
        // A failed load leaves the caller's set as it was.
        EXPECT_EQ(Members(target.set), (std::vector<int32_t>{2}));
    }
}

} // namespace
