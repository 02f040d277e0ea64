#pragma once
// A counter row or budget line reserved while an edit that drew a number or
// touched a budget is pending.

#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>

namespace kora {

struct PendingLock {
    std::string WorkSet;
    // UNK of the AUTOINCR row or budget line; 0 once used or released.
    std::int32_t Unk = 0;
    // Counters: the mask field that received the number.
    std::string Fieldname;
    // Counters: the field's value before the number was drawn. Budget lines:
    // the acquisition's PREZZO.
    vb::Variant Value;
    // Budget lines: True gives the amount back, False takes it.
    bool FlagDelete = false;
    // Budget lines: the acquisition's TIPPRE ("L" for lire).
    std::string PriceType;
};

} // namespace kora
