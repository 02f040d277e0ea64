#pragma once
// Shared results: a text and a variant that a called window leaves for its
// caller, beside the shared numeric result of common/StringUtilities.h
// (SetDialogResult, DialogResult, TakeDialogResult). The message box uses the
// text as its message buffer and the numeric result as its flag word in and
// button code out; a record or list window answering GETFIELD or GETORIGINE
// leaves its answer here.

#include "platform/vb/Variant.h"

#include <string>

namespace kora {

std::string& ResultText();
vb::Variant& ResultVariant();

} // namespace kora
