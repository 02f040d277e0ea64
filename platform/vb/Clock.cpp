/*
 * Supplies the time, the tick count and the pauses behind CurrentClock, from the operating system
 * unless SetClock has installed another clock. Both functions share one atomic pointer, in which
 * null stands for the system clock.
 */
#include "platform/vb/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace vb {
namespace {

class SystemClock : public Clock {
public:
    double Now() const override {
        using namespace std::chrono;
        // Seconds and milliseconds both come from this one reading, so they belong to the same
        // instant.
        auto now = system_clock::now();
        std::time_t secs = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&secs, &local);
        auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
        // Days from 30/12/1899 to the local civil date, then the time of day.
        int y = local.tm_year + 1900, m = local.tm_mon + 1, d = local.tm_mday;
        // Civil date to a day number (Howard Hinnant's algorithm), epoch 1970-01-01.
        y -= m <= 2;
        // The year now starts in March, which puts the leap day last; era is its 400-year cycle.
        const int era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        long days1970 = era * 146097L + static_cast<long>(doe) - 719468L;
        double day = static_cast<double>(days1970 + 25569);
        double frac =
            (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0) / 86400.0;
        return day + frac;
    }
    std::uint32_t Ticks() const override {
        using namespace std::chrono;
        // The steady clock does not jump when the system time is set; the cast wraps the count at
        // 2^32.
        auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        return static_cast<std::uint32_t>(ms);
    }
    void Sleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

SystemClock g_system;
std::atomic<Clock*> g_current{nullptr};

} // namespace

Clock& CurrentClock() {
    Clock* c = g_current.load();
    return c ? *c : g_system;
}

void SetClock(Clock* clock) {
    // The caller keeps ownership, so the clock must stay alive until another one replaces it.
    g_current.store(clock);
}

} // namespace vb
