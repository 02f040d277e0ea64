#pragma once
// The checks a movement operation runs on the context before it writes
// (request data, availability, request limits, the next reservation's
// notice), reached by name. The engine's own checks run unless a hook
// replaces them; resetting the hook puts them back.

#include "common/Hook.h"

#include <cstdint>
#include <string>

namespace kora {

class User;

// name: "TestDatiRic", "TestDispo", "TestMaxNumRic" or "SetPrenoD".
Hook<std::string(User& user, const std::string& name, std::int32_t unk, std::int16_t permissive)>&
MovementCheckHook();

// "S" once the last movement operation computed a fine, else "N".
std::string& FineDueMark();

} // namespace kora
