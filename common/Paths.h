#pragma once
// Paths taken apart and put together, the temporary folder and unique
// temporary names, folder tests and searches, the checks the file dialog
// applies to a proposed name, packed DOS dates and small helpers.
//
// Paths may use "\" or "/"; a leading "X:" is a drive as a stored path
// carries it. Routines that add a separator add the one the text already
// uses ("\" when it holds one), else "/".

#include <cstdint>
#include <optional>
#include <string>

#include "common/StringUtilities.h"

namespace kora {

struct PathParts {
    std::string drive;
    std::string folder;
    std::string name;
    std::string extension;
};

// `PathSplit` (path, drive, folder, name, extension), through kitlib32's SplitPath.
void PathSplit(const std::string& path, std::string& drive, std::string& folder, std::string& name,
               std::string& extension);
PathParts SplitPathParts(const std::string& path);
std::string DriveOf(const std::string& path);
std::string FileExtOf(const std::string& path);
std::string FileBaseName(const std::string& path);
std::string FileNameOf(const std::string& path);
std::string FolderOf(const std::string& path);
std::string PathNoExt(const std::string& path);
std::string WithBackslash(const std::string& text);
std::string CurrentDrive();
std::string TempFolder();
// `TempFileName` (folder, extension): a new file, created empty and
// exclusively, so that no other process can take the same name; "" on failure.
// A missing folder is the temporary folder.
std::string TempFileName(const std::optional<std::string>& folder, const std::string& extension);
bool FolderExists(const std::string& folder);
// `FindFiles` (folder, pattern, attributes, list, maximum): paths indexed from 1.
int FindFiles(const std::string& folder, const std::string& pattern, int attributes,
              BoundedArray<std::string>& list, int maximum);

// Fault bits of the path checks.
namespace pathfault {
inline constexpr int Blanks = 1;
inline constexpr int NoDrive = 2;
inline constexpr int EmptyName = 4;
inline constexpr int NoFolder = 64;
inline constexpr int FolderEnds = 128;
inline constexpr int DriveLength = 256;
inline constexpr int DriveLetter = 512;
inline constexpr int BadCharacter = 1024;
inline constexpr int FolderExtension = 2048;
} // namespace pathfault

// A path rooted at "/" needs no drive on this platform: CheckPath and
// CheckPathText count its drive as present.
int CheckPath(const std::string& path);
int CheckPathText(const std::string& text);
int CheckDrivePart(const std::string& drive);
int CheckFolderPart(const std::string& folder);
int CheckNamePart(const std::string& name);
int CheckExtPart(const std::string& extension);

int DosDateDay(std::int16_t packed);
int DosDateMonth(std::int16_t packed);
int DosDateYear(std::int16_t packed);

// `CanConvertText` (text, field type): the standard conversion of the DAO type succeeds.
bool CanConvertText(const std::string& text, int fieldType);
std::string WithNul(const std::string& text);
// `TimeStampKey`: month, day and 8 digits of milliseconds since midnight.
std::string TimeStampKey();

} // namespace kora
