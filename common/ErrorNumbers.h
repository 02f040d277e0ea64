#pragma once
// The program's own error numbers.

namespace kora {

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

} // namespace kora
