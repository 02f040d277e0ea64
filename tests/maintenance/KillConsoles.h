#pragma once
// Consoles and runs that cut a job short: a console that stops the job at
// the n-th record step, answering Yes to the suspend question, and kills
// the process with SIGKILL as soon as any checkpoint is written; and kill
// plans that run a job in child processes killed at a record step, at a
// checkpoint or at a moment drawn at random while the job works, each run
// followed by the next until a last one goes to its end.

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/Dialogs.h"
#include "maintenance/JobFrame.h"

namespace kora::test {

class KillAtCheckpoint : public JobConsole {
public:
    int stopAtCall = 0;
    int calls = 0;
    void OnStep(std::int64_t) override {
        if (++calls == stopAtCall) {
            JobRunning = false;
            SetNextAnswer(mb::IdYes); // suspend
        }
    }
    void OnCheckpoint(const std::string&) override { ::raise(SIGKILL); }
};

// One run of a kill plan.
struct KillRun {
    enum Kind {
        Stop,       // the operator suspends at record step `at`; the run ends by itself
        Step,       // killed at record step `at`, before its stop check
        Checkpoint, // suspended at step `at` and killed once the checkpoint is written
        Moment,     // killed at a moment drawn at random within a run's time
    } kind;
    int at = 0;
};

namespace detail {

// A console that stops or kills at a step, or does nothing.
class PlanConsole : public JobConsole {
public:
    explicit PlanConsole(KillRun run) : m_run(run) {}
    void OnStep(std::int64_t) override {
        if (++m_calls != m_run.at) return;
        if (m_run.kind == KillRun::Step) ::raise(SIGKILL);
        if (m_run.kind == KillRun::Stop || m_run.kind == KillRun::Checkpoint) {
            JobRunning = false;
            SetNextAnswer(mb::IdYes);
        }
    }
    void OnCheckpoint(const std::string&) override {
        if (m_run.kind == KillRun::Checkpoint) ::raise(SIGKILL);
    }

private:
    KillRun m_run;
    int m_calls = 0;
};

inline void SleepFor(std::chrono::microseconds delay) {
    timespec ts{static_cast<time_t>(delay.count() / 1000000),
                static_cast<long>((delay.count() % 1000000) * 1000)};
    while (::nanosleep(&ts, &ts) != 0) {
    }
}

// The job in a child under console; the child is killed after `delay` when
// one is given. True when the child died of SIGKILL.
inline bool RunChild(const std::function<void()>& job, JobConsole& console,
                     std::chrono::microseconds delay = std::chrono::microseconds(-1)) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        JobConsoleHook().Install(ServiceOf<JobConsole>(console));
        try {
            job();
        } catch (...) {
        }
        ::_exit(3);
    }
    if (delay.count() >= 0) {
        SleepFor(delay);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace detail

// The time a whole run of the job takes in a child, fork and exit included.
inline std::chrono::microseconds RunTime(const std::function<void()>& job) {
    JobConsole quiet;
    const auto from = std::chrono::steady_clock::now();
    detail::RunChild(job, quiet);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 from);
}

// Runs the plan's runs one after the other, each in a child; between them
// `between` is called (a killed station's lock file removed, the INI read
// again). `span` is the time of a whole run: the moments of Moment runs are
// drawn from it with the seed given. A run that neither was killed nor
// stopped by the operator went to its end: the plan ends with it. Answers
// how many runs were killed.
inline int RunKillPlan(const std::vector<KillRun>& plan, const std::function<void()>& job,
                       std::chrono::microseconds span, unsigned seed,
                       const std::function<void()>& between = {}) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(span.count() / 20, span.count());
    int killed = 0;
    for (const KillRun& run : plan) {
        detail::PlanConsole console(run);
        const std::chrono::microseconds delay = run.kind == KillRun::Moment
                                                    ? std::chrono::microseconds(moment(random))
                                                    : std::chrono::microseconds(-1);
        const bool cut = detail::RunChild(job, console, delay);
        if (cut) ++killed;
        if (between) between();
        if (!cut && run.kind != KillRun::Stop) break;
    }
    return killed;
}

} // namespace kora::test
