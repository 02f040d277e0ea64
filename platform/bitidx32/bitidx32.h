#pragma once
// Public interface of libbitidx32.so: sets of 1-based archive record numbers
// held as bitmaps, counters over word sets, and bitset files.
//
// A set is a caller-owned record of four 32-bit members. The first is the
// capacity n (numbers 1 to n); the other three belong to the library. A
// record of zeros is a set without storage: it reads as empty.

#include <stdint.h>

#if defined(BITIDX32_BUILDING)
#define BITIDX32_API __attribute__((visibility("default")))
#else
#define BITIDX32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BloomSet {
    int32_t Capacity;
    int32_t Reserved1;
    int32_t Reserved2;
    int32_t Reserved3;
} BloomSet;

// Status 0 is success; any other value is a failure.
BITIDX32_API int16_t Bloom_Init(BloomSet* set, int32_t capacity);
BITIDX32_API void Bloom_Free(BloomSet* set);
BITIDX32_API int32_t Bloom_Count(BloomSet* set);
BITIDX32_API int32_t Bloom_Next(BloomSet* set, int32_t after);
BITIDX32_API int32_t Bloom_Prev(BloomSet* set, int32_t before);
BITIDX32_API int16_t Bloom_Set(BloomSet* set, int32_t number, int16_t value);
BITIDX32_API int16_t Bloom_Test(BloomSet* set, int32_t number);
BITIDX32_API void Bloom_And(BloomSet* a, BloomSet* b);
BITIDX32_API void Bloom_Or(BloomSet* a, BloomSet* b);
BITIDX32_API int16_t Index_Read(BloomSet* set, const int32_t* numbers, int32_t count);
BITIDX32_API int16_t Bloom_Merge(BloomSet* wordSet, BloomSet* counter);
BITIDX32_API int32_t Bloom_Result(BloomSet* wordSet, BloomSet* counter);
// Mode 0 opens an existing file for reading, -1 creates one for writing.
// The path is a Windows-1252 text. -1 is the failed handle.
BITIDX32_API int32_t Bloom_Open(const char* path, int32_t mode);
BITIDX32_API int16_t Bloom_Load(BloomSet* set, int32_t handle);
BITIDX32_API int16_t Bloom_Load_Old(BloomSet* set, int32_t handle);
BITIDX32_API int16_t Bloom_Save(BloomSet* set, int32_t handle);
BITIDX32_API int16_t Bloom_Close(int32_t handle);

#ifdef __cplusplus
}
#endif
