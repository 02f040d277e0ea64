#include "common/RetryPauses.h"

#include "common/ErrorLocks.h"
#include "platform/vb/Clock.h"
#include "platform/vb/DoEvents.h"

namespace kora {

void SafeDoEvents() {
    EventLockGuard busy;
    vb::DoEvents();
}

void ShortPause() {
    const std::uint32_t start = vb::CurrentClock().Ticks();
    SafeDoEvents();
    while (vb::TicksElapsed(start, vb::CurrentClock().Ticks()) < 100)
        vb::Sleep(5);
}

RetryDeadline::RetryDeadline() : m_startTick(vb::CurrentClock().Ticks()) {}

bool RetryDeadline::Expired(std::uint32_t milliseconds) const {
    return vb::TicksElapsed(m_startTick, vb::CurrentClock().Ticks()) >= milliseconds;
}

bool RetryFor(std::uint32_t milliseconds, const std::function<bool()>& attempt) {
    if (attempt()) return true;
    const RetryDeadline deadline;
    for (;;) {
        ShortPause();
        if (attempt()) return true;
        if (deadline.Expired(milliseconds)) return false;
    }
}

} // namespace kora
