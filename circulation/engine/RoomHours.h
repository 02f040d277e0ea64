#pragma once
// Times of day of the room hours, read as "HH.MM" or "HH:MM".

#include <string>

namespace kora {

// True when a is earlier than b, in minutes since midnight (seconds ignored).
bool TimeBefore(const std::string& a, const std::string& b);

} // namespace kora
