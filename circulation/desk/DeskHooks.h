#pragma once
// What the desk needs from the program above it: the catalogue server's
// search by inventory. Without it no work is found in the catalogue.

#include "common/Hook.h"

#include <map>
#include <string>
#include <vector>

namespace kora::desk {

// One search of the catalogue server: the query line ("OR", TAB, field,
// TAB, "=", TAB, value, CR LF) on a source; the number of records found
// and the fields of the current one.
struct CatalogueHit {
    int Count = 0;
    std::map<std::string, std::string>
        Fields; // BID NAT TIT AUT ANNO EDIT DEW TITP PROVEN ALLEGATO COLL CONSERV
};
// database: one of the catalogue server's databases ([LOANPARMS] NAVODB),
// or "" for the database's own holdings where no server is set.
Hook<CatalogueHit(const std::string& database, const std::string& queryLine,
                  const std::string& source)>&
CatalogueSearchHook();

// The query line of a search by inventory; "" when the inventory holds a
// control character (a scanner's TAB or CR LF), so nothing is searched.
std::string InventoryQueryLine(const std::string& inventory,
                               const std::string& field = "INVENTARIO");

// The catalogue server's databases to search, in order; none when the
// library has no server.
std::vector<std::string> ServerDatabases(const std::string& navoDb);

// The inventory under the library's other code: a number that starts with
// one of the two codes gets the other; "" when it starts with neither.
std::string OtherLibraryInventory(const std::string& inventory, const std::string& code,
                                  const std::string& alternative);

} // namespace kora::desk
