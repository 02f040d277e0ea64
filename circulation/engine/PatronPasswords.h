#pragma once
// The password change a patron runs at the desk, on the catalogue's patron
// table.

namespace kora {

// The new password is stored as a salted hash. False when it was changed.
bool Change_UserPassword();

} // namespace kora
