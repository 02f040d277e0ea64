// The swap of holdings key prefixes is one site's rule and nobody else's.

#include "exchange/merge/MergeHoldings.h"

#include <gtest/gtest.h>

namespace kora {
namespace {

TEST(SiteKeyAlternative, OnlyTheSiteProfileSwapsThePrefixes) {
    struct Case {
        const char* key;
        const char* site;
        std::optional<std::string> alternative;
    } cases[] = {
        {"04123", "TARNO", "00123"},        {"00123", "TARNO", "04123"},
        {"00123", "tarno/QLOG=S", "04123"}, {"05123", "TARNO", std::nullopt},
        {"0", "TARNO", std::nullopt},       {"04123", "DEMO", std::nullopt},
        {"04123", "", std::nullopt},        {"04123", "TARNOX", std::nullopt},
        {"04123", "XTARNO", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SiteKeyAlternative(c.key, c.site), c.alternative) << c.key << " " << c.site;
}

} // namespace
} // namespace kora
