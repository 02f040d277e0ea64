#pragma once
// Stored paths may carry a drive and "\" separators; Linux knows neither.

#include <string>

namespace kitlib {

// The path as the file system takes it: a leading "X:" dropped, every "\"
// turned into "/", and the 1252 text of the caller made UTF-8.
std::string LocalPath(const char* path);

// A UTF-8 text of the file system as the caller's 1252 text.
std::string ProgramText(const std::string& fileSystemText);

// The Windows folder (where the registry store lives): $KORA62_WINDIR, else
// $XDG_CONFIG_HOME/kora62, else $HOME/.config/kora62; created when missing.
// Empty when it cannot be made.
std::string WindowsFolder();

} // namespace kitlib
