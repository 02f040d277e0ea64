#pragma once
// Program paths and the file system. Paths inside the program are 1252
// text that may use "\" or "/" and may carry a drive ("C:"); the file system
// wants UTF-8 with "/". Windows finds files without regard to the case of
// their names, so every lookup here falls back to a case-blind search of the
// folder when the exact name is missing.

#include <optional>
#include <string>
#include <string_view>

namespace win {

// 1252 program path to a UTF-8 file-system path: "\" becomes "/", a
// leading drive "X:" is dropped. Nothing is looked up.
std::string NativePath(std::string_view programPath);

// UTF-8 file-system path back to program text (1252).
std::string ProgramPath(std::string_view nativePath);

// NativePath with every component found without regard to case: the exact
// name when it exists, else the first name of the folder (in byte order)
// equal to it ignoring case. Components that exist in no case are kept as
// given, so a file about to be created keeps its new name.
std::string ResolvePathNoCase(std::string_view programPath);

// The entry of the folder whose name equals `name` ignoring case, as a full
// program path; nothing when the folder holds none.
std::optional<std::string> FindFileNoCase(std::string_view folder, std::string_view name);

// Byte compare ignoring 1252 case.
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace win
