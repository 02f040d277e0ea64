// The C contract of the bitmap-index library, driven as a caller would: a
// program of calls on four set records, two file handles and a damaged file,
// read from the input. Every call must survive any argument and any record,
// including records the caller copied or scribbled on.

#include "FuzzSupport.h"
#include "platform/bitidx32/bitidx32.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>

namespace {

// Large enough to cross many words, small enough that a counter of it fits.
constexpr std::int32_t MaxCapacity = 1 << 16;

// Selector values 2 and 3 both reach the default branch, so half of the choices give a number from
// -2 to 65538, just past either end of the largest capacity. The small range ends at 130, just
// past the 32, 64 and 128 bit borders.
std::int32_t Number(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return in.ConsumeIntegral<std::int32_t>();
    case 1:
        return in.ConsumeIntegralInRange<std::int32_t>(-2, 130);
    default:
        return in.ConsumeIntegralInRange<std::int32_t>(-2, MaxCapacity + 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // The braces zero the records. A call may reach a record before any Bloom_Init has, and with
    // zeros there the same input gives the same run.
    std::array<BloomSet, 4> sets{};
    // A negative value marks a slot with no open file; the closing loop at the end skips such
    // slots.
    std::array<std::int32_t, 2> handles{-1, -1};
    const std::string paths[2] = {(kora::fuzz::ScratchFolder() / "a.bix").string(),
                                  (kora::fuzz::ScratchFolder() / "b.bix").string()};
    // Values 0 to 3 name a record and 4 gives null, so any case that uses pick can pass a null
    // pointer.
    auto pick = [&]() -> BloomSet* {
        const int i = in.ConsumeIntegralInRange(0, 4);
        return i == 4 ? nullptr : &sets[static_cast<std::size_t>(i)];
    };
    // Once the input is used up, the provider returns the lowest value of each range. Without the
    // second condition the remaining steps would all be case 0 on the first record.
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 17)) {
        // Just the upper end is cut: 2000000000 becomes 65536, while zero and negative capacities
        // go through as they are.
        case 0:
            (void)Bloom_Init(pick(), std::min(Number(in), MaxCapacity));
            break;
        case 1:
            Bloom_Free(pick());
            break;
        case 2:
            (void)Bloom_Count(pick());
            break;
        // Separate statements fix the order in which the input is read. As two arguments of one
        // call the order would be left to the compiler, and the same bytes could mean another
        // call.
        case 3: {
            BloomSet* set = pick();
            const std::int32_t after = Number(in);
            (void)Bloom_Next(set, after);
            break;
        }
        case 4: {
            BloomSet* set = pick();
            (void)Bloom_Prev(set, Number(in));
            break;
        }
        case 5: {
            BloomSet* set = pick();
            const std::int32_t number = Number(in);
            (void)Bloom_Set(set, number, in.ConsumeIntegral<std::int16_t>());
            break;
        }
        case 6:
            (void)Bloom_Test(pick(), Number(in));
            break;
        // The two picks are independent, so a record can be combined with itself or with null. The
        // same holds for the other cases that pick twice.
        case 7:
            Bloom_And(pick(), pick());
            break;
        case 8:
            Bloom_Or(pick(), pick());
            break;
        // The list may be empty, and then data() may be null with a count of 0. The numbers are
        // unsorted and can repeat, be negative or lie past the capacity of the set.
        case 9: {
            BloomSet* set = pick();
            std::vector<std::int32_t> numbers(in.ConsumeIntegralInRange<std::size_t>(0, 32));
            for (std::int32_t& n : numbers)
                n = Number(in);
            (void)Index_Read(set, numbers.data(), static_cast<std::int32_t>(numbers.size()));
            break;
        }
        case 10:
            (void)Bloom_Merge(pick(), pick());
            break;
        case 11: {
            // A caller's copy of a record: two records name one storage.
            BloomSet* from = pick();
            BloomSet* to = pick();
            // The plain assignment goes around the library: neither Bloom_Init nor Bloom_Free is
            // told. Later calls, and the last loop of this function, hand it both records.
            if (from != nullptr && to != nullptr) *to = *from;
            break;
        }
        case 12: {
            BloomSet* words = pick();
            BloomSet* counter = pick();
            (void)Bloom_Result(words, counter);
            break;
        }
        case 13: {
            // A record the caller scribbled on.
            BloomSet* set = pick();
            if (set == nullptr) break;
            // The other fields keep their values, so a record in use stays half believable. It
            // remains in the array for later steps and for the final Bloom_Free.
            set->Reserved1 = in.ConsumeIntegral<std::int32_t>();
            set->Reserved2 = in.ConsumeIntegral<std::int32_t>();
            set->Reserved3 = in.ConsumeIntegral<std::int32_t>();
            break;
        }
        // The old handle is closed first, since its number is lost once the slot is overwritten.
        // Both slots may open the same path, and a negative result simply leaves the slot counted
        // as closed.
        case 14: {
            const std::size_t h = in.ConsumeIntegralInRange<std::size_t>(0, 1);
            const std::int32_t mode = in.ConsumeIntegralInRange(-2, 1);
            if (handles[h] >= 0) (void)Bloom_Close(handles[h]);
            handles[h] = Bloom_Open(paths[in.ConsumeIntegralInRange(0, 1)].c_str(), mode);
            break;
        }
        // The handle is passed on unchecked, so loading and saving are also tried with -1, before
        // any file has been opened.
        case 15: {
            BloomSet* set = pick();
            const std::int32_t handle = handles[in.ConsumeIntegralInRange<std::size_t>(0, 1)];
            const int kind = in.ConsumeIntegralInRange(0, 2);
            if (kind == 0) (void)Bloom_Load(set, handle);
            if (kind == 1) (void)Bloom_Load_Old(set, handle);
            if (kind == 2) (void)Bloom_Save(set, handle);
            break;
        }
        // Unlike case 14 this closes without a check, so -1 and a second close are tried too, then
        // an arbitrary number. Resetting the slot keeps the final loop from closing the handle
        // again.
        case 16: {
            const std::size_t h = in.ConsumeIntegralInRange<std::size_t>(0, 1);
            (void)Bloom_Close(handles[h]);
            (void)Bloom_Close(in.ConsumeIntegral<std::int32_t>());
            handles[h] = -1;
            break;
        }
        // Neither handle is closed first, so the file may be cut short and replaced while the
        // library has it open.
        case 17:
            // A damaged or foreign file where a bitset file is expected.
            kora::fuzz::WriteFile(paths[in.ConsumeIntegralInRange(0, 1)],
                                  in.ConsumeRandomLengthString(256));
            break;
        }
    }
    // The process runs many inputs, so handles left open here would pile up from one to the next.
    for (std::int32_t handle : handles)
        if (handle >= 0) (void)Bloom_Close(handle);
    // All four records are freed, including those that were never initialised, were freed before,
    // share storage or had fields overwritten.
    for (BloomSet& set : sets)
        Bloom_Free(&set);
    return 0;
}
