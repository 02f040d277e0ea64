#pragma once
// DoEvents lets the window system process pending events during long work.
// The windows layer installs the hook; without one DoEvents does nothing.

#include <functional>

namespace vb {

using DoEventsHook = std::function<void()>;

// Installs the hook (an empty function removes it).
void SetDoEventsHook(DoEventsHook hook);
// Runs the hook when one is installed; returns 0 as the runtime does outside forms.
int DoEvents();

} // namespace vb
