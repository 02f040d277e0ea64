#pragma once
// The program's error convention. A procedure that can fail catches its
// errors, records them under its own name (ErrSave), releases what it holds
// and passes the error on with the growing chain of names (ErrRaise):
//
//     try { ... } catch (...) { kora::ErrSaveCurrent("MyProc"); }
//     { kora::ErrLockGuard quiet; /* release, errors ignored */ }
//     kora::ErrRaise();
//
// The outermost handler ends the chain with ShowError. The pending error is
// the runtime's Err object (vb::Err()).

#include <chrono>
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

// While set, ErrSave, ErrRaise and ShowError do nothing and ErrClear clears
// only when forced: clean-up code cannot overwrite the error being reported.
inline bool ErrLock = false;
// The busy flag: event handlers return at once while it is set.
inline bool EventLock = false;

// Sets ErrLock for its lifetime and puts the previous value back.
class ErrLockGuard {
public:
    ErrLockGuard() : m_previous(ErrLock) { ErrLock = true; }
    ~ErrLockGuard() { ErrLock = m_previous; }
    ErrLockGuard(const ErrLockGuard&) = delete;
    ErrLockGuard& operator=(const ErrLockGuard&) = delete;

private:
    bool m_previous;
};

// Sets EventLock for its lifetime and puts the previous value back.
class EventLockGuard {
public:
    EventLockGuard() : m_previous(EventLock) { EventLock = true; }
    ~EventLockGuard() { EventLock = m_previous; }
    EventLockGuard(const EventLockGuard&) = delete;
    EventLockGuard& operator=(const EventLockGuard&) = delete;

private:
    bool m_previous;
};

// The program's own error numbers.
inline constexpr int ErrGeneral = 32000;
inline constexpr int ErrServer = 32001;
inline constexpr int ErrJournal = 32002;
inline constexpr int ErrFieldInvalid = 32003;
inline constexpr int ErrRollbackState = 32004;
inline constexpr int ErrTransState = 32005;
inline constexpr int ErrRecordLock = 32006;
inline constexpr int ErrRecordUnlock = 32007;
inline constexpr int ErrFieldFormat = 32008;
inline constexpr int ErrPrinting = 32009;
inline constexpr int ErrIniWrite = 32010;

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
// True for the database engine's lock and conflict errors and 32006, 32007.
bool IsBusyArchiveError(int number);
// `AskRetryBusy` (number): true when the operator asks to try again.
bool AskRetryBusy(int& number);
// `ErrorText` (number): the runtime's message for an error number.
std::string ErrorText(int number);
// Message pumping under the busy flag.
void SafeDoEvents();
void ShortPause();
void ErrStateBackup();

// The clock of a retry loop: started at the first failure, expired once the
// program's tick count (wrap-safe) has advanced by the given milliseconds, or
// that much real time has gone by when the tick count stands still (a test's clock).
class RetryDeadline {
public:
    RetryDeadline();
    bool Expired(std::uint32_t milliseconds) const;

private:
    std::uint32_t m_startTick;
    std::chrono::steady_clock::time_point m_startReal;
};
void ErrStateRestore();

// The captured-error record, filled by ErrCapture.
struct ErrInfoRecord {
    std::string Description;
    std::int32_t HelpContext = 0;
    std::string HelpFile;
    std::int32_t LastDllError = 0;
    std::int32_t Number = 0;
    std::string Source;
};
ErrInfoRecord& ErrInfo();
void ErrCapture(const std::optional<std::int32_t>& number = std::nullopt,
                const std::optional<std::string>& source = std::nullopt,
                const std::optional<std::string>& description = std::nullopt,
                const std::optional<std::string>& helpFile = std::nullopt,
                const std::optional<std::int32_t>& helpContext = std::nullopt,
                const std::optional<std::int32_t>& lastDllError = std::nullopt);
void GetErrInfo(std::int32_t* number = nullptr, std::string* source = nullptr, std::string* description = nullptr,
                std::string* helpFile = nullptr, std::int32_t* helpContext = nullptr,
                std::int32_t* lastDllError = nullptr);
void ClearErrInfo();
[[noreturn]] void RaiseErrInfo();
std::int32_t ErrInfoNumber();
bool HasErrInfo();
bool IsUserErrInfo();
int ShowErrInfo(const std::optional<std::string>& text = std::nullopt,
                const std::optional<int>& flags = std::nullopt);

} // namespace kora
