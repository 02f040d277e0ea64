#pragma once
// What the engine needs of the shelf-mark range guide: binding it to the
// engine's own range set just before a guide operation of the engine, and
// releasing a binding that is still the engine's. The guide module installs
// the hooks; without them binding does nothing.

#include "data/access/DbObj.h"

#include <functional>
#include <string>

namespace kora {

struct ShelfGuideHooks {
    // BindSegna (database object, set handle or table, mask collection).
    std::function<void(DbObj&, const std::string&, MaskCollection&)> bind;
    // ReleaseSegna.
    std::function<void()> release;
    // Whether the current binding is to this mask collection.
    std::function<bool(const MaskCollection&)> isBoundTo;
};
void SetShelfGuideHooks(ShelfGuideHooks hooks);
ShelfGuideHooks& CurrentShelfGuideHooks();

} // namespace kora
