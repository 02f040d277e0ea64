#include "platform/outside/CatalogueSecret.h"

#include "platform/win/FilePath.h"
#include "platform/win/Folders.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace outside {

namespace {

constexpr const char* Prefix = "ENC1:";
constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

std::vector<unsigned char> InstallationKey() {
    std::string path = win::NativePath(win::GetWindowsDirectory() + "/qclisvr.key");
    std::vector<unsigned char> key(KeySize);
    {
        std::ifstream in(path, std::ios::binary);
        if (in.read(reinterpret_cast<char*>(key.data()), KeySize) && in.gcount() == KeySize)
            return key;
    }
    if (RAND_bytes(key.data(), KeySize) != 1) throw std::runtime_error("RAND_bytes");
    // Exclusive creation: a key planted by someone else is never adopted.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        std::ifstream in(path, std::ios::binary);
        if (in.read(reinterpret_cast<char*>(key.data()), KeySize) && in.gcount() == KeySize)
            return key;
        throw std::runtime_error("chiave mancante");
    }
    bool written = ::write(fd, key.data(), KeySize) == KeySize;
    ::close(fd);
    if (!written) throw std::runtime_error("chiave non scritta");
    return key;
}

std::string Base64(const std::vector<unsigned char>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    out.resize(n);
    return out;
}

std::optional<std::vector<unsigned char>> Unbase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t pad = 0;
    if (text.back() == '=') ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

constexpr int Iterations = 100000;

std::string Hex(const unsigned char* data, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string Derive(const std::string& password, const std::string& salt, int iterations) {
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()),
                      static_cast<int>(salt.size()), iterations, EVP_sha256(), sizeof key, key);
    return Hex(key, sizeof key);
}

std::vector<std::string> SplitOn(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

bool IsProtectedSecret(const std::string& text) {
    return text.rfind(Prefix, 0) == 0;
}

std::string ProtectSecret(const std::string& clear) {
    if (clear.empty()) return {};
    std::vector<unsigned char> key = InstallationKey();
    std::vector<unsigned char> out(NonceSize + clear.size() + TagSize);
    if (RAND_bytes(out.data(), NonceSize) != 1) throw std::runtime_error("RAND_bytes");
    Context ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data() + NonceSize, &len,
                          reinterpret_cast<const unsigned char*>(clear.data()),
                          static_cast<int>(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + NonceSize + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize,
                            out.data() + NonceSize + clear.size()) != 1)
        throw std::runtime_error("cifratura non riuscita");
    return Prefix + Base64(out);
}

std::optional<std::string> RevealSecret(const std::string& stored) {
    if (stored.empty()) return std::string();
    if (!IsProtectedSecret(stored)) return std::nullopt;
    auto bytes = Unbase64(stored.substr(5));
    if (!bytes || bytes->size() < static_cast<std::size_t>(NonceSize + TagSize))
        return std::nullopt;
    try {
        std::vector<unsigned char> key = InstallationKey();
        std::size_t textSize = bytes->size() - NonceSize - TagSize;
        std::string clear(textSize, '\0');
        Context ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        int len = 0;
        if (!ctx ||
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes->data()) !=
                1 ||
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()), &len,
                              bytes->data() + NonceSize, static_cast<int>(textSize)) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize,
                                bytes->data() + NonceSize + textSize) != 1 ||
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(clear.data()) + len,
                                &len) != 1)
            return std::nullopt;
        return clear;
    } catch (...) {
        return std::nullopt;
    }
}

std::string PasswordHash(const std::string& password) {
    unsigned char salt[16];
    if (RAND_bytes(salt, sizeof salt) != 1) return {};
    std::string saltHex = Hex(salt, sizeof salt);
    return "PBKDF2-SHA256$" + std::to_string(Iterations) + "$" + saltHex + "$" +
           Derive(password, saltHex, Iterations);
}

bool PasswordMatches(const std::string& stored, const std::string& password) {
    std::vector<std::string> parts = SplitOn(stored, '$');
    if (parts.size() != 4 || parts[0] != "PBKDF2-SHA256") return false;
    int iterations = 0;
    try {
        iterations = std::stoi(parts[1]);
    } catch (...) {
        return false;
    }
    if (iterations < 1 || iterations > 10000000) return false;
    std::string derived = Derive(password, parts[2], iterations);
    return derived.size() == parts[3].size() &&
           CRYPTO_memcmp(derived.data(), parts[3].data(), derived.size()) == 0;
}

} // namespace outside
