#pragma once
// The reservation prompt through which the notices ask the operator: it
// shows the information lines and answers the key chosen (113 notified,
// 116 print the slip, 120 cancel, 27 not notified). The prompt windows
// install it; without one the reservation is marked to be notified.

#include "common/Hook.h"

#include <string>

namespace kora {

Hook<int()>& ReservationPromptHook();

// The query of the reservations whose notice has lapsed, with the notice
// level and the days the history check uses.
std::string LapsedReservationsSql();

} // namespace kora
