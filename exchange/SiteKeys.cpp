#include "exchange/SiteKeys.h"

#include "data/definition/DbOptions.h"

namespace kora {

bool SwapsLibraryPrefixes(const std::string& siteProfile) {
    // Exactly the profile's name, as the other site rules compare it.
    return siteProfile == "TARNO";
}

std::optional<std::string> SiteAlternateKey(const std::string& key,
                                            const std::string& siteProfile) {
    if (!SwapsLibraryPrefixes(siteProfile)) return std::nullopt;
    if (key.rfind("04", 0) == 0) return "00" + key.substr(2);
    if (key.rfind("00", 0) == 0) return "04" + key.substr(2);
    return std::nullopt;
}

std::optional<std::string> SiteAlternateKey(const std::string& key) {
    return SiteAlternateKey(key, DbOptions().Person);
}

} // namespace kora
