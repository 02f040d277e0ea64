#pragma once
// Holdings that travel with a merged record: the catalogue's own key of an
// archive item.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/definition/MaskField.h"

namespace kora {

// The one site whose libraries file the same item under two key prefixes.
inline constexpr const char* SwappedPrefixSite = "TARNO";

// The key to seek again when the first seek of an archive item's key found
// nothing: under the site profile (option "/PERSON=") TARNO a key beginning
// "04" is sought as "00" and the other way round. Every other profile, and
// every other key, has none.
std::optional<std::string> SiteKeyAlternative(const std::string& key,
                                              const std::string& siteProfile);

class DbObj;

// Where the holdings of a merged record are written: the record layer, its
// holdings set, the editor's form id for the transaction and the site.
struct MergeHoldingsTarget {
    DbObj* Db = nullptr;
    std::string HoldingsSet; // a set over the holdings table
    std::string KeyField;    // the holdings field of tag "2"
    std::string MainTable;   // the active set's table, for TABLELNK
    std::string FormId;
    std::string SiteProfile; // the value of "/PERSON="
};

// The index of the holdings table on exactly the key field; 32000 "Indice
// verifica esistenza posseduto mancante" without one.
std::string HoldingsKeyIndex(DbObj& db, const std::string& holdingsSet,
                             const std::string& keyField);

// `WritePosse`: after the editor saved the merged record unk, every item of
// holdings whose key the catalogue does not hold yet is added to it, all in
// one transaction of the editor's form or none. Errors are saved under
// "WritePosse" and raised.
void WriteMergedHoldings(const MergeHoldingsTarget& target,
                         const std::vector<std::shared_ptr<MaskCollection>>& holdings,
                         std::int32_t unk);

} // namespace kora
