#pragma once
// The chain of procedure names an error collects on its way up: a procedure
// that can fail catches its errors, records them under its own name
// (ErrSave), releases what it holds and passes the error on (ErrRaise). The
// outermost handler ends the chain with ShowError. The pending error is the
// runtime's Err object (vb::Err()).

#include <cstdint>
#include <optional>
#include <string>

namespace kora {

// The process-wide error record. Numbers are kept as 32-bit values so that
// automation errors outside the 16-bit range are not lost on the way up.
struct ErrStateRecord {
    std::int32_t Number = 0;      // last saved or reported; 0 after ErrClear
    std::int32_t SavedNumber = 0; // the number the chain carries
    std::string Description;      // innermost description (upper case above 31999)
    std::string Source;           // first source, then ";" and each procedure name
};
ErrStateRecord& ErrState();

// `ErrSave` (where): records the pending error under the procedure name.
void ErrSave(const std::optional<std::string>& where = std::nullopt);
// Inside a catch block: makes the exception in flight the pending error, then ErrSave.
void ErrSaveCurrent(const std::optional<std::string>& where = std::nullopt);
// `ErrRaise`: raises the recorded error again (nothing when none is recorded).
void ErrRaise();
// `ErrClear` (force).
void ErrClear(bool force = false);
// `ShowError` (useSaved, owner, quiet): reports, logs and clears; the number
// reported, 0 when nothing was. The owner window is accepted and not used.
int ShowError(bool useSaved = false, const void* owner = nullptr, bool quiet = false);
// `ErrorText` (number): the runtime's message for an error number.
std::string ErrorText(int number);
// The recorded chain kept aside and put back (number, description, source).
void ErrStateBackup();
void ErrStateRestore();

} // namespace kora
