/*
 * Keeps the process's one prompt hook, whose built-in answer is 27 only for a prompt shown without
 * an owner.
 */
#include "circulation/engine/LoanPrompts.h"

namespace kora {

Hook<int(bool show, bool allowCancel, const vb::Variant& owner)>& ReservationPromptHook() {
    static Hook<int(bool, bool, const vb::Variant&)> hook(
        [](bool show, bool, const vb::Variant& owner) {
            return show && !HasOwner(owner) ? 27 : 0;
        });
    return hook;
}

} // namespace kora
