#pragma once
// The routines of the bitmap-index library, bound by name at the first call
// (libbitidx32.so beside the program). A missing library raises 48, a
// missing routine 453, at the call that needs it.

#include <cstdint>
#include <string>

#include "platform/bitidx32/bitidx32.h"

namespace kora::bitidx {

std::int16_t Init(BloomSet& set, std::int32_t capacity);
void Free(BloomSet& set);
std::int32_t Count(BloomSet& set);
std::int32_t Next(BloomSet& set, std::int32_t after);
std::int16_t Set(BloomSet& set, std::int32_t number, std::int16_t value);
bool Test(BloomSet& set, std::int32_t number);
std::int32_t Prev(BloomSet& set, std::int32_t before);
void And(BloomSet& a, BloomSet& b);
void Or(BloomSet& a, BloomSet& b);
std::int16_t IndexRead(BloomSet& set, const std::int32_t* numbers, std::int32_t count);
std::int16_t Merge(BloomSet& wordSet, BloomSet& counter);
std::int32_t Result(BloomSet& wordSet, BloomSet& counter);
std::int32_t Open(const std::string& path, std::int32_t mode);
std::int16_t Load(BloomSet& set, std::int32_t handle);
std::int16_t LoadOld(BloomSet& set, std::int32_t handle);
std::int16_t Save(BloomSet& set, std::int32_t handle);
std::int16_t Close(std::int32_t handle);

// A set released when it goes out of scope.
class HeldSet {
public:
    HeldSet() = default;
    ~HeldSet() { Release(); }
    HeldSet(const HeldSet&) = delete;
    HeldSet& operator=(const HeldSet&) = delete;
    BloomSet& operator*() { return m_set; }
    void Release();

private:
    BloomSet m_set{};
    bool m_used = false;
    friend BloomSet& Use(HeldSet& held);
};
BloomSet& Use(HeldSet& held);

} // namespace kora::bitidx
