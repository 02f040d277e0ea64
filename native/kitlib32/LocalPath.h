#pragma once
// Stored paths may carry a drive and "\" separators; Linux knows neither.

#include <string>

namespace kitlib {

// The path as the file system takes it: a leading "X:" dropped, every "\"
// turned into "/".
std::string LocalPath(const char* path);

// The Windows folder (where the registry store lives): $KORA62_WINDIR, else
// $XDG_CONFIG_HOME/kora62, else $HOME/.config/kora62; created when missing.
// Empty when it cannot be made.
std::string WindowsFolder();

} // namespace kitlib
