#pragma once
// The password change a patron runs at the desk, on the catalogue's patron
// table.

#include <string>

namespace kora {

class DbDefinition;

// Stores a patron's password as a salted hash in the open database's
// patrons table (the password change and the demo's patrons).
void StorePassword(DbDefinition& db, const std::string& code, const std::string& password);

// The new password is stored as a salted hash. False when it was changed.
bool Change_UserPassword();

} // namespace kora
