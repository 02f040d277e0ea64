#include "circulation/engine/DeskWindow.h"
#include "circulation/engine/ShelfGuide.h"

namespace kora {

Hook<void(DbObj& db, const std::string& handle, MaskCollection& mask)>& BindSegnaHook() {
    static Hook<void(DbObj&, const std::string&, MaskCollection&)> hook;
    return hook;
}

Hook<void()>& ReleaseSegnaHook() {
    static Hook<void()> hook;
    return hook;
}

Hook<bool(const MaskCollection& mask)>& SegnaBoundToHook() {
    static Hook<bool(const MaskCollection&)> hook;
    return hook;
}

Hook<std::shared_ptr<DeskWindow>()>& DeskWindowHook() {
    static Hook<std::shared_ptr<DeskWindow>()> hook;
    return hook;
}

} // namespace kora
