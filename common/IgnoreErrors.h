#pragma once
// Clean-up steps whose failure must not matter: closing, deleting, rolling
// back after an error. The step's own error is dropped and the runtime's Err
// record is put back as it was, so the error being reported stays intact.
//
//     IgnoreErrors([&] { ws->Rollback(); });

#include "platform/vb/Err.h"

#include <utility>

namespace kora {

// True when the step ran to its end.
template <class Step> bool IgnoreErrors(Step&& step) noexcept {
    vb::ErrObject saved = vb::Err();
    try {
        std::forward<Step>(step)();
        return true;
    } catch (...) {
        vb::Err() = std::move(saved);
        return false;
    }
}

} // namespace kora
