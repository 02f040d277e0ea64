// Dense bitmaps behind the caller's four-member set record. The record's
// second member names the storage in a table of the library and the fourth
// holds a check of that name, so a record of zeros, a freed record or a
// record the caller never set up reads as a set without storage and never
// reaches memory that is not ours.

#include "platform/bitidx32/bitidx32.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vb/Ansi.h"

namespace {

constexpr std::int32_t CheckSalt = 0x5B1D0A7;
constexpr char FileMagic[4] = {'K', 'B', 'X', '1'};

struct Storage {
    const BloomSet* owner = nullptr; // the record that names it
    bool copied = false;             // another record has named it too
    bool counter = false;
    std::int32_t capacity = 0;
    std::vector<std::uint64_t> bits;   // bit (r - 1) for number r
    std::vector<std::uint32_t> counts; // counters: count of number r at r - 1
};

struct OpenFile {
    std::FILE* file = nullptr;
    bool writing = false;
};

struct Library {
    std::mutex lock;
    std::unordered_map<std::int32_t, std::unique_ptr<Storage>> sets;
    // The storage each record address was last given: a record the caller
    // overwrote (cleared, or copied over) no longer names its storage, and
    // the next set made in that record frees it.
    std::unordered_map<const BloomSet*, std::int32_t> owned;
    std::unordered_map<std::int32_t, OpenFile> files;
    std::int32_t nextSet = 1;
    std::int32_t nextFile = 1;
};

Library& Lib() {
    static Library library;
    return library;
}

std::int32_t Check(std::int32_t id) {
    return id ^ CheckSalt;
}

Storage* Find(BloomSet* set) {
    if (set == nullptr || set->Reserved1 == 0 || set->Reserved3 != Check(set->Reserved1))
        return nullptr;
    auto it = Lib().sets.find(set->Reserved1);
    if (it == Lib().sets.end()) return nullptr;
    if (it->second->owner != set) it->second->copied = true;
    return it->second.get();
}

// Frees a storage whose owning record no longer names it, unless a copy of
// that record has been seen: the copy may still be in use.
void DropOrphan(std::int32_t id) {
    Library& lib = Lib();
    auto it = lib.sets.find(id);
    if (it == lib.sets.end()) return;
    if (!it->second->copied) {
        lib.sets.erase(it);
        return;
    }
    auto owner = lib.owned.find(it->second->owner);
    if (owner != lib.owned.end() && owner->second == id) lib.owned.erase(owner);
    it->second->owner = nullptr;
}

void Drop(std::int32_t id) {
    Library& lib = Lib();
    auto it = lib.sets.find(id);
    if (it == lib.sets.end()) return;
    auto owner = lib.owned.find(it->second->owner);
    if (owner != lib.owned.end() && owner->second == id) lib.owned.erase(owner);
    lib.sets.erase(it);
}

// The record now names the storage id: what the record's address held
// before and no longer names goes.
void Own(BloomSet* set, std::int32_t id) {
    Library& lib = Lib();
    auto before = lib.owned.find(set);
    if (before != lib.owned.end() && before->second != id) {
        const std::int32_t orphan = before->second;
        lib.owned.erase(before);
        DropOrphan(orphan);
    }
    auto it = lib.sets.find(id);
    if (it == lib.sets.end()) return;
    auto previous = lib.owned.find(it->second->owner);
    if (previous != lib.owned.end() && previous->second == id) lib.owned.erase(previous);
    it->second->owner = set;
    lib.owned[set] = id;
}

// A storage whose record the caller has overwritten since: no call can reach
// it again, so it goes when that record is next used.
void DropOrphanOf(BloomSet* set) {
    if (set == nullptr) return;
    auto it = Lib().owned.find(set);
    if (it == Lib().owned.end()) return;
    const std::int32_t id = it->second;
    if (set->Reserved1 != id || set->Reserved3 != Check(id)) {
        Lib().owned.erase(it);
        DropOrphan(id);
    }
}

void Release(BloomSet* set) {
    if (set == nullptr) return;
    if (Find(set) != nullptr) Drop(set->Reserved1);
    set->Reserved1 = set->Reserved2 = set->Reserved3 = 0;
}

std::size_t WordCount(std::int32_t capacity) {
    return (static_cast<std::size_t>(capacity) + 63) / 64;
}

// A new storage of the capacity, registered and named in the record.
Storage* Attach(BloomSet* set, std::int32_t capacity, bool counter) {
    auto storage = std::make_unique<Storage>();
    storage->counter = counter;
    storage->capacity = capacity;
    if (counter)
        storage->counts.assign(static_cast<std::size_t>(capacity), 0);
    else
        storage->bits.assign(WordCount(capacity), 0);
    Release(set);
    Library& lib = Lib();
    std::int32_t id = lib.nextSet;
    while (id == 0 || lib.sets.count(id) != 0)
        ++id;
    lib.nextSet = id + 1;
    Storage* result = storage.get();
    lib.sets.emplace(id, std::move(storage));
    set->Capacity = capacity;
    set->Reserved1 = id;
    set->Reserved2 = 0;
    set->Reserved3 = Check(id);
    Own(set, id);
    return result;
}

bool InRange(const Storage& s, std::int32_t number) {
    return number >= 1 && number <= s.capacity;
}

bool TestBit(const Storage& s, std::int32_t number) {
    std::size_t i = static_cast<std::size_t>(number - 1);
    return (s.bits[i / 64] >> (i % 64)) & 1u;
}

void PutBit(Storage& s, std::int32_t number, bool value) {
    std::size_t i = static_cast<std::size_t>(number - 1);
    std::uint64_t mask = std::uint64_t{1} << (i % 64);
    if (value)
        s.bits[i / 64] |= mask;
    else
        s.bits[i / 64] &= ~mask;
}

// Bits beyond the capacity stay clear, so whole-word operations can count.
void ClearTail(Storage& s) {
    std::size_t used = static_cast<std::size_t>(s.capacity) % 64;
    if (used != 0 && !s.bits.empty()) s.bits.back() &= (std::uint64_t{1} << used) - 1;
}

OpenFile* FindFile(std::int32_t handle) {
    auto it = Lib().files.find(handle);
    return it == Lib().files.end() ? nullptr : &it->second;
}

long Remaining(std::FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0) return -1;
    return end - here;
}

bool ReadI32(std::FILE* file, std::int32_t& value) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    return true;
}

bool WriteI32(std::FILE* file, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    return std::fwrite(b, 1, 4, file) == 4;
}

std::size_t ByteCount(std::int32_t capacity) {
    return (static_cast<std::size_t>(capacity) + 7) / 8;
}

// The bitmap bytes: number r at byte (r - 1) / 8, bit (r - 1) % 8.
bool ReadBitmap(std::FILE* file, Storage& s) {
    std::vector<unsigned char> bytes(ByteCount(s.capacity));
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        s.bits[i / 8] |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i % 8));
    ClearTail(s);
    return true;
}

// Reads a capacity and a bitmap into the set; the file must hold the bitmap
// that the capacity announces, so a damaged capacity never allocates more
// than the file could fill.
std::int16_t LoadBody(BloomSet* set, std::FILE* file, std::int32_t capacity) {
    if (capacity < 0) return 3;
    long left = Remaining(file);
    if (left < 0 || static_cast<std::size_t>(left) < ByteCount(capacity)) return 3;
    DropOrphanOf(set);
    BloomSet fresh{};
    Storage* s = Attach(&fresh, capacity, false);
    if (!ReadBitmap(file, *s)) {
        Release(&fresh);
        return 3;
    }
    Release(set);
    *set = fresh;
    Own(set, fresh.Reserved1);
    return 0;
}

} // namespace

extern "C" {

int16_t Bloom_Init(BloomSet* set, int32_t capacity) {
    if (set == nullptr || capacity < 0) return 1;
    std::lock_guard guard(Lib().lock);
    try {
        DropOrphanOf(set);
        Storage* s = Find(set);
        if (s != nullptr && !s->counter && s->capacity == capacity) {
            std::fill(s->bits.begin(), s->bits.end(), 0);
            set->Capacity = capacity;
            return 0;
        }
        Attach(set, capacity, false);
        return 0;
    } catch (const std::bad_alloc&) {
        Release(set);
        return 2;
    }
}

void Bloom_Free(BloomSet* set) {
    if (set == nullptr) return;
    std::lock_guard guard(Lib().lock);
    DropOrphanOf(set);
    Release(set);
    set->Capacity = 0;
}

int32_t Bloom_Count(BloomSet* set) {
    std::lock_guard guard(Lib().lock);
    Storage* s = Find(set);
    if (s == nullptr) return 0;
    if (s->counter)
        return static_cast<int32_t>(
            std::count_if(s->counts.begin(), s->counts.end(), [](auto c) { return c != 0; }));
    std::int64_t total = 0;
    for (std::uint64_t word : s->bits)
        total += std::popcount(word);
    return static_cast<int32_t>(total);
}

int32_t Bloom_Next(BloomSet* set, int32_t after) {
    std::lock_guard guard(Lib().lock);
    Storage* s = Find(set);
    // An empty set has no word to start from, whatever number it is asked after.
    if (s == nullptr || s->counter || s->bits.empty() || after >= s->capacity) return 0;
    std::size_t i =
        after < 0 ? 0 : static_cast<std::size_t>(after); // bit index of number after + 1
    std::size_t w = i / 64;
    std::uint64_t word = s->bits[w] & (~std::uint64_t{0} << (i % 64));
    while (true) {
        if (word != 0) return static_cast<int32_t>(w * 64 + std::countr_zero(word) + 1);
        if (++w >= s->bits.size()) return 0;
        word = s->bits[w];
    }
}

int32_t Bloom_Prev(BloomSet* set, int32_t before) {
    std::lock_guard guard(Lib().lock);
    Storage* s = Find(set);
    if (s == nullptr || s->counter || before <= 1) return 0;
    std::int64_t last =
        std::min<std::int64_t>(before - 1, s->capacity); // highest number to look at
    if (last < 1 || s->bits.empty()) return 0;
    std::size_t i = static_cast<std::size_t>(last - 1);
    std::size_t w = i / 64;
    unsigned keep = static_cast<unsigned>(i % 64) + 1;
    std::uint64_t word = keep == 64 ? s->bits[w] : s->bits[w] & ((std::uint64_t{1} << keep) - 1);
    while (true) {
        if (word != 0) return static_cast<int32_t>(w * 64 + 63 - std::countl_zero(word) + 1);
        if (w == 0) return 0;
        word = s->bits[--w];
    }
}

int16_t Bloom_Set(BloomSet* set, int32_t number, int16_t value) {
    std::lock_guard guard(Lib().lock);
    Storage* s = Find(set);
    if (s == nullptr || s->counter || !InRange(*s, number)) return 1;
    PutBit(*s, number, value != 0);
    return 0;
}

int16_t Bloom_Test(BloomSet* set, int32_t number) {
    std::lock_guard guard(Lib().lock);
    Storage* s = Find(set);
    if (s == nullptr || s->counter || !InRange(*s, number)) return 0;
    return TestBit(*s, number) ? 1 : 0;
}

void Bloom_And(BloomSet* a, BloomSet* b) {
    std::lock_guard guard(Lib().lock);
    Storage* sa = Find(a);
    if (sa == nullptr || sa->counter) return;
    Storage* sb = Find(b);
    for (std::size_t w = 0; w < sa->bits.size(); ++w)
        sa->bits[w] &= (sb != nullptr && !sb->counter && w < sb->bits.size()) ? sb->bits[w] : 0;
}

void Bloom_Or(BloomSet* a, BloomSet* b) {
    std::lock_guard guard(Lib().lock);
    Storage* sa = Find(a);
    Storage* sb = Find(b);
    if (sa == nullptr || sa->counter || sb == nullptr || sb->counter) return;
    std::size_t n = std::min(sa->bits.size(), sb->bits.size());
    for (std::size_t w = 0; w < n; ++w)
        sa->bits[w] |= sb->bits[w];
    ClearTail(*sa);
}

int16_t Index_Read(BloomSet* set, const int32_t* numbers, int32_t count) {
    if (count < 0 || (count > 0 && numbers == nullptr)) return 1;
    std::lock_guard guard(Lib().lock);
    Storage* s = Find(set);
    if (s == nullptr || s->counter) return 1;
    int16_t status = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (InRange(*s, numbers[i]))
            PutBit(*s, numbers[i], true);
        else
            status = 4; // a posting beyond the archive: the others still count
    }
    return status;
}

int16_t Bloom_Merge(BloomSet* wordSet, BloomSet* counter) {
    std::lock_guard guard(Lib().lock);
    Storage* w = Find(wordSet);
    if (w == nullptr || w->counter || counter == nullptr) return 1;
    try {
        Storage* c = Find(counter);
        if (c == nullptr) c = Attach(counter, w->capacity, true);
        if (!c->counter) return 1;
        std::int32_t n = std::min(w->capacity, c->capacity);
        for (std::int32_t r = 1; r <= n; ++r)
            if (TestBit(*w, r) && c->counts[static_cast<std::size_t>(r - 1)] != UINT32_MAX)
                ++c->counts[static_cast<std::size_t>(r - 1)];
        return 0;
    } catch (const std::bad_alloc&) {
        return 2;
    }
}

int32_t Bloom_Result(BloomSet* wordSet, BloomSet* counter) {
    std::lock_guard guard(Lib().lock);
    Storage* c = Find(counter);
    if (c == nullptr || !c->counter || wordSet == nullptr) return -1;
    try {
        Storage* w = Find(wordSet);
        // One record as both arguments: making the word set would free the
        // counter that is being read.
        if (w == c) return -1;
        if (w == nullptr || w->counter || w->capacity != c->capacity)
            w = Attach(wordSet, c->capacity, false);
        else
            std::fill(w->bits.begin(), w->bits.end(), 0);
        std::uint32_t best = 0;
        for (std::uint32_t count : c->counts)
            best = std::max(best, count);
        if (best == 0) return 0;
        for (std::int32_t r = 1; r <= c->capacity; ++r)
            if (c->counts[static_cast<std::size_t>(r - 1)] == best) PutBit(*w, r, true);
        return static_cast<int32_t>(std::min<std::uint32_t>(best, INT32_MAX));
    } catch (const std::bad_alloc&) {
        return -2;
    }
}

int32_t Bloom_Open(const char* path, int32_t mode) {
    if (path == nullptr || (mode != 0 && mode != -1)) return -1;
    std::string name = vb::AnsiToUtf8(path);
    std::FILE* file = std::fopen(name.c_str(), mode == 0 ? "rb" : "wb");
    if (file == nullptr) return -1;
    std::lock_guard guard(Lib().lock);
    Library& lib = Lib();
    std::int32_t handle = lib.nextFile;
    while (handle <= 0 || lib.files.count(handle) != 0)
        handle = handle <= 0 ? 1 : handle + 1;
    lib.nextFile = handle + 1;
    lib.files.emplace(handle, OpenFile{file, mode == -1});
    return handle;
}

int16_t Bloom_Load(BloomSet* set, int32_t handle) {
    if (set == nullptr) return 1;
    std::lock_guard guard(Lib().lock);
    OpenFile* f = FindFile(handle);
    if (f == nullptr || f->writing) return 1;
    char magic[4];
    std::int32_t capacity = 0;
    if (std::fread(magic, 1, 4, f->file) != 4 || std::memcmp(magic, FileMagic, 4) != 0 ||
        !ReadI32(f->file, capacity))
        return 3;
    try {
        return LoadBody(set, f->file, capacity);
    } catch (const std::bad_alloc&) {
        return 2;
    }
}

int16_t Bloom_Load_Old(BloomSet* set, int32_t handle) {
    if (set == nullptr) return 1;
    std::lock_guard guard(Lib().lock);
    OpenFile* f = FindFile(handle);
    if (f == nullptr || f->writing) return 1;
    std::int32_t capacity = 0;
    if (!ReadI32(f->file, capacity)) return 3;
    try {
        return LoadBody(set, f->file, capacity);
    } catch (const std::bad_alloc&) {
        return 2;
    }
}

int16_t Bloom_Save(BloomSet* set, int32_t handle) {
    std::lock_guard guard(Lib().lock);
    OpenFile* f = FindFile(handle);
    Storage* s = Find(set);
    if (f == nullptr || !f->writing || s == nullptr || s->counter) return 1;
    std::vector<unsigned char> bytes(ByteCount(s->capacity));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(s->bits[i / 8] >> (8 * (i % 8)));
    if (std::fwrite(FileMagic, 1, 4, f->file) != 4 || !WriteI32(f->file, s->capacity)) return 3;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f->file) != bytes.size())
        return 3;
    return std::fflush(f->file) == 0 ? 0 : 3;
}

int16_t Bloom_Close(int32_t handle) {
    std::lock_guard guard(Lib().lock);
    OpenFile* f = FindFile(handle);
    if (f == nullptr) return 1;
    int result = std::fclose(f->file);
    Lib().files.erase(handle);
    return result == 0 ? 0 : 3;
}

} // extern "C"
