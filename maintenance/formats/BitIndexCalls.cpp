/*
 * Forwards calls to the routines of the bitidx32 library, found by name. Each wrapper keeps its
 * routine in a function-local static, so the lookup runs once; a lookup that raises leaves the
 * static uninitialised and is tried again at the next call. HeldSet ties a set to a scope: Use
 * marks it as needing Free, and Release frees only a marked set.
 */
#include "maintenance/formats/BitIndexCalls.h"

#include "common/NativeLibraries.h"

namespace kora::bitidx {

namespace {
// Callers take the type from the routine's own declaration through decltype, which does not
// evaluate the name, so the signature is written in one place and no link-time reference arises.
template <class Function> Function Routine(const char* name) {
    return NativeFunction<Function>("bitidx32", name);
}
} // namespace

std::int16_t Init(BloomSet& set, std::int32_t capacity) {
    static auto f = Routine<decltype(&Bloom_Init)>("Bloom_Init");
    return f(&set, capacity);
}
void Free(BloomSet& set) {
    static auto f = Routine<decltype(&Bloom_Free)>("Bloom_Free");
    f(&set);
}
std::int32_t Count(BloomSet& set) {
    static auto f = Routine<decltype(&Bloom_Count)>("Bloom_Count");
    return f(&set);
}
std::int32_t Next(BloomSet& set, std::int32_t after) {
    static auto f = Routine<decltype(&Bloom_Next)>("Bloom_Next");
    return f(&set, after);
}
std::int16_t Set(BloomSet& set, std::int32_t number, std::int16_t value) {
    static auto f = Routine<decltype(&Bloom_Set)>("Bloom_Set");
    return f(&set, number, value);
}
bool Test(BloomSet& set, std::int32_t number) {
    static auto f = Routine<decltype(&Bloom_Test)>("Bloom_Test");
    return f(&set, number) != 0;
}
std::int32_t Prev(BloomSet& set, std::int32_t before) {
    static auto f = Routine<decltype(&Bloom_Prev)>("Bloom_Prev");
    return f(&set, before);
}
void And(BloomSet& a, BloomSet& b) {
    static auto f = Routine<decltype(&Bloom_And)>("Bloom_And");
    f(&a, &b);
}
void Or(BloomSet& a, BloomSet& b) {
    static auto f = Routine<decltype(&Bloom_Or)>("Bloom_Or");
    f(&a, &b);
}
std::int16_t IndexRead(BloomSet& set, const std::int32_t* numbers, std::int32_t count) {
    static auto f = Routine<decltype(&Index_Read)>("Index_Read");
    return f(&set, numbers, count);
}
std::int16_t Merge(BloomSet& wordSet, BloomSet& counter) {
    static auto f = Routine<decltype(&Bloom_Merge)>("Bloom_Merge");
    return f(&wordSet, &counter);
}
std::int32_t Result(BloomSet& wordSet, BloomSet& counter) {
    static auto f = Routine<decltype(&Bloom_Result)>("Bloom_Result");
    return f(&wordSet, &counter);
}
std::int32_t Open(const std::string& path, std::int32_t mode) {
    static auto f = Routine<decltype(&Bloom_Open)>("Bloom_Open");
    return f(path.c_str(), mode);
}
std::int16_t Load(BloomSet& set, std::int32_t handle) {
    static auto f = Routine<decltype(&Bloom_Load)>("Bloom_Load");
    return f(&set, handle);
}
std::int16_t LoadOld(BloomSet& set, std::int32_t handle) {
    static auto f = Routine<decltype(&Bloom_Load_Old)>("Bloom_Load_Old");
    return f(&set, handle);
}
std::int16_t Save(BloomSet& set, std::int32_t handle) {
    static auto f = Routine<decltype(&Bloom_Save)>("Bloom_Save");
    return f(&set, handle);
}
std::int16_t Close(std::int32_t handle) {
    static auto f = Routine<decltype(&Bloom_Close)>("Bloom_Close");
    return f(handle);
}

// May be called more than once: the first call removes the mark and resets the set, so the
// destructor does not free it again.
void HeldSet::Release() {
    if (m_used) Free(m_set);
    m_used = false;
    m_set = BloomSet{};
}

// Take the set through here when it is to be initialised. One filled by way of operator* alone
// stays unmarked, and Release then resets it without calling Free.
BloomSet& Use(HeldSet& held) {
    held.m_used = true;
    return held.m_set;
}

} // namespace kora::bitidx
