#pragma once
// What the runtime tests share.

#include "platform/vb/Error.h"

#include <functional>

namespace vb::test {

// The number of the runtime error the call raises; 0 when it raises none.
inline int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.Number();
    }
    return 0;
}

} // namespace vb::test
