/*
 * Keeps one process-wide switch, off at start, which callers read or set through the returned
 * reference.
 */
#include "circulation/engine/WebRequests.h"

namespace kora {

bool& WebRequestMode() {
    static bool on = false;
    return on;
}

} // namespace kora
