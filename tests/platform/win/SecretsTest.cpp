// The installation's protected data and password hashes on a Windows folder
// of the test's own: round trips, tampering, nonces, the key file's rights
// and values made under another installation's key.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "TestSupport.h"
#include "platform/vb/Error.h"
#include "platform/win/Secrets.h"

#include <csignal>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets its own installation folder: SetUp points KORA62_WINDIR at a scratch folder, so
// the key that the first ProtectSecret makes lands there and no test sees another's key.
class WinSecrets : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer from getenv may go stale once setenv changes the same variable, so its text
        // is copied into m_saved before the new value is set.
        const char* old = std::getenv("KORA62_WINDIR");
        // A variable that was set but empty differs from one that was not set. m_had keeps the two
        // apart, so TearDown knows whether to put a value back or remove the variable.
        m_had = old != nullptr;
        if (m_had) m_saved = old;
        setenv("KORA62_WINDIR", m_windir.str().c_str(), 1);
    }
    void TearDown() override {
        if (m_had)
            setenv("KORA62_WINDIR", m_saved.c_str(), 1);
        else
            unsetenv("KORA62_WINDIR");
    }
    // As a member it exists before SetUp asks for its path and is destroyed only after TearDown
    // has restored the variable.
    kora::test::ScratchDir m_windir;
    bool m_had = false;
    std::string m_saved;
};

TEST_F(WinSecrets, ProtectedValuesComeBackAndNeverShowTheClearText) {
    // The samples cover a byte above 127, a semicolon inside the value and a text of 300 bytes.
    for (const std::string& clear :
         std::initializer_list<std::string>{"p\xe0ssword", "segreto;1", std::string(300, 'x')}) {
        const std::string stored = win::ProtectSecret(clear);
        EXPECT_TRUE(win::IsProtectedSecret(stored));
        EXPECT_EQ(stored.find(clear), std::string::npos);
        EXPECT_NE(stored, win::ProtectSecret(clear)) << "a fresh nonce each time";
        // An empty optional turns into "?", which is none of the samples, so a failed reveal shows
        // up as a plain mismatch.
        EXPECT_EQ(win::RevealSecret(stored).value_or("?"), clear);
    }
    // Empty text passes through unprotected in both directions: it reveals as a present, empty
    // value, while unmarked text such as "in chiaro" gives no value at all.
    EXPECT_EQ(win::ProtectSecret(""), "");
    EXPECT_EQ(win::RevealSecret("").value_or("?"), "");
    EXPECT_FALSE(win::RevealSecret("in chiaro"));
    EXPECT_FALSE(win::IsProtectedSecret("in chiaro"));
}

TEST_F(WinSecrets, TamperedOrDamagedValuesRevealNothing) {
    // "ENC1:" takes positions 0 to 4, so position 6 is the second character after the prefix. The
    // other two positions fall in the middle and at the very end.
    const std::string stored = win::ProtectSecret("segreto");
    // Every part: nonce, cipher text and tag.
    for (std::size_t at : {std::size_t{6}, stored.size() / 2, stored.size() - 1}) {
        std::string tampered = stored;
        // The new character must differ from the old one and still be a hex digit. The value then
        // stays well formed, and only the check of its contents can refuse it.
        tampered[at] = tampered[at] == 'a' ? 'b' : 'a';
        EXPECT_FALSE(win::RevealSecret(tampered)) << at;
    }
    // In turn: nothing after the prefix, characters that are not hex, a single byte, half a byte,
    // and a genuine value cut to 40 characters, which leaves 35 after the prefix.
    for (const std::string& bad : std::initializer_list<std::string>{
             "ENC1:", "ENC1:zz", "ENC1:00", "ENC1:0", stored.substr(0, 40)})
        EXPECT_FALSE(win::RevealSecret(bad)) << bad;
}

TEST_F(WinSecrets, TheKeyFileIsTheOwnersOnlyAndAnotherKeyRevealsNothing) {
    // This first call also creates the key file, whose path and rights are checked next.
    const std::string stored = win::ProtectSecret("segreto");
    EXPECT_EQ(win::SecretKeyPath(), (m_windir.path() / "kora62.key").string());
    const auto mode = fs::status(win::SecretKeyPath()).permissions();
    EXPECT_EQ(mode & fs::perms::group_all, fs::perms::none);
    EXPECT_EQ(mode & fs::perms::others_all, fs::perms::none);
    EXPECT_EQ(win::RevealSecret(stored).value_or("?"), "segreto") << "the same key reused";

    // Another installation's key.
    fs::remove(win::SecretKeyPath());
    // Protecting again makes a new key. It has to come before the reveal below, so that the old
    // value is refused because the key is a different one and not because there is none. A key
    // remembered after its file was removed would fail here too.
    EXPECT_NE(win::ProtectSecret("altro"), "");
    EXPECT_FALSE(win::RevealSecret(stored));
}

TEST_F(WinSecrets, APlantedKeyFileIsNeverOverwritten) {
    // 64 characters is the size of the key files the code writes itself, so this one is usable as
    // it stands.
    const std::string planted(64, '7');
    {
        std::ofstream out(win::SecretKeyPath(), std::ios::binary);
        out << planted;
    }
    // The stream creates the file with rights that depend on the umask. A key that group or others
    // can reach is refused, so the rights are narrowed before the first use.
    fs::permissions(win::SecretKeyPath(), fs::perms::owner_read | fs::perms::owner_write);
    const std::string stored = win::ProtectSecret("segreto");
    EXPECT_EQ(win::RevealSecret(stored).value_or("?"), "segreto");
    // The round trip alone would also pass with a replaced key, so the file itself is read back.
    std::ifstream in(win::SecretKeyPath(), std::ios::binary);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, planted);
}

// The files of a folder, by name.
std::set<std::string> FilesIn(const fs::path& folder) {
    // Directory iteration has no fixed order. The sorted set lets two snapshots of a folder be
    // compared directly.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(WinSecrets, AKeyThatCannotBeWrittenWholeLeavesNoKeyFileBehind) {
    const std::string shared = (m_windir.path() / "CATALOGO.INI").string();
    // The installation's key and the key kept for a shared file go through the same steps. The two
    // functions hide that the shared calls also need the path of the shared file.
    const struct {
        const char* what;
        std::string keyPath;
        std::function<std::string(const std::string&)> protect;
        std::function<std::optional<std::string>(const std::string&)> reveal;
    } keys[] = {
        {"installation", win::SecretKeyPath(),
         [](const std::string& c) { return win::ProtectSecret(c); },
         [](const std::string& s) { return win::RevealSecret(s); }},
        {"shared", win::SharedSecretKeyPath(shared),
         [&](const std::string& c) { return win::ProtectSharedSecret(c, shared); },
         [&](const std::string& s) { return win::RevealSharedSecret(s, shared); }},
    };
    for (const auto& k : keys) {
        // Taken anew for each kind of key, because the first round leaves its finished key in the
        // folder.
        const auto before = FilesIn(m_windir.path());
        // A disk that takes only a few bytes of the key.
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards. With 10 bytes allowed, a key of 64 is cut off partway.
        small.rlim_cur = 10;
        // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails
        // with an error that the code under test can handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // EXPECT lets the test go on after a failure, so the lines below still restore the limit
        // and the signal handler for the rest of the run.
        EXPECT_THROW(k.protect("segreto"), vb::Error) << k.what;
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(fs::exists(k.keyPath)) << k.what;
        EXPECT_EQ(FilesIn(m_windir.path()), before) << k.what << ": nothing half written stays";

        // Room again: the key is made and serves.
        const std::string stored = k.protect("segreto");
        EXPECT_EQ(k.reveal(stored).value_or("?"), "segreto") << k.what;
        EXPECT_EQ(fs::file_size(k.keyPath), 64u) << k.what;

        // An empty key file left by an earlier failed write holds no key.
        fs::remove(k.keyPath);
        { std::ofstream(k.keyPath).close(); }
        // The empty file must pass the check on rights, so that its missing content is the only
        // thing wrong with it.
        fs::permissions(k.keyPath, fs::perms::owner_read | fs::perms::owner_write);
        const std::string again = k.protect("altro");
        EXPECT_EQ(k.reveal(again).value_or("?"), "altro") << k.what;
        EXPECT_EQ(fs::file_size(k.keyPath), 64u) << k.what;
    }
}

TEST_F(WinSecrets, HashesAreSaltedExactAndFitTheirLength) {
    const std::string stored = win::HashSecret("Rosa");
    EXPECT_TRUE(win::IsSecretHash(stored));
    // The length is the same for every text, so a database field can be sized from
    // SecretHashLength.
    EXPECT_EQ(stored.size(), win::SecretHashLength());
    EXPECT_LE(win::SecretHashLength(), 120u) << "must fit the demo U_PASS field";
    EXPECT_EQ(stored.find("Rosa"), std::string::npos);
    EXPECT_NE(win::HashSecret("Rosa"), stored) << "same text, same hash: no salt";
    EXPECT_TRUE(win::SecretMatches(stored, "Rosa"));
    // Nothing, another case, one letter less and a trailing blank: the comparison neither folds
    // case nor trims.
    for (const char* other : {"", "rosa", "Ros", "Rosa "})
        EXPECT_FALSE(win::SecretMatches(stored, other)) << other;
    // A comparison that looked only at the first characters would accept "bibl" here.
    const std::string longer = win::HashSecret("biblioteca2026");
    EXPECT_TRUE(win::SecretMatches(longer, "biblioteca2026"));
    EXPECT_FALSE(win::SecretMatches(longer, "bibl"));
}

TEST_F(WinSecrets, DamagedHashesAndClearTextMatchNothing) {
    std::string damaged = win::HashSecret("x");
    // The last digit changes to another valid digit, so the hash still parses and only the
    // comparison can fail.
    damaged.back() = damaged.back() == '0' ? '1' : '0';
    EXPECT_FALSE(win::SecretMatches(damaged, "x"));
    // The first entry is the password itself stored in clear, which must not match. The others
    // break one part each: missing parts, a count that is no number, zero, too large for 32 bits
    // or empty, and a salt with the non-hex digit g.
    for (const char* bad : {"x", "", "$PBKDF2$", "$PBKDF2$abc$00$00", "$PBKDF2$0$00$00",
                            "$PBKDF2$99999999999$00$00", "$PBKDF2$$00$00", "$PBKDF2$10$0g$00"})
        EXPECT_FALSE(win::SecretMatches(bad, "x")) << bad;
}

TEST_F(WinSecrets, AKeyFileOthersCanReachIsRefusedAndItsFolderMadePrivate) {
    // Starts from mode 0755, so that the call below has group and other rights to take away.
    fs::permissions(m_windir.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    const std::string stored = win::ProtectSecret("segreto");
    EXPECT_EQ(fs::status(m_windir.path()).permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none)
        << "the key's folder is private";
    using P = fs::perms;
    // One state of the key file, and whether the code is expected to work with it.
    struct Case {
        P perms;
        bool otherOwner;
        bool trusted;
    } cases[] = {
        {P::owner_read | P::owner_write, false, true},
        {P::owner_read, false, true},
        {P::owner_read | P::owner_write | P::group_read, false, false},
        {P::owner_read | P::owner_write | P::others_read, false, false},
        {P::owner_read | P::owner_write | P::others_write, false, false},
        {P::owner_read | P::owner_write, true, false},
    };
    for (const Case& c : cases) {
        fs::permissions(win::SecretKeyPath(), c.perms);
        // Giving the file to user 65534 needs the privilege to change owners, so the last case can
        // only run as root. A group of -1 leaves the group as it is.
        ASSERT_EQ(::chown(win::SecretKeyPath().c_str(), c.otherOwner ? 65534 : ::geteuid(),
                          static_cast<gid_t>(-1)),
                  0);
        // The two directions refuse differently: RevealSecret returns no value, while
        // ProtectSecret raises an error.
        EXPECT_EQ(win::RevealSecret(stored).has_value(), c.trusted) << static_cast<int>(c.perms);
        bool refused = false;
        try {
            win::ProtectSecret("altro");
        } catch (const vb::Error& e) {
            refused = true;
            EXPECT_NE(std::string(e.Description()).find(win::SecretKeyPath()), std::string::npos)
                << "the refusal names the file";
        }
        EXPECT_EQ(refused, !c.trusted) << static_cast<int>(c.perms);
        // The owner comes back before the rights, since only the owner or root may change them.
        // The next case then starts from an accepted file.
        ASSERT_EQ(::chown(win::SecretKeyPath().c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
        fs::permissions(win::SecretKeyPath(), P::owner_read | P::owner_write);
    }
}

TEST_F(WinSecrets, AHashAskingForAnAbsurdIterationCountIsRefusedUnworked) {
    // A genuine hash of "x", only with more iterations than any of ours.
    const unsigned char salt[16] = {1, 2, 3};
    // Builds "$PBKDF2$", the count, "$", 32 hex digits of salt, "$" and 64 hex digits of hash, the
    // layout SecretMatches reads.
    auto stored = [&](int iterations) {
        unsigned char hash[32];
        PKCS5_PBKDF2_HMAC("x", 1, salt, sizeof salt, iterations, EVP_sha256(), sizeof hash, hash);
        std::string text = "$PBKDF2$" + std::to_string(iterations) + "$";
        char hex[3];
        for (unsigned char b : salt) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            text += hex;
        }
        text += "$";
        for (unsigned char b : hash) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            text += hex;
        }
        return text;
    };
    // Proves that the hand-built hash is genuine, so the refusal of 1000001 comes from the count
    // alone.
    EXPECT_TRUE(win::SecretMatches(stored(1000), "x"));
    EXPECT_FALSE(win::SecretMatches(stored(1000001), "x"));
}

TEST(WinSecretsToken, TokensAreLongAndDifferent) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string token = win::RandomToken();
        EXPECT_EQ(token.size(), 32u);
        // insert reports false for a token that was already seen.
        EXPECT_TRUE(seen.insert(token).second);
    }
    // The argument counts units of two characters: 32 gives 64.
    EXPECT_EQ(win::RandomToken(32).size(), 64u);
}

} // namespace
