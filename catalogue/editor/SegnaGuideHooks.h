#pragma once
// Hands the circulation engine the guide's own binding routines. Header only,
// so the guide library does not link the engine: the program calls it once
// at start, where both are linked.

#include "catalogue/editor/SegnaGuide.h"
#include "circulation/engine/ItemChecks.h"
#include "circulation/engine/ShelfGuide.h"

namespace kora {

inline void InstallSegnaGuideHooks() {
    BindSegnaHook().Install([](DbObj& db, const std::string& handle, MaskCollection& mask) {
        BindSegna(db, handle, mask);
    });
    ReleaseSegnaHook().Install([] { ReleaseSegna(); });
    SegnaBoundToHook().Install([](const MaskCollection& mask) { return IsSegnaBoundTo(mask); });
    VerifySegnaHook().Install([](std::string& segna) { return Verify(segna); });
    NormalizeSegnaHook().Install([](const std::string& segna) {
        std::string typed = segna;
        return NormalizeSegna(typed);
    });
}

} // namespace kora
