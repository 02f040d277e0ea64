#include "common/PasswordHash.h"

#include "platform/vb/Strings.h"
#include "platform/win/Secrets.h"

namespace kora {

namespace {

// The form in which two passwords that the desk takes as equal are equal.
std::string Normalised(const std::string& password) {
    return vb::UCase(vb::RTrim(password));
}

} // namespace

std::string RandomToken(std::size_t count) {
    return win::RandomToken(count);
}

std::string HashPassword(const std::string& password) {
    return win::HashSecret(Normalised(password));
}

std::size_t PasswordHashLength() {
    return win::SecretHashLength();
}

bool IsPasswordHash(const std::string& stored) {
    return win::IsSecretHash(stored);
}

bool PasswordMatches(const std::string& stored, const std::string& typed) {
    if (vb::RTrim(stored).empty()) return false;
    if (!IsPasswordHash(stored)) return Normalised(stored) == Normalised(typed);
    return win::SecretMatches(stored, Normalised(typed));
}

} // namespace kora
