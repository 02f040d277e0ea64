#include "common/PasswordHash.h"
#include "common/SettingSecret.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

namespace kora {
namespace {

TEST(PasswordHashTest, HashIsSaltedAndMatchesAsTheDeskCompares) {
    const std::string stored = HashPassword("Rosa");
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_EQ(stored.size(), PasswordHashLength());
    EXPECT_EQ(stored.find("Rosa"), std::string::npos);
    EXPECT_EQ(stored.find("ROSA"), std::string::npos);
    EXPECT_NE(HashPassword("Rosa"), stored) << "same password, same hash: no salt";
    for (const char* typed : {"Rosa", "ROSA", "rosa", "rosa  "})
        EXPECT_TRUE(PasswordMatches(stored, typed)) << typed;
    for (const char* typed : {"", "ros", " rosa", "rosa1"})
        EXPECT_FALSE(PasswordMatches(stored, typed)) << typed;
    // Longer passwords are whole: no cut at four characters.
    const std::string longer = HashPassword("biblioteca2026");
    EXPECT_TRUE(PasswordMatches(longer, "BIBLIOTECA2026"));
    EXPECT_FALSE(PasswordMatches(longer, "BIBL"));
}

TEST(PasswordHashTest, ClearValuesOfEarlierCardsStillWorkAndDamagedHashesMatchNothing) {
    EXPECT_TRUE(PasswordMatches("ABCD", "abcd "));
    EXPECT_FALSE(PasswordMatches("ABCD", "abc"));
    EXPECT_FALSE(PasswordMatches("", ""));
    EXPECT_FALSE(PasswordMatches("   ", ""));
    std::string damaged = HashPassword("x");
    damaged.back() = damaged.back() == '0' ? '1' : '0';
    EXPECT_FALSE(PasswordMatches(damaged, "x"));
    for (const char* bad :
         {"$PBKDF2$", "$PBKDF2$abc$00$00", "$PBKDF2$0$00$00", "$PBKDF2$99999999999$00$00"})
        EXPECT_FALSE(PasswordMatches(bad, "x")) << bad;
}

TEST(SettingSecretTest, EncipheredValuesComeBackPlainOnesAreTakenAsWrittenDamagedOnesRaise) {
    const std::string stored = EncipherSetting("segreto;1");
    EXPECT_TRUE(IsEncipheredSetting(stored));
    EXPECT_EQ(DecipherSetting(stored), "segreto;1");
    EXPECT_EQ(DecipherSetting("in chiaro"), "in chiaro");
    EXPECT_EQ(DecipherSetting(EncipherSetting("")), "");

    std::string tampered = stored;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'a' ? 'b' : 'a';
    for (const std::string& bad : {tampered, std::string("ENC1:zz"), std::string("ENC1:00")}) {
        try {
            DecipherSetting(bad);
            ADD_FAILURE() << bad;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), 32000);
        }
    }
}

} // namespace
} // namespace kora
