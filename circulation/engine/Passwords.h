#pragma once
// Asking for and changing passwords through the program's prompt box.

#include <functional>
#include <string>

namespace kora {

class DbDefinition;

// Longest password the prompts take.
inline constexpr int MaxPasswordLength = 32;

// How a typed password is judged; the stored value stays with the checker.
using PasswordCheck = std::function<bool(const std::string& typed)>;

// False when the typed password passes; true when the attempts ran out or
// the operator cancelled.
bool AskPassword(const PasswordCheck& check, int attempts);
// The same against an expected text (case and trailing blanks ignored).
bool AskPassword(const std::string& expected, int attempts);
// Asks for a new password twice. When hasCurrent, the current one is asked
// first through check. False when a new non-empty password was given and
// confirmed: it is returned in password.
bool ChangePassWord(std::string& password, bool hasCurrent, const PasswordCheck& check,
                    int attempts);
// Stores a patron's password as a salted hash in the open database's
// patrons table (the password change and the demo's patrons).
void StorePassword(DbDefinition& db, const std::string& code, const std::string& password);
// The password change a patron runs at the desk; the new password is stored
// as a salted hash. False when it was changed.
bool Change_UserPassword();

} // namespace kora
