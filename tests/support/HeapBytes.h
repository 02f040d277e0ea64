#pragma once
// The bytes the process holds on its heap now, as the allocator in use
// counts them (the sanitizers' own allocator in a sanitized build), for
// tests that something an operation took is given back.

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORA_HEAP_BYTES_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KORA_HEAP_BYTES_SANITIZED 1
#endif

#ifdef KORA_HEAP_BYTES_SANITIZED
// The sanitizer runtime's own count; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace kora::test {

inline std::size_t HeapBytes() {
#ifdef KORA_HEAP_BYTES_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace kora::test
