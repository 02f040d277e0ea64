#include "circulation/desk/DeskHooks.h"

namespace kora::desk {

Hook<CatalogueHit(const std::string& queryLine, const std::string& source)>& CatalogueSearchHook() {
    static Hook<CatalogueHit(const std::string&, const std::string&)> hook;
    return hook;
}

std::string InventoryQueryLine(const std::string& inventory) {
    if (inventory.empty()) return {};
    for (unsigned char c : inventory)
        if (c < 0x20 || c == 0x7F) return {};
    return "OR\tINVENTARIO\t=\t" + inventory + "\r\n";
}

} // namespace kora::desk
