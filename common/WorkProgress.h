#pragma once
// The optional outside progress window "RevaZor.Work". Without a registered
// object the program runs on: WorkShow ignores every failure and the other
// routines do nothing while no object exists.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/vb/Variant.h"

namespace kora {

inline constexpr const char* WorkProgId = "RevaZor.Work";

// `WorkShow` (Caption): creates the object when needed, sets the caption
// when one is given, shows it.
void WorkShow(const std::optional<std::string>& caption = std::nullopt);
// `WorkStatus` (Status): a record counter or a text.
void WorkStatus(const vb::Variant& status);
// `WorkCaption` (Caption).
void WorkCaption(const std::string& caption);
// `WorkStopped`: non-zero once the operator asked to stop; 0 without an object.
std::int16_t WorkStopped();
// `WorkClose`: closes the window and releases the object.
void WorkClose();
// True while the process holds a progress object.
bool WorkActive();
// The progress object itself (nullptr without one), for callers and tests
// that need members beyond the five above.
std::shared_ptr<vb::Object> WorkObject();

} // namespace kora
