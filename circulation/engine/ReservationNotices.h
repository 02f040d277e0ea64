#pragma once
// Reservation notices. The notices ask the operator through the reservation
// prompt (LoanPrompts.h): 113 notified, 116 print the slip, 120 cancel, 27
// not notified; without the windows the reservation is marked to be notified.

#include "circulation/engine/LoanPrompts.h"

#include <string>

namespace kora {

// The query of the reservations whose notice has lapsed, with the notice
// level and the days the history check uses.
std::string LapsedReservationsSql();

} // namespace kora
