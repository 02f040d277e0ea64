#include "shell/Station.h"

#include "common/DatabaseLog.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Strings.h"

namespace kora::shell {

StationState& Station() {
    static StationState state;
    return state;
}

namespace {
std::string Read(const std::string& section, const std::string& key, const IniProfile& ini) {
    if (key.empty() || ini.Path.empty()) return {};
    return ReadIni(section, key, std::string(), ini);
}
} // namespace

void SetProfile(const std::string& name, const IniProfile& dbIni) {
    StationState& s = Station();
    s.Name = name;
    s.User = Read("USERS", name, dbIni);
    if (s.User.empty()) s.User = Read("USERS", "DEFAULT", dbIni);
    s.Group = Read("GROUPS", s.User, dbIni);
    if (s.Group.empty()) s.Group = Read("GROUPS", "DEFAULT", dbIni);
}

std::string GetProfile() {
    StationState& s = Station();
    if (s.Name.empty()) {
        s.User.clear();
        s.Group.clear();
    }
    return s.Name;
}

bool LoginNeedsPassword(const std::string& key, const IniProfile& dbIni) {
    return !Read("LOGINS", vb::UCase(key), dbIni).empty();
}

LoginCheck CheckLogin(const std::string& key, const std::string& password,
                      const IniProfile& dbIni) {
    std::string upper = vb::UCase(key);
    if (upper != "DEFAULT" && Read("MENU", upper, dbIni).empty()) return LoginCheck::UnknownKey;
    std::string stored = Read("LOGINS", upper, dbIni);
    if (!stored.empty() && !outside::PasswordMatches(stored, password))
        return LoginCheck::WrongPassword;
    return LoginCheck::Accepted;
}

bool ProfileGrantsMaintenance(const std::string& key, const IniProfile& dbIni) {
    return vb::UCase(vb::Trim(Read("MAINTENANCE", vb::UCase(key), dbIni))) == "S";
}

bool IsOperatorAccessCode(const std::string& typed, const IniProfile& appIni) {
    std::string stored = Read("PARMS", "ACCESSCODE", appIni);
    if (stored.empty() || typed.empty() || !outside::PasswordMatches(stored, typed)) return false;
    WriteLog("Stazione " + Station().Name + ": accesso con il codice operatore", true);
    return true;
}

std::string AccessCodeSetting(const std::string& code) {
    return outside::PasswordHash(code);
}

} // namespace kora::shell
