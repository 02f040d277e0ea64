#pragma once
// Tick count, computer name and beeps.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/WinError.h"

namespace win {

// Milliseconds, 32 bits, wrapping after about 49.7 days; from the runtime's
// replaceable clock, so tests move it by hand. Compare two readings with
// vb::TicksElapsed, never with < or >.
std::uint32_t GetTickCount();

// The host name up to its first ".", in upper case (Windows computer names
// are upper case). Texts in 1252.
std::string GetComputerName();
// Buffer form: size in and out. Too small a buffer gives false,
// ERROR_BUFFER_OVERFLOW and the size needed, NUL included, in size.
bool GetComputerName(char* buffer, DWORD* size);

// Message-box sound types: 0 (MB_OK), 16 stop, 32 question, 48 exclamation,
// 64 information, 0xFFFFFFFF the simple beep.
bool MessageBeep(std::uint32_t type);

// The windows layer plays the sound; without a handler a bell goes to the
// terminal when there is one. Tests install a recorder.
using BeepHandler = std::function<void(std::uint32_t type)>;
void SetBeepHandler(BeepHandler handler);

} // namespace win
