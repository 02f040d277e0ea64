// The swap of the two libraries' key prefixes belongs to one site profile.

#include <gtest/gtest.h>

#include "exchange/SiteKeys.h"

namespace kora {
namespace {

TEST(SiteKeysTest, OnlyTheSiteProfileSwapsTheLibraryPrefixes) {
    struct Case {
        const char* key;
        const char* profile;
        const char* alternate; // nullptr: sought only as it is
    } const cases[] = {
        {"04123456", "TARNO", "00123456"},
        {"00123456", "TARNO", "04123456"},
        {"05123456", "TARNO", nullptr},
        {"0", "TARNO", nullptr},
        {"", "TARNO", nullptr},
        {"04123456", "", nullptr},
        {"04123456", "DEMO", nullptr},
        {"04123456", "tarno", nullptr},
        {"04123456", "TARNO2", nullptr},
        {"04123456", " TARNO", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.profile);
        std::optional<std::string> alternate = SiteAlternateKey(c.key, c.profile);
        if (c.alternate)
            EXPECT_EQ(alternate, std::string(c.alternate));
        else
            EXPECT_FALSE(alternate);
    }
}

} // namespace
} // namespace kora
