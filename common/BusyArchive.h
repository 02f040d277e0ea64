#pragma once
// The "archive busy" errors: the data engine's lock and conflict numbers (the
// list is the engine layer's, dao::IsBusyError) and the program's own record
// lock errors, and the operator's choice to try again.

namespace kora {

// True for the database engine's lock and conflict errors and 32006, 32007.
bool IsBusyArchiveError(int number);
// `AskRetryBusy` (number): true when the operator asks to try again.
bool AskRetryBusy(int& number);

} // namespace kora
