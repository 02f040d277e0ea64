#pragma once
// The folders the program expects of Windows. All texts are program paths
// (1252, "/" separators).
//   program folder: $KORA62_HOME, else $XDG_DATA_HOME/kora62 (~/.local/share/kora62)
//   Windows folder: $KORA62_WINDIR, else $XDG_CONFIG_HOME/kora62 (~/.config/kora62)
//   system folder:  the Windows folder's "system"
//   temporary:      $TMPDIR, else /tmp
// The first three are created when missing.

#include <cstdint>
#include <string>

namespace win {

// Without a final "/", as App.Path.
std::string ProgramFolder();

// Without a final "/", as Windows reports them.
std::string GetWindowsDirectory();
std::string GetSystemDirectory();

// With a final "/", as Windows reports it.
std::string GetTempPath();

// Buffer forms with the Windows rules: the length copied without the NUL,
// or, when the buffer is too small, the size needed with the NUL (nothing
// copied); 0 on failure.
std::uint32_t GetWindowsDirectory(char* buffer, std::uint32_t size);
std::uint32_t GetSystemDirectory(char* buffer, std::uint32_t size);
std::uint32_t GetTempPath(std::uint32_t size, char* buffer);

// The temporary folder of an INI file: its [_Tmp_] Path when set, else
// GetTempPath; with a final "/".
std::string TempFolderOf(const std::string& iniPath);

} // namespace win
