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

} // namespace kora
