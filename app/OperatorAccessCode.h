#pragma once
// The operator access code of the station (a salted hash in the application
// INI) is the one check behind every override that asks for it: the record
// and list windows' Shift+F12 and the desk's limits.

namespace kora {

// Installs the station's check in the record window's and the loan engine's
// access-code hooks.
void InstallOperatorAccessCode();

} // namespace kora
