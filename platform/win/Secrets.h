#pragma once
// Protected data and hashing services of this installation, the one home of
// both. Secrets are enciphered with AES-256-GCM under a key of the
// installation: 32 random bytes (hex) in the file "kora62.key" of the
// Windows folder, made exclusively on first use, readable by its owner only.
// Passwords are kept as salted PBKDF2-HMAC-SHA256 hashes.

#include <cstddef>
#include <optional>
#include <string>

namespace win {

// "ENC1:" followed by the hex of nonce, cipher text and tag; "" stays "".
std::string ProtectSecret(const std::string& clear);
// The clear text of a protected value; nothing when the value is not one of
// ours, is damaged or was made under another key. "" gives "".
std::optional<std::string> RevealSecret(const std::string& stored);
bool IsProtectedSecret(const std::string& text);
// Path of the installation key file.
std::string SecretKeyPath();

// Secrets kept in a file that several stations share (the database INI):
// "ENC2:" and the same layout, under the key file beside the shared file
// ("<file>.KEY"), made on first use readable by the owner and the file's
// group only. Every station of that database reaches it; no other user does.
std::string SharedSecretKeyPath(const std::string& sharedFile);
bool IsSharedSecret(const std::string& text);
std::string ProtectSharedSecret(const std::string& clear, const std::string& sharedFile);
// Nothing when the value is not one of these or is damaged; a key file that
// is missing, unreadable or open to others raises 32000 naming the file.
std::optional<std::string> RevealSharedSecret(const std::string& stored,
                                              const std::string& sharedFile);

// "$PBKDF2$<iterations>$<salt>$<hash>", hex; the text is hashed as given.
std::string HashSecret(const std::string& text);
bool IsSecretHash(const std::string& stored);
// True when text is the one hashed into stored; a damaged hash matches nothing.
bool SecretMatches(const std::string& stored, const std::string& text);
// Length of every value HashSecret gives.
std::size_t SecretHashLength();

// Hex text of count random bytes from the system's generator.
std::string RandomToken(std::size_t count = 16);

} // namespace win
