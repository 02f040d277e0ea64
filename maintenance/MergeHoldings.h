#pragma once
// Holdings that travel with a merged record: the catalogue's own key of an
// archive item.

#include <optional>
#include <string>

namespace kora {

// The one site whose libraries file the same item under two key prefixes.
inline constexpr const char* SwappedPrefixSite = "TARNO";

// The key to seek again when the first seek of an archive item's key found
// nothing: under the site profile (option "/PERSON=") TARNO a key beginning
// "04" is sought as "00" and the other way round. Every other profile, and
// every other key, has none.
std::optional<std::string> SiteKeyAlternative(const std::string& key,
                                              const std::string& siteProfile);

} // namespace kora
