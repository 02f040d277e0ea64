#pragma once
// The seam through which the count limits ask for the operator access code:
// the main program installs its own check; with none installed no code is
// accepted.

#include "common/Hook.h"

#include <string>

namespace kora {

Hook<bool(const std::string& typed)>& OperatorCodeHook();

} // namespace kora

namespace kora {

// Supplies the movement operations with the engine's checks: the request
// data, the availability, the count limits and the next reservation's notice.
void InstallRequestChecks();

} // namespace kora
