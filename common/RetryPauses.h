#pragma once
// Message pumping under the busy flag and the pauses of retry loops. Every
// pause sleeps through the program's clock (vb::CurrentClock), so a test's
// manual clock ends it at once.

#include <cstdint>

namespace kora {

void SafeDoEvents();
// About 100 ms on the program's clock, messages pumped once at the start.
void ShortPause();

// The clock of a retry loop: started at the first failure, expired once the
// program's tick count (wrap-safe) has advanced by the given milliseconds.
class RetryDeadline {
public:
    RetryDeadline();
    bool Expired(std::uint32_t milliseconds) const;

private:
    std::uint32_t m_startTick;
};

} // namespace kora
