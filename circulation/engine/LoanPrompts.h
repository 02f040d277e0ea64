#pragma once
// The prompt through which the engine asks the operator about one
// reservation notice, above the information lines the caller has filled
// (the reminders have theirs in ReminderLetter.h). The windows install it.
// Show true opens the prompt: modal without an owner (the answer is the key
// chosen), without waiting with one (the answer is 0; the owner is told when
// a key is chosen). Show false closes it and answers the key chosen, 0 for
// none. Without windows a modal prompt answers 27, as an operator who does
// nothing now.

#include "common/Hook.h"
#include "platform/vb/Variant.h"

namespace kora {

Hook<int(bool show, bool allowCancel, const vb::Variant& owner)>& ReservationPromptHook();

// True when the variant names an owner window (an object).
inline bool HasOwner(const vb::Variant& owner) {
    return owner.IsObject() && owner.ToObject() != nullptr;
}

} // namespace kora
