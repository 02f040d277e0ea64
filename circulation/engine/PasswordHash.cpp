/*
 * Turns a password into a salted PBKDF2 text that can be stored in a database field, and checks a
 * typed password against such a text. HashPassword draws a new salt, runs Derive and writes
 * prefix, iteration count, salt and hash into one string. PasswordMatches takes that string apart
 * and runs Derive again with the stored salt and count, so kIterations can change without losing
 * older hashes. Both ways pass through the same normalising step.
 */
#include "circulation/engine/PasswordHash.h"

#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <vector>

namespace kora {

namespace {

constexpr int kIterations = 100000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
const std::string kPrefix = "$PBKDF2$";

std::string Hex(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Odd length or a non-hex character gives false, and bytes may then hold the part already read.
// Empty text succeeds with no bytes, so a caller that needs a length must test it.
bool FromHex(const std::string& text, std::vector<unsigned char>& bytes) {
    if (text.size() % 2) return false;
    bytes.clear();
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = value(text[i]), low = value(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

// The form in which two passwords that the desk takes as equal are equal.
std::string Normalised(const std::string& password) {
    // "Rossi " and "ROSSI" become the same text and so match the same hash. Hashes already stored
    // depend on this step: changing it would make them stop matching.
    return vb::UCase(vb::RTrim(password));
}

std::vector<unsigned char> Derive(const std::string& password,
                                  const std::vector<unsigned char>& salt, int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    const std::string text = Normalised(password);
    if (PKCS5_PBKDF2_HMAC(text.data(), static_cast<int>(text.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        vb::Raise(32000, "HashPassword", "Calcolo della password non riuscito");
    return out;
}

} // namespace

std::string RandomToken(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        vb::Raise(32000, "RandomToken", "Generatore casuale non disponibile");
    return Hex(bytes.data(), bytes.size());
}

std::string HashPassword(const std::string& password) {
    std::vector<unsigned char> salt;
    // RandomToken answers in hex, 32 characters for 16 bytes, so the text is turned back into raw
    // bytes for Derive.
    FromHex(RandomToken(kSaltBytes), salt);
    std::vector<unsigned char> hash = Derive(password, salt, kIterations);
    return kPrefix + std::to_string(kIterations) + "$" + Hex(salt.data(), salt.size()) + "$" +
           Hex(hash.data(), hash.size());
}

std::size_t PasswordHashLength() {
    // With the present constants: 8 for the prefix, 6 for "100000", 1, 32 for the salt, 1 and 64
    // for the hash, 112 in all. It must follow the layout HashPassword writes.
    return kPrefix.size() + std::to_string(kIterations).size() + 1 + kSaltBytes * 2 + 1 +
           kHashBytes * 2;
}

bool IsPasswordHash(const std::string& stored) {
    return stored.rfind(kPrefix, 0) == 0;
}

bool PasswordMatches(const std::string& stored, const std::string& typed) {
    if (vb::RTrim(stored).empty()) return false;
    // A stored value without the prefix is compared as plain text, under the same case and blank
    // rules.
    if (!IsPasswordHash(stored)) return Normalised(stored) == Normalised(typed);
    std::vector<std::string> parts = vb::Split(stored.substr(kPrefix.size()), "$");
    if (parts.size() != 3) return false;
    int iterations = 0;
    for (char c : parts[0]) {
        // The limit is tested before the multiplication: the largest value that passes, 10000000,
        // grows to at most 100000009, which an int holds.
        if (c < '0' || c > '9' || iterations > 10000000) return false;
        iterations = iterations * 10 + (c - '0');
    }
    std::vector<unsigned char> salt, expected;
    // The length test must come before the comparison, which reads kHashBytes from both buffers.
    if (iterations <= 0 || !FromHex(parts[1], salt) || !FromHex(parts[2], expected) ||
        expected.size() != kHashBytes)
        return false;
    std::vector<unsigned char> actual = Derive(typed, salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

} // namespace kora
