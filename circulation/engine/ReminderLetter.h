#pragma once
// The printer of reminder letters. The printing layer installs the text
// printer role's; without one a letter fails with "Stampante non configurata".

#include "common/Hook.h"

#include <string>

namespace kora {

// Prints one letter (its whole text) of the given level (1 or 2).
Hook<void(const std::string& letter, int level)>& ReminderLetterHook();

} // namespace kora
