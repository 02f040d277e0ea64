#pragma once
// Passwords of the catalogue server kept enciphered wherever the system
// stores them (database list, archive list, the server's own settings),
// through the installation's protected-data service (win::ProtectSecret).

#include <optional>
#include <string>

namespace outside {

// The stored form of a password; "" stays "".
std::string ProtectSecret(const std::string& clear);
// The password of a stored form; nothing when it is not one of ours or does
// not decipher with this installation's key. "" gives "".
std::optional<std::string> RevealSecret(const std::string& stored);
bool IsProtectedSecret(const std::string& text);

// Salted hashes of passwords and access codes (win::HashSecret), compared
// exactly as typed.
std::string PasswordHash(const std::string& password);
bool PasswordMatches(const std::string& stored, const std::string& password);

} // namespace outside
