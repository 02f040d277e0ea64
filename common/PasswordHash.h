#pragma once
// Salted password hashes and unguessable tokens. Patron passwords are kept
// as PBKDF2-HMAC-SHA256 hashes; a password is compared as the desk always
// compared it, without regard to letter case or trailing blanks, so the
// typed text is normalised before it is hashed. Values stored in clear by
// earlier versions are still accepted until the patron changes them.

#include <cstddef>
#include <string>

namespace kora {

// The stored form of a password: "$PBKDF2$<iterations>$<salt>$<hash>", hex.
std::string HashPassword(const std::string& password);
// True when the stored value is a hash made by HashPassword.
bool IsPasswordHash(const std::string& stored);
// True when typed is the password of the stored value (hash or clear text).
// An empty stored value matches nothing: "no password" is decided by the caller.
bool PasswordMatches(const std::string& stored, const std::string& typed);
// Length of every value HashPassword gives.
std::size_t PasswordHashLength();
// Hex text of count random bytes from the system's generator.
std::string RandomToken(std::size_t count = 16);

} // namespace kora
