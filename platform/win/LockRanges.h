#pragma once
// Byte ranges for the advisory locks that stand in for Windows share modes
// and for the INI writers' lock: far beyond the end of any real file, so
// they never meet the data or the program's own record locks.

#include <sys/types.h>

namespace win::locks {

inline constexpr off_t kBase = off_t(1) << 62;
// One byte each; every open holds a read lock on the bytes of its access
// and of what it denies to others.
inline constexpr off_t kAccessRead = kBase + 0;
inline constexpr off_t kAccessWrite = kBase + 1;
inline constexpr off_t kDenyRead = kBase + 2;
inline constexpr off_t kDenyWrite = kBase + 3;
// Held for writing around an INI read-modify-write.
inline constexpr off_t kIniWriter = kBase + 16;

} // namespace win::locks
