#pragma once
// The request slip of a registered request. The printing layer installs the
// printer; without one no slip is printed and the answer says so.

#include "common/Hook.h"

#include <string>

namespace kora {

class User;

// Prints the slip of the context's request with the given volume text;
// answers 0 when the slip went out.
Hook<int(User& user, const std::string& volumeText)>& RequestSlipHook();

} // namespace kora
