#include "circulation/engine/DeskWindow.h"
#include "circulation/engine/ShelfGuide.h"

namespace kora {

ShelfGuideHooks& CurrentShelfGuideHooks() {
    static ShelfGuideHooks hooks;
    return hooks;
}

void SetShelfGuideHooks(ShelfGuideHooks hooks) {
    CurrentShelfGuideHooks() = std::move(hooks);
}

DeskWindowFactory& CurrentDeskWindowFactory() {
    static DeskWindowFactory factory;
    return factory;
}

void SetDeskWindowFactory(DeskWindowFactory factory) {
    CurrentDeskWindowFactory() = std::move(factory);
}

} // namespace kora
