#include "common/SettingSecret.h"

#include "platform/vb/Error.h"
#include "platform/win/Secrets.h"

namespace kora {

std::string SettingKeyPath() {
    return win::SecretKeyPath();
}

bool IsEncipheredSetting(const std::string& stored) {
    return win::IsProtectedSecret(stored);
}

std::string EncipherSetting(const std::string& plain) {
    return win::ProtectSecret(plain);
}

std::string DecipherSetting(const std::string& stored) {
    if (!IsEncipheredSetting(stored)) return stored;
    auto plain = win::RevealSecret(stored);
    if (!plain) vb::Raise(32000, "DecipherSetting", "Impostazione cifrata non leggibile");
    return *plain;
}

std::string EncipherSharedSetting(const std::string& plain, const std::string& sharedFile) {
    return win::ProtectSharedSecret(plain, sharedFile);
}

bool IsSharedSetting(const std::string& stored) {
    return stored.empty() || win::IsSharedSecret(stored);
}

std::string DecipherSharedSetting(const std::string& stored, const std::string& sharedFile) {
    if (!win::IsSharedSecret(stored)) return DecipherSetting(stored);
    const std::string keyPath = win::SharedSecretKeyPath(sharedFile);
    std::optional<std::string> plain;
    try {
        plain = win::RevealSharedSecret(stored, sharedFile);
    } catch (const vb::Error&) {
        plain.reset();
    }
    if (!plain)
        vb::Raise(32000, "DecipherSetting",
                  "Impostazione cifrata non leggibile: serve il file " + keyPath +
                      " leggibile da questa postazione");
    return *plain;
}

} // namespace kora
