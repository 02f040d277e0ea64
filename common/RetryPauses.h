#pragma once
// Message pumping under the busy flag and the pauses of retry loops. Every
// pause sleeps through the program's clock (vb::CurrentClock), so a test's
// manual clock ends it at once.

#include <cstdint>
#include <functional>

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

// The one "try again every 100 ms" loop of the program: runs attempt until it
// answers true, with a ShortPause between tries, for up to milliseconds from
// the first failure. False when every try failed. Errors of attempt pass.
bool RetryFor(std::uint32_t milliseconds, const std::function<bool()>& attempt);

} // namespace kora
