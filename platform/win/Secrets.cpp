#include "platform/win/Secrets.h"

#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"
#include "platform/win/Folders.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace win {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const std::string kCipherPrefix = "ENC1:";
const std::string kSharedPrefix = "ENC2:";
const std::string kHashPrefix = "$PBKDF2$";
constexpr int kKeyBytes = 32, kNonceBytes = 12, kTagBytes = 16;
constexpr int kIterations = 100000;
// The most a stored hash may ask for: ten times our own count. A hash asking
// for more is refused before any work, so a planted value cannot make every
// check cost seconds.
constexpr int kMaxIterations = 1000000;
constexpr std::size_t kSaltBytes = 16, kHashBytes = 32;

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

std::optional<std::vector<unsigned char>> FromHex(const std::string& text) {
    if (text.size() % 2) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = value(text[i]), low = value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

std::vector<unsigned char> RandomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        vb::Raise(32000, "RandomToken", "Generatore casuale non disponibile");
    return bytes;
}

[[noreturn]] void RefuseKey(const std::string& what, const std::string& path) {
    vb::Raise(32000, "ProtectSecret", what + ": " + path);
}

// A key file is trusted only when it is a plain file of this user that no one
// else may read or write; a key shared by the users of a database (shared)
// may be another user's and readable by its group, never by others.
void CheckKeyFile(const std::string& path, bool shared) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode)) RefuseKey("File della chiave non valido", path);
    if (!shared && st.st_uid != ::geteuid())
        RefuseKey("File della chiave di un altro utente", path);
    const mode_t forbidden = shared ? (S_IRWXO | S_IWGRP | S_IXGRP) : (S_IRWXG | S_IRWXO);
    if (st.st_mode & forbidden) RefuseKey("File della chiave accessibile ad altri utenti", path);
}

// The key's own folder, made private when it is this user's: a folder that
// others may write into could have the key swapped.
void PrivateKeyFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        RefuseKey("Cartella della chiave mancante", folder);
    if (st.st_uid == ::geteuid()) {
        if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) ::chmod(folder.c_str(), S_IRWXU);
        return;
    }
    // Another's folder is taken only from the administrator, closed to others.
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)))
        RefuseKey("Cartella della chiave non privata", folder);
}

std::optional<std::vector<unsigned char>> ReadKey(const std::string& path, bool shared = false) {
    CheckKeyFile(path, shared);
    std::ifstream in(path, std::ios::binary);
    std::string hex;
    if (!in || !std::getline(in, hex)) return std::nullopt;
    auto key = FromHex(hex);
    if (!key || key->size() != static_cast<std::size_t>(kKeyBytes)) return std::nullopt;
    return key;
}

// Puts a fresh key file in place whole or not at all: written to a file of
// its own beside it, synced, then moved to the key's name only when no key
// is there (a key planted meanwhile is never overwritten). False when
// another key file stood there first; raises when the key cannot be written.
bool PlaceKeyFile(const std::string& path, const std::string& hex, mode_t mode, bool groupOfFolder,
                  const std::string& failure) {
    const std::filesystem::path target(path);
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    std::string temp = (target.parent_path() / (target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) RefuseKey(failure, path);
    struct TempGuard {
        std::string path;
        ~TempGuard() {
            if (!path.empty()) ::unlink(path.c_str());
        }
    } guard{temp};
    if (groupOfFolder) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < hex.size()) {
        const ssize_t n = ::write(fd, hex.data() + done, hex.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) RefuseKey(failure, path);
    // A hard link takes the name only when it is free.
    if (::link(temp.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) return false;
        RefuseKey(failure, path);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

// A key file left empty by a write that failed half way holds no key any
// value was enciphered under: it goes, and a whole one is made.
void DropEmptyKeyFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
        st.st_uid == ::geteuid())
        ::unlink(path.c_str());
}

// Reads the key, making it on first use.
std::vector<unsigned char> InstallationKey() {
    const std::string path = SecretKeyPath();
    PrivateKeyFolder(std::filesystem::path(path).parent_path().string());
    if (auto key = ReadKey(path)) return *key;
    DropEmptyKeyFile(path);
    const std::vector<unsigned char> fresh = RandomBytes(kKeyBytes);
    const std::string hex = Hex(fresh.data(), fresh.size());
    if (PlaceKeyFile(path, hex, S_IRUSR | S_IWUSR, false, "Chiave di installazione non scrivibile"))
        return fresh;
    // Another process made it meanwhile.
    if (auto key = ReadKey(path)) return *key;
    vb::Raise(32000, "ProtectSecret", "Chiave di installazione non leggibile");
}

// The key beside a shared file, made on first use readable by the file's
// group (the users of that database) and by no one else.
std::vector<unsigned char> SharedKey(const std::string& path, bool make) {
    if (auto key = ReadKey(path, true)) return *key;
    if (make) DropEmptyKeyFile(path);
    std::error_code exists;
    if (!make || std::filesystem::exists(path, exists))
        RefuseKey("Serve il file della chiave leggibile", path);
    const std::vector<unsigned char> fresh = RandomBytes(kKeyBytes);
    const std::string hex = Hex(fresh.data(), fresh.size());
    if (PlaceKeyFile(path, hex, S_IRUSR | S_IWUSR | S_IRGRP, true,
                     "File della chiave non scrivibile"))
        return fresh;
    if (auto key = ReadKey(path, true)) return *key;
    RefuseKey("Serve il file della chiave leggibile", path);
}

std::string Encipher(const std::vector<unsigned char>& key, const std::string& clear,
                     const std::string& prefix) {
    const std::vector<unsigned char> nonce = RandomBytes(kNonceBytes);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::vector<unsigned char> out(clear.size() + kTagBytes);
    int len = 0, tail = 0;
    unsigned char tag[kTagBytes];
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &len,
                          reinterpret_cast<const unsigned char*>(clear.data()),
                          static_cast<int>(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) != 1)
        vb::Raise(32000, "ProtectSecret", "Cifratura non riuscita");
    return prefix + Hex(nonce.data(), nonce.size()) +
           Hex(out.data(), static_cast<std::size_t>(len + tail)) + Hex(tag, kTagBytes);
}

// The clear text of the hex after a prefix, or nothing when damaged.
std::optional<std::string> Decipher(const std::vector<unsigned char>& key,
                                    const std::vector<unsigned char>& all) {
    if (all.size() < static_cast<std::size_t>(kNonceBytes + kTagBytes)) return std::nullopt;
    const unsigned char* nonce = all.data();
    const unsigned char* body = all.data() + kNonceBytes;
    const int bodyLen = static_cast<int>(all.size()) - kNonceBytes - kTagBytes;
    std::vector<unsigned char> tag(all.end() - kTagBytes, all.end());
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::vector<unsigned char> out(static_cast<std::size_t>(bodyLen) + 1);
    int len = 0, tail = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &len, body, bodyLen) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &tail) != 1)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out.data()),
                       static_cast<std::size_t>(len + tail));
}

std::vector<unsigned char> Derive(const std::string& text, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(text.data(), static_cast<int>(text.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        vb::Raise(32000, "HashSecret", "Calcolo della password non riuscito");
    return out;
}

} // namespace

std::string SecretKeyPath() {
    return NativePath(GetWindowsDirectory() + "/kora62.key");
}

bool IsProtectedSecret(const std::string& text) {
    return text.rfind(kCipherPrefix, 0) == 0;
}

std::string ProtectSecret(const std::string& clear) {
    if (clear.empty()) return {};
    return Encipher(InstallationKey(), clear, kCipherPrefix);
}

std::optional<std::string> RevealSecret(const std::string& stored) {
    if (stored.empty()) return std::string();
    if (!IsProtectedSecret(stored)) return std::nullopt;
    auto all = FromHex(stored.substr(kCipherPrefix.size()));
    if (!all) return std::nullopt;
    try {
        return Decipher(InstallationKey(), *all);
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

std::string SharedSecretKeyPath(const std::string& sharedFile) {
    std::filesystem::path path(ResolvePathNoCase(sharedFile));
    path.replace_extension(".KEY");
    return ResolvePathNoCase(ProgramPath(path.string()));
}

bool IsSharedSecret(const std::string& text) {
    return text.rfind(kSharedPrefix, 0) == 0;
}

std::string ProtectSharedSecret(const std::string& clear, const std::string& sharedFile) {
    if (clear.empty()) return {};
    return Encipher(SharedKey(SharedSecretKeyPath(sharedFile), true), clear, kSharedPrefix);
}

std::optional<std::string> RevealSharedSecret(const std::string& stored,
                                              const std::string& sharedFile) {
    if (stored.empty()) return std::string();
    if (!IsSharedSecret(stored)) return std::nullopt;
    auto all = FromHex(stored.substr(kSharedPrefix.size()));
    if (!all) return std::nullopt;
    // A missing or untrusted key raises, naming the file it needs.
    return Decipher(SharedKey(SharedSecretKeyPath(sharedFile), false), *all);
}

std::string RandomToken(std::size_t count) {
    const std::vector<unsigned char> bytes = RandomBytes(count);
    return Hex(bytes.data(), bytes.size());
}

std::string HashSecret(const std::string& text) {
    const std::vector<unsigned char> salt = RandomBytes(kSaltBytes);
    const std::vector<unsigned char> hash = Derive(text, salt, kIterations);
    return kHashPrefix + std::to_string(kIterations) + "$" + Hex(salt.data(), salt.size()) + "$" +
           Hex(hash.data(), hash.size());
}

std::size_t SecretHashLength() {
    return kHashPrefix.size() + std::to_string(kIterations).size() + 1 + kSaltBytes * 2 + 1 +
           kHashBytes * 2;
}

bool IsSecretHash(const std::string& stored) {
    return stored.rfind(kHashPrefix, 0) == 0;
}

bool SecretMatches(const std::string& stored, const std::string& text) {
    if (!IsSecretHash(stored)) return false;
    std::vector<std::string> parts = vb::Split(stored.substr(kHashPrefix.size()), "$");
    if (parts.size() != 3 || parts[0].empty()) return false;
    int iterations = 0;
    for (char c : parts[0]) {
        if (c < '0' || c > '9' || iterations > kMaxIterations) return false;
        iterations = iterations * 10 + (c - '0');
    }
    auto salt = FromHex(parts[1]);
    auto expected = FromHex(parts[2]);
    if (iterations <= 0 || iterations > kMaxIterations || !salt || !expected ||
        expected->size() != kHashBytes)
        return false;
    const std::vector<unsigned char> actual = Derive(text, *salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected->data(), kHashBytes) == 0;
}

} // namespace win
