#pragma once
// What the engine needs of the shelf-mark range guide: binding it to the
// engine's own range set just before a guide operation of the engine, and
// releasing a binding that is still the engine's. The guide module installs
// the hooks; until then binding does nothing.

#include "common/Hook.h"
#include "data/access/DbObj.h"

#include <string>

namespace kora {

// BindSegna (database object, set handle, mask collection).
Hook<void(DbObj& db, const std::string& handle, MaskCollection& mask)>& BindSegnaHook();
// ReleaseSegna.
Hook<void()>& ReleaseSegnaHook();
// Whether the guide is bound to this mask collection now.
Hook<bool(const MaskCollection& mask)>& SegnaBoundToHook();
// Verify of the bound guide: 0 no verdict, 1 valid, 2 incomplete, 3 wrong,
// 4 moved (segna then holds the new shelf mark). On 1, 2 and 4 the bound
// set's mask holds the range row. Without a guide there is no verdict.
Hook<int(std::string& segna)>& VerifySegnaHook();

} // namespace kora
