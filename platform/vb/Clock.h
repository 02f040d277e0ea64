#pragma once
// One replaceable clock for the date functions (Now, Date, Time), the tick
// count and the pauses of retries and waits, so that due dates, timers,
// unique ticks and retry loops are testable without waiting real time.

#include <cstdint>

namespace vb {

class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time as an OLE date: days since 30/12/1899, time as the fraction.
    virtual double Now() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
    virtual std::uint32_t Ticks() const = 0;
    // Waits the given milliseconds (every retry and timed wait sleeps here).
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// The clock in force; the system clock unless a test has set another.
Clock& CurrentClock();
// Installs a clock (nullptr puts the system clock back). Not owned.
void SetClock(Clock* clock);
// Sleeps through the clock in force.
inline void Sleep(std::uint32_t milliseconds) {
    CurrentClock().Sleep(milliseconds);
}

// A clock that moves only when told to; advancing the time advances the
// ticks, and sleeping advances both at once instead of waiting.
class ManualClock : public Clock {
public:
    explicit ManualClock(double now = 46377.5, std::uint32_t ticks = 1000)
        : m_now(now), m_ticks(ticks) {}
    double Now() const override { return m_now; }
    std::uint32_t Ticks() const override { return m_ticks; }
    void Sleep(std::uint32_t milliseconds) override {
        AdvanceMs(milliseconds);
        m_slept += milliseconds;
    }
    // Milliseconds slept through this clock so far.
    std::uint64_t Slept() const { return m_slept; }
    void SetNow(double now) { m_now = now; }
    void SetTicks(std::uint32_t ticks) { m_ticks = ticks; }
    void AdvanceMs(std::uint32_t ms) {
        m_ticks += ms;
        m_now += ms / 86400000.0;
    }

private:
    double m_now;
    std::uint32_t m_ticks;
    std::uint64_t m_slept = 0;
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
inline std::uint32_t TicksElapsed(std::uint32_t since, std::uint32_t now) {
    return now - since;
}

} // namespace vb
