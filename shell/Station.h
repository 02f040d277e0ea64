#pragma once
// The station: its name (the menu profile), the user and group it gives
// through the database INI, the identified operator, the login checks and
// the operator access code.

#include "common/IniProfile.h"

#include <string>

namespace kora::shell {

struct StationState {
    std::string Name;
    std::string User;
    std::string Group;
    std::string OperatorCode;
    std::string OperatorName;
};
StationState& Station();

// `SetProfile` (name): station name, then user ([USERS] name or DEFAULT)
// and group ([GROUPS] user or DEFAULT) of the database INI.
void SetProfile(const std::string& name, const IniProfile& dbIni);
// `GetProfile`: the station name; an empty one also clears user and group.
std::string GetProfile();

// What a login key may do, from the database INI:
//   [MENU]        <key>=<menu file>   the key exists (DEFAULT always does)
//   [LOGINS]      <key>=<salted hash> the key's password, when it has one
//   [MAINTENANCE] <key>=S             the key opens the maintenance console
enum class LoginCheck { Accepted, UnknownKey, WrongPassword };
bool LoginNeedsPassword(const std::string& key, const IniProfile& dbIni);
LoginCheck CheckLogin(const std::string& key, const std::string& password, const IniProfile& dbIni);
bool ProfileGrantsMaintenance(const std::string& key, const IniProfile& dbIni);

// The operator access code: "[PARMS] ACCESSCODE" of the application INI, a
// salted hash; without it no code is accepted. A use is written to the
// database log.
bool IsOperatorAccessCode(const std::string& typed, const IniProfile& appIni);
std::string AccessCodeSetting(const std::string& code);

} // namespace kora::shell
