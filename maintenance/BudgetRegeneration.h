#pragma once
// `DbMakeBudget`: every budget line's residual set back to its budget, then
// every acquisition saved again so that each charges its line anew. Resumes
// from its checkpoint section "MAKEBUDGET" without resetting the residuals
// a second time.

#include <string>

#include "maintenance/JobArgs.h"
#include "maintenance/JobRun.h"

namespace kora {

JobResult DbMakeBudget(const std::string& dbPath, JobArgs args = {});

} // namespace kora
