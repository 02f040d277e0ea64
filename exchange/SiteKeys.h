#pragma once
// The one site whose two libraries share holdings under two key prefixes:
// with the site profile TARNO (database option "/PERSON=") a holdings or
// archive key not found under "04..." is sought again under "00...", and
// the other way round. Every other profile, an empty one included, seeks a
// key only as it is: the swap never leaks to other sites.

#include <optional>
#include <string>

namespace kora {

bool SwapsLibraryPrefixes(const std::string& siteProfile);

// The key to seek once more, or nothing.
std::optional<std::string> SiteAlternateKey(const std::string& key, const std::string& siteProfile);
// The same for the open database's site profile.
std::optional<std::string> SiteAlternateKey(const std::string& key);

} // namespace kora
