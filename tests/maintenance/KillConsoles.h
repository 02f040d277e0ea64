#pragma once
// A job console that stops the job at the n-th record step, answering Yes
// to the suspend question, and kills the process with SIGKILL as soon as
// any checkpoint is written: the resume tests start from what it leaves.

#include <signal.h>

#include <cstdint>
#include <string>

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

} // namespace kora::test
