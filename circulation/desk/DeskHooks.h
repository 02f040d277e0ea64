#pragma once
// What the desk needs from the program above it: the catalogue server's
// search by inventory. Without it no work is found in the catalogue.

#include "common/Hook.h"

#include <map>
#include <string>

namespace kora::desk {

// One search of the catalogue server: the query line ("OR", TAB, field,
// TAB, "=", TAB, value, CR LF) on a source; the number of records found
// and the fields of the current one.
struct CatalogueHit {
    int Count = 0;
    std::map<std::string, std::string>
        Fields; // BID NAT TIT AUT ANNO EDIT DEW TITP PROVEN ALLEGATO COLL CONSERV
};
Hook<CatalogueHit(const std::string& queryLine, const std::string& source)>& CatalogueSearchHook();

// The query line of a search by inventory; "" when the inventory holds a
// control character (a scanner's TAB or CR LF), so nothing is searched.
std::string InventoryQueryLine(const std::string& inventory);

} // namespace kora::desk
