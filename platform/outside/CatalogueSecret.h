#pragma once
// Passwords of the catalogue server kept enciphered wherever the system
// stores them (database list, archive list, the server's own settings).
// AES-256-GCM with a key of this installation: 32 random bytes in the file
// "qclisvr.key" of the Windows folder, made on first use, readable by its
// owner only. The stored form is "ENC1:" and base64 of nonce, text and tag.

#include <optional>
#include <string>

namespace outside {

// The stored form of a password; "" stays "".
std::string ProtectSecret(const std::string& clear);
// The password of a stored form; nothing when it is not one of ours or does
// not decipher with this installation's key. "" gives "".
std::optional<std::string> RevealSecret(const std::string& stored);
bool IsProtectedSecret(const std::string& text);

// Salted hashes of passwords and access codes:
// "PBKDF2-SHA256$iterations$salt$hash" (PBKDF2-HMAC-SHA256, hex).
std::string PasswordHash(const std::string& password);
bool PasswordMatches(const std::string& stored, const std::string& password);

} // namespace outside
