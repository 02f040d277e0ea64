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

// Puts the engine's own checks (request data, availability, count limits,
// the next reservation's notice) back in place of any replacement.
void InstallRequestChecks();

} // namespace kora
