/*
 * Keeps setting values enciphered with AES-256-GCM under a key that belongs to the installation.
 * The key sits as hex text in a file of its own and is made the first time it is needed. An
 * enciphered value is the prefix followed by the hex of nonce, ciphertext and tag, so all that is
 * needed to read it back, except the key, travels with it. A value without the prefix passes
 * through deciphering unchanged, which lets plain and enciphered settings live side by side.
 */
#include "circulation/engine/SettingSecret.h"

#include "circulation/engine/PasswordHash.h"
#include "platform/vb/Error.h"
#include "platform/win/Folders.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace kora {

namespace {

const std::string kPrefix = "ENC1:";
// These lengths fix the stored layout: reading cuts 12 bytes from the front and 16 from the back,
// so changing one makes existing values unreadable.
constexpr int kKeyBytes = 32, kNonceBytes = 12, kTagBytes = 16;

[[noreturn]] void Fail() {
    vb::Raise(32000, "DecipherSetting", "Impostazione cifrata non leggibile");
}

// Turns two hex digits at a time into a byte; an odd length raises an error.
std::vector<unsigned char> Bytes(const std::string& hex) {
    std::vector<unsigned char> out;
    if (hex.size() % 2) Fail();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        std::size_t used = 0;
        unsigned long v = 0;
        try {
            v = std::stoul(hex.substr(i, 2), &used, 16);
        } catch (...) {
            Fail();
        }
        // stoul stops at the first character that is no digit, so "4g" is read as 4 with used at 1
        // and is refused here.
        if (used != 2) Fail();
        out.push_back(static_cast<unsigned char>(v));
    }
    return out;
}

std::string Hex(const unsigned char* p, std::size_t n) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Reads the key, making it (owner-only, created exclusively) on first use.
std::vector<unsigned char> InstallationKey() {
    const std::string path = SettingKeyPath();
    std::ifstream in(path, std::ios::binary);
    std::string hex;
    if (in) std::getline(in, hex);
    if (hex.empty()) {
        // The folder must exist first, since open creates the file but not its parents.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::string fresh = RandomToken(kKeyBytes);
        // O_EXCL makes the call fail when the file exists, so a key already in use is not
        // overwritten; the loser of a race reads the winner's key below.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            bool ok = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size());
            ::close(fd);
            if (!ok) vb::Raise(32000, "EncipherSetting", "Chiave di installazione non scrivibile");
            hex = fresh;
        } else {
            // Another process made it meanwhile.
            std::ifstream again(path, std::ios::binary);
            std::getline(again, hex);
        }
    }
    std::vector<unsigned char> key = Bytes(hex);
    // A key of another length, an empty one included, stops here before it reaches the cipher,
    // which reads 32 bytes from the pointer without knowing the size.
    if (key.size() != kKeyBytes) Fail();
    return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

std::string SettingKeyPath() {
    return win::GetWindowsDirectory() + "/kora62.key";
}

bool IsEncipheredSetting(const std::string& stored) {
    return stored.rfind(kPrefix, 0) == 0;
}

// Takes a new nonce at each call, so the same text enciphered twice gives different results;
// compare settings after deciphering. A text of 5 bytes becomes 5 + 24 + 10 + 32 = 71 characters.
std::string EncipherSetting(const std::string& plain) {
    std::vector<unsigned char> key = InstallationKey();
    std::vector<unsigned char> nonce = Bytes(RandomToken(kNonceBytes));
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::vector<unsigned char> out(plain.size() + kTagBytes);
    int len = 0, tail = 0;
    unsigned char tag[kTagBytes];
    // The steps run in order and stop at the first failure. The tag can be fetched only after the
    // final step, as it covers the whole text.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) != 1)
        vb::Raise(32000, "EncipherSetting", "Cifratura non riuscita");
    return kPrefix + Hex(nonce.data(), nonce.size()) +
           Hex(out.data(), static_cast<std::size_t>(len + tail)) + Hex(tag, kTagBytes);
}

std::string DecipherSetting(const std::string& stored) {
    if (!IsEncipheredSetting(stored)) return stored;
    std::vector<unsigned char> all = Bytes(stored.substr(kPrefix.size()));
    // At least 28 bytes, or 56 hex digits, are needed for nonce and tag; this also keeps bodyLen
    // from going below zero. Exactly 28 stands for an empty text.
    if (all.size() < static_cast<std::size_t>(kNonceBytes + kTagBytes)) Fail();
    std::vector<unsigned char> key = InstallationKey();
    const unsigned char* nonce = all.data();
    const unsigned char* body = all.data() + kNonceBytes;
    const int bodyLen = static_cast<int>(all.size()) - kNonceBytes - kTagBytes;
    std::vector<unsigned char> tag(all.end() - kTagBytes, all.end());
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The extra byte keeps the buffer's pointer non-null for an empty body; OpenSSL takes a null
    // output in GCM mode as additional data, not as text to decipher.
    std::vector<unsigned char> out(static_cast<std::size_t>(bodyLen) + 1);
    int len = 0, tail = 0;
    // The tag must be set before the final step, which compares it and fails if the value was
    // altered or the key is another one. The deciphered bytes leave the function only after that
    // comparison.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &len, body, bodyLen) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &tail) != 1)
        Fail();
    return std::string(reinterpret_cast<const char*>(out.data()),
                       static_cast<std::size_t>(len + tail));
}

} // namespace kora
