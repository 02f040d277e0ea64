#pragma once
// The desk's catalogue search when the library has no outside catalogue
// server: the copy by its inventory among the holdings of the database's own
// catalogue, and the record it belongs to.

#include "circulation/desk/DeskHooks.h"

#include <string>

namespace kora {
class DbObj;
}

namespace kora::desk {

// Answers a query line of InventoryQueryLine: how many holdings carry the
// inventory and, for one, the fields of its record (BID, NAT, TIT, AUT,
// ANNO, EDIT, DEW, COLL, CONSERV). Any other query finds nothing.
CatalogueHit SearchLocalCatalogue(DbObj& db, const std::string& queryLine);

} // namespace kora::desk
