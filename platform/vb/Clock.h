#pragma once
// One replaceable clock for the date functions (Now, Date, Time) and the
// tick count, so that due dates, timers and unique ticks are testable.

#include <cstdint>

namespace vb {

class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time as an OLE date: days since 30/12/1899, time as the fraction.
    virtual double Now() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
    virtual std::uint32_t Ticks() const = 0;
};

// The clock in force; the system clock unless a test has set another.
Clock& CurrentClock();
// Installs a clock (nullptr puts the system clock back). Not owned.
void SetClock(Clock* clock);

// A clock that moves only when told to; advancing the time advances the ticks.
class ManualClock : public Clock {
public:
    explicit ManualClock(double now = 46377.5, std::uint32_t ticks = 1000) : m_now(now), m_ticks(ticks) {}
    double Now() const override { return m_now; }
    std::uint32_t Ticks() const override { return m_ticks; }
    void SetNow(double now) { m_now = now; }
    void SetTicks(std::uint32_t ticks) { m_ticks = ticks; }
    void AdvanceMs(std::uint32_t ms) {
        m_ticks += ms;
        m_now += ms / 86400000.0;
    }

private:
    double m_now;
    std::uint32_t m_ticks;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Wrap-safe tick comparison: milliseconds elapsed from `since` to `now`.
inline std::uint32_t TicksElapsed(std::uint32_t since, std::uint32_t now) { return now - since; }

} // namespace vb
