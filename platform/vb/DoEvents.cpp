#include "platform/vb/DoEvents.h"

#include <utility>

namespace vb {

namespace {
DoEventsHook& Hook() {
    static DoEventsHook hook;
    return hook;
}
} // namespace

void SetDoEventsHook(DoEventsHook hook) {
    Hook() = std::move(hook);
}

int DoEvents() {
    // A copy, so a hook that replaces itself while running stays alive.
    DoEventsHook hook = Hook();
    if (hook) hook();
    return 0;
}

} // namespace vb
