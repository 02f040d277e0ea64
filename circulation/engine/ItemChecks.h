#pragma once
// What the item checks need of the shelf-mark guide: the normal form of a
// shelf mark, the same text as the one stored in the inventory-control
// table. The guide installs its own; until then the mark is trimmed and
// upper-cased.

#include "common/Hook.h"

#include <string>

namespace kora {

Hook<std::string(const std::string& segna)>& NormalizeSegnaHook();

} // namespace kora
