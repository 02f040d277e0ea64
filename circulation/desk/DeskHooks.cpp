/*
 * Holds the hook to the catalogue search and the small text helpers around it: the query line, the
 * list of databases and the inventory under the other library code. The helpers keep no state and
 * answer with an empty value when there is nothing to search.
 */
#include "circulation/desk/DeskHooks.h"

#include "platform/vb/Strings.h"

namespace kora::desk {

Hook<CatalogueHit(const std::string& database, const std::string& queryLine,
                  const std::string& source)>&
CatalogueSearchHook() {
    // Created at the first call and shared by later ones, so a search installed once serves every
    // caller.
    static Hook<CatalogueHit(const std::string&, const std::string&, const std::string&)> hook;
    return hook;
}

std::string InventoryQueryLine(const std::string& inventory, const std::string& field) {
    if (inventory.empty()) return {};
    for (unsigned char c : inventory)
        if (c < 0x20 || c == 0x7F) return {};
    return "OR\t" + field + "\t=\t" + inventory + "\r\n";
}

std::vector<std::string> ServerDatabases(const std::string& navoDb) {
    std::vector<std::string> names;
    std::size_t at = 0;
    // The bound includes the end so that the last name is read; "A, ,B" gives A and B, blank names
    // being dropped.
    while (at <= navoDb.size()) {
        std::size_t end = navoDb.find(',', at);
        if (end == std::string::npos) end = navoDb.size();
        const std::string name = vb::Trim(navoDb.substr(at, end - at));
        if (!name.empty()) names.push_back(name);
        at = end + 1;
    }
    return names;
}

std::string OtherLibraryInventory(const std::string& inventory, const std::string& code,
                                  const std::string& alternative) {
    const std::string a = vb::Trim(code), b = vb::Trim(alternative);
    if (a.empty() || b.empty() || vb::SameText(a, b)) return {};
    auto startsWith = [&](const std::string& prefix) {
        // Something must follow the code, so a bare code gives no match. Case is ignored.
        return inventory.size() > prefix.size() &&
               vb::SameText(inventory.substr(0, prefix.size()), prefix);
    };
    // The longer code first, so that one that begins with the other is not
    // taken for it.
    const bool aFirst = a.size() >= b.size();
    const std::string& first = aFirst ? a : b;
    const std::string& second = aFirst ? b : a;
    // With codes AB and ABC, "ABC12" becomes "AB12"; trying AB first would have made "ABCC12".
    if (startsWith(first)) return second + inventory.substr(first.size());
    if (startsWith(second)) return first + inventory.substr(second.size());
    return {};
}

} // namespace kora::desk
