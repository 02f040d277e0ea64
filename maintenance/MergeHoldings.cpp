#include "maintenance/MergeHoldings.h"

#include "platform/vb/Strings.h"

namespace kora {

std::optional<std::string> SiteKeyAlternative(const std::string& key,
                                              const std::string& siteProfile) {
    // The option's text may run on to the next option.
    const std::string site = vb::UCase(vb::Trim(siteProfile.substr(0, siteProfile.find('/'))));
    if (site != SwappedPrefixSite || key.size() < 2) return std::nullopt;
    if (key.compare(0, 2, "04") == 0) return "00" + key.substr(2);
    if (key.compare(0, 2, "00") == 0) return "04" + key.substr(2);
    return std::nullopt;
}

} // namespace kora
