#pragma once
// The results a list window leaves for the window that asked it a verb:
// GETFIELD's value and GETORIGINE's source text.

#include "platform/vb/Variant.h"

#include <string>

namespace kora::lists {

vb::Variant& SharedVariantResult();
std::string& SharedResultText();

} // namespace kora::lists
