/*
 * Hands the catalogue server's password work to the win secret functions; PasswordHash alone adds
 * behaviour, catching a raised vb::Error.
 */
#include "platform/outside/CatalogueSecret.h"

#include "platform/vb/Error.h"
#include "platform/win/Secrets.h"

namespace outside {

bool IsProtectedSecret(const std::string& text) {
    return win::IsProtectedSecret(text);
}

std::string ProtectSecret(const std::string& clear) {
    return win::ProtectSecret(clear);
}

std::optional<std::string> RevealSecret(const std::string& stored) {
    return win::RevealSecret(stored);
}

std::string PasswordHash(const std::string& password) {
    try {
        return win::HashSecret(password);
    } catch (const vb::Error&) {
        // A caller learns that hashing failed only from the empty text.
        return {};
    }
}

bool PasswordMatches(const std::string& stored, const std::string& password) {
    return win::SecretMatches(stored, password);
}

} // namespace outside
