#pragma once
// Shared files opened by number with Windows share modes (File_Open), their
// close and delete, buffered binary reading and writing, and the trace file.

#include <cstdint>
#include <string>

#include "platform/win/SharedFile.h"

namespace kora {

// File_Open flag bits.
namespace fileflag {
inline constexpr int Read = 1;
inline constexpr int Write = 2;
inline constexpr int ReadWrite = 4;
inline constexpr int Append = 8;
inline constexpr int MayCreate = 16;
inline constexpr int Truncate = 32;
inline constexpr int MustNotExist = 64;
inline constexpr int Text = 128;
inline constexpr int Binary = 256;
} // namespace fileflag

// File_Open share values.
namespace fileshare {
inline constexpr int Default = 0;
inline constexpr int Exclusive = 16;
inline constexpr int DenyWrite = 32;
inline constexpr int DenyRead = 48;
inline constexpr int Shared = 64;
} // namespace fileshare

// While on, File_Open writes its failures to the trace file. Off at start.
inline bool FileTraceEnabled = false;

// `File_Open` (path, flags, share, record length, file number): 0 open, 53
// missing, 58 present though it must not be, 255 invalid flags, -1 failed.
// Never raises; a denied access is waited out for 3 s.
std::int16_t File_Open(const std::string& path, int flags, int share, std::int16_t& recordLength,
                       std::int16_t& fileNumber);
// `CloseFile`: closes and sets the number to 0.
void CloseFile(std::int16_t& fileNumber);
// `KillFile`: 0, or the runtime's error number of the deletion.
std::int16_t KillFile(const std::string& path);
bool FileReadable(const std::string& path);
// `CopyFileLz` (source, target): true when the copy failed.
bool CopyFileLz(const std::string& source, const std::string& target);
bool FileAtEnd(std::int16_t fileNumber);

std::int16_t FlushText(std::string& pending, std::int16_t fileNumber);
std::int16_t BufferText(std::string& pending, std::int16_t fileNumber, const std::string& value);
std::int16_t BufferInteger(std::string& pending, std::int16_t fileNumber, std::int16_t value);
std::int16_t BufferSingle(std::string& pending, std::int16_t fileNumber, float value);
std::int16_t BufferLong(std::string& pending, std::int16_t fileNumber, std::int32_t value);
std::int16_t ReadBufferedInteger(std::string& buffer, std::int16_t fileNumber, std::int16_t& value);
std::int16_t ReadBufferedLong(std::string& buffer, std::int16_t fileNumber, std::int32_t& value);
std::int16_t ReadBufferedText(std::string& buffer, std::int16_t fileNumber, std::string& value,
                              int length);

// `StartTrace` (path): "" is FILE.LOG in the program folder; the file starts afresh.
void StartTrace(const std::string& path);
// `TraceLog` (text): one line "yyyy-mm-dd hh-nn-ss>text"; nothing without a trace file.
void TraceLog(const std::string& text);
std::string TraceFile();

// The open file behind a number (nullptr when none), for the readers and
// writers of later subsystems.
win::SharedFile* FileOfNumber(std::int16_t fileNumber);
// Text files: one line written with CR LF ("Print #"), one line read without
// its line end ("Line Input #"); false at the end of the file or on failure.
bool FilePrintLine(std::int16_t fileNumber, const std::string& line);
bool FileLineInput(std::int16_t fileNumber, std::string& line);
// Raw bytes at the file's current position.
bool FileWrite(std::int16_t fileNumber, const std::string& bytes);
std::string FileRead(std::int16_t fileNumber, std::size_t count);

} // namespace kora
