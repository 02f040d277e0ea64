#include "common/FileAccess.h"

#include "common/FileNumberHolder.h"
#include "common/IgnoreErrors.h"

#include "common/ErrorConvention.h"
#include "common/Paths.h"
#include "common/TextUtilities.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Err.h"
#include "platform/vb/Format.h"
#include "platform/win/Folders.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kora {

namespace {

struct OpenFile {
    win::SharedFile file;
    bool text = false;
    std::string lineBuffer; // text read ahead by FileLineInput
};

std::map<std::int16_t, std::unique_ptr<OpenFile>> g_files;
std::string g_traceFile;

std::int16_t FreeFileNumber() {
    for (std::int16_t n = 1; n < 512; ++n)
        if (!g_files.count(n)) return n;
    return 0;
}

bool IsDenied(win::DWORD error) {
    return error == win::ERROR_SHARING_VIOLATION || error == win::ERROR_LOCK_VIOLATION;
}

void TraceFailure(const std::string& path, int result) {
    if (FileTraceEnabled) TraceLog("FOE:" + path + " [#" + std::to_string(result) + "]");
}

bool ValidShare(int share) {
    return share == 0 || share == 16 || share == 32 || share == 48 || share == 64;
}

win::FileShare ShareOf(int share) {
    switch (share) {
    case fileshare::Exclusive:
        return win::FileShare::DenyReadWrite;
    case fileshare::DenyWrite:
        return win::FileShare::DenyWrite;
    case fileshare::DenyRead:
        return win::FileShare::DenyRead;
    default:
        return win::FileShare::DenyNone;
    }
}

std::int16_t WritePending(std::string& pending, std::int16_t fileNumber) {
    win::SharedFile* file = FileOfNumber(fileNumber);
    if (!file || !file->Write(pending.data(), pending.size())) return -1;
    pending.clear();
    return 0;
}

std::int16_t AppendAndFlush(std::string& pending, std::int16_t fileNumber,
                            const std::string& bytes) {
    pending += bytes;
    if (pending.size() > 4096) return WritePending(pending, fileNumber);
    return 0;
}

// Makes sure the buffer holds at least `needed` bytes, reading the next block.
bool FillBuffer(std::string& buffer, std::int16_t fileNumber, std::size_t needed) {
    if (buffer.size() >= needed) return true;
    win::SharedFile* file = FileOfNumber(fileNumber);
    if (!file) return false;
    char block[4096];
    std::size_t got = 0;
    if (!file->Read(block, sizeof block, &got)) return false;
    buffer.append(block, got);
    return buffer.size() >= needed;
}

} // namespace

win::SharedFile* FileOfNumber(std::int16_t fileNumber) {
    auto found = g_files.find(fileNumber);
    return found == g_files.end() ? nullptr : &found->second->file;
}

std::int16_t File_Open(const std::string& path, int flags, int share, std::int16_t& recordLength,
                       std::int16_t& fileNumber) {
    using namespace fileflag;
    fileNumber = 0;
    const bool binary = flags & Binary;
    const bool text = !binary && (flags & Text);
    // Checked after the creation rules, as callers see it; an invalid call
    // still changes nothing, not even a file that was to be emptied.
    const bool invalid =
        (!binary && !text) || !(flags & (Read | Write | ReadWrite)) || !ValidShare(share);
    const bool exists = win::FileExists(path);
    if (flags & MayCreate) {
        if ((flags & Read) || ((flags & Truncate) && (flags & MustNotExist))) {
            TraceFailure(path, 255);
            return 255;
        }
        if ((flags & MustNotExist) && exists) {
            TraceFailure(path, 58);
            return 58;
        }
    } else {
        if (flags & (Truncate | MustNotExist)) {
            TraceFailure(path, 255);
            return 255;
        }
        if (!exists) {
            TraceFailure(path, 53);
            return 53;
        }
    }
    if (invalid) {
        TraceFailure(path, 255);
        return 255;
    }

    win::FileAccess access;
    win::FileShare fileShare = ShareOf(share);
    bool atEnd = false;
    if (binary) {
        access = (flags & Read)    ? win::FileAccess::Read
                 : (flags & Write) ? win::FileAccess::Write
                                   : win::FileAccess::ReadWrite;
    } else {
        if (recordLength < 1) recordLength = 512;
        if (flags & Read) {
            access = win::FileAccess::Read;
        } else {
            access = (flags & Write) ? win::FileAccess::Write : win::FileAccess::ReadWrite;
            atEnd = true;
        }
    }
    win::FileCreation creation = !(flags & MayCreate)     ? win::FileCreation::OpenExisting
                                 : (flags & MustNotExist) ? win::FileCreation::CreateNew
                                                          : win::FileCreation::OpenAlways;

    auto entry = std::make_unique<OpenFile>();
    entry->text = text;
    bool truncated = !(flags & Truncate);
    std::optional<RetryDeadline> deadline;
    for (;;) {
        win::DWORD error = win::ERROR_SUCCESS;
        if (!truncated) {
            // Emptied only once the share check lets us write it.
            win::SharedFile emptier;
            error = emptier.Open(path, win::FileAccess::Write, win::FileShare::DenyNone,
                                 win::FileCreation::CreateAlways);
            if (error == win::ERROR_SUCCESS) truncated = true;
        }
        if (error == win::ERROR_SUCCESS) {
            error = entry->file.Open(path, access, fileShare, creation);
            if (error == win::ERROR_SUCCESS && atEnd) {
                entry->file.SeekToEnd();
                // Without the append bit writing starts again at the beginning.
                if (!(flags & Append)) entry->file.Seek(0);
            }
        }
        if (error == win::ERROR_SUCCESS) break;
        if (IsDenied(error)) {
            if (!deadline) deadline.emplace();
            if (!deadline->Expired(3000)) {
                vb::Err().SetNumber(70);
                vb::Err().SetSource("File_Open");
                vb::Err().SetDescription("Permesso negato");
                ErrSave("File_Open");
                ShortPause();
                ErrClear();
                vb::Err().Clear();
                continue;
            }
        } else if (error == win::ERROR_FILE_EXISTS && (flags & MustNotExist)) {
            // Another process created it between the check and the open.
            ErrClear();
            TraceFailure(path, 58);
            return 58;
        }
        entry->file.Close();
        ErrClear();
        vb::Err().Clear();
        TraceFailure(path, -1);
        return -1;
    }
    std::int16_t number = FreeFileNumber();
    if (number == 0) {
        ErrClear();
        TraceFailure(path, -1);
        return -1;
    }
    g_files[number] = std::move(entry);
    fileNumber = number;
    return 0;
}

void CloseFile(std::int16_t& fileNumber) {
    if (fileNumber > 0) {
        g_files.erase(fileNumber);
        fileNumber = 0;
    }
    vb::Err().Clear();
}

std::int16_t KillFile(const std::string& path) {
    win::DWORD error = win::DeleteFile(path);
    vb::Err().Clear();
    if (error == win::ERROR_SUCCESS) return 0;
    return static_cast<std::int16_t>(win::RuntimeErrorOf(error));
}

bool FileReadable(const std::string& path) {
    std::int16_t length = 0;
    std::int16_t number = 0;
    if (File_Open(path, fileflag::Binary | fileflag::Read, fileshare::Shared, length, number) != 0)
        return false;
    CloseFile(number);
    return true;
}

namespace {

// Files made by the old Windows compression tool start with this signature
// and hold an LZSS stream: a 4096-byte window filled with blanks, a flag byte
// per eight items (bit set: a literal byte; clear: two bytes with a 12-bit
// window position and a length of 3 to 18).
const char SzddSignature[8] = {'S', 'Z', 'D', 'D', '\x88', '\xF0', '\x27', '\x33'};

bool ExpandSzdd(const std::string& packed, std::string& expanded) {
    if (packed.size() < 14 || packed.compare(0, 8, std::string(SzddSignature, 8)) != 0)
        return false;
    std::uint32_t length =
        static_cast<std::uint8_t>(packed[10]) | (static_cast<std::uint8_t>(packed[11]) << 8) |
        (static_cast<std::uint8_t>(packed[12]) << 16) |
        (static_cast<std::uint32_t>(static_cast<std::uint8_t>(packed[13])) << 24);
    std::vector<char> window(4096, ' ');
    std::size_t position = 4096 - 16;
    std::size_t in = 14;
    expanded.clear();
    while (in < packed.size() && expanded.size() < length) {
        unsigned char control = static_cast<unsigned char>(packed[in++]);
        for (int bit = 0; bit < 8 && in < packed.size() && expanded.size() < length; ++bit) {
            if (control & (1 << bit)) {
                char c = packed[in++];
                expanded += c;
                window[position] = c;
                position = (position + 1) & 4095;
            } else {
                if (in + 1 >= packed.size()) return false;
                unsigned char low = static_cast<unsigned char>(packed[in++]);
                unsigned char high = static_cast<unsigned char>(packed[in++]);
                std::size_t from = low | ((high & 0xF0) << 4);
                int count = (high & 0x0F) + 3;
                for (int i = 0; i < count && expanded.size() < length; ++i) {
                    char c = window[(from + i) & 4095];
                    expanded += c;
                    window[position] = c;
                    position = (position + 1) & 4095;
                }
            }
        }
    }
    return expanded.size() == length;
}

} // namespace

bool CopyFileLz(const std::string& source, const std::string& target) {
    std::int16_t length = 0;
    std::int16_t in = 0;
    std::int16_t out = 0;
    bool failed = true;
    if (File_Open(source, 257, fileshare::DenyWrite, length, in) == 0 &&
        File_Open(target, 308, fileshare::Exclusive, length, out) == 0) {
        win::SharedFile* from = FileOfNumber(in);
        win::SharedFile* to = FileOfNumber(out);
        std::string content;
        failed = false;
        char block[65536];
        for (;;) {
            std::size_t got = 0;
            if (!from->Read(block, sizeof block, &got)) {
                failed = true;
                break;
            }
            if (got == 0) break;
            content.append(block, got);
        }
        if (!failed) {
            std::string expanded;
            if (content.compare(0, 8, std::string(SzddSignature, 8)) == 0) {
                // A damaged compressed file is a failed copy, not a copy of its bytes.
                failed =
                    !ExpandSzdd(content, expanded) || !to->Write(expanded.data(), expanded.size());
            } else {
                failed = !to->Write(content.data(), content.size());
            }
        }
    }
    CloseFile(in);
    CloseFile(out);
    return failed;
}

bool FileAtEnd(std::int16_t fileNumber) {
    win::SharedFile* file = FileOfNumber(fileNumber);
    if (!file) return true;
    std::int64_t size = file->Size();
    std::int64_t position = file->Position();
    if (size < 0 || position < 0) return true;
    return size < position + 1;
}

std::int16_t FlushText(std::string& pending, std::int16_t fileNumber) {
    if (pending.empty()) return 0;
    return WritePending(pending, fileNumber);
}

std::int16_t BufferText(std::string& pending, std::int16_t fileNumber, const std::string& value) {
    return AppendAndFlush(pending, fileNumber, value);
}

std::int16_t BufferInteger(std::string& pending, std::int16_t fileNumber, std::int16_t value) {
    return AppendAndFlush(pending, fileNumber, IntToBytes(value));
}

std::int16_t BufferSingle(std::string& pending, std::int16_t fileNumber, float value) {
    return AppendAndFlush(pending, fileNumber, SingleToBytes(value));
}

std::int16_t BufferLong(std::string& pending, std::int16_t fileNumber, std::int32_t value) {
    return AppendAndFlush(pending, fileNumber, LongToBytes(value));
}

std::int16_t ReadBufferedInteger(std::string& buffer, std::int16_t fileNumber,
                                 std::int16_t& value) {
    if (!FillBuffer(buffer, fileNumber, 2)) return -1;
    value = BytesToInt(buffer);
    buffer.erase(0, 2);
    return 0;
}

std::int16_t ReadBufferedLong(std::string& buffer, std::int16_t fileNumber, std::int32_t& value) {
    if (!FillBuffer(buffer, fileNumber, 4)) return -1;
    value = BytesToLong(buffer);
    buffer.erase(0, 4);
    return 0;
}

std::int16_t ReadBufferedText(std::string& buffer, std::int16_t fileNumber, std::string& value,
                              int length) {
    std::size_t needed = length > 0 ? static_cast<std::size_t>(length) : 0;
    if (!FillBuffer(buffer, fileNumber, needed)) return -1;
    value = buffer.substr(0, needed);
    buffer.erase(0, needed);
    return 0;
}

void StartTrace(const std::string& path) {
    IgnoreErrors([&] {
        g_traceFile = path.empty() ? WithBackslash(win::ProgramFolder()) + "FILE.LOG" : path;
        KillFile(g_traceFile);
        TraceLog("LOGSTART");
    });
}

std::string TraceFile() {
    return g_traceFile;
}

void TraceLog(const std::string& text) {
    if (g_traceFile.empty()) return;
    // The trace must never trace itself: a failure here is just dropped,
    // with the trace switch put back and the file closed whatever happened.
    IgnoreErrors([&] {
        FileNumberHolder file;
        std::int16_t result = 0;
        {
            const bool tracing = FileTraceEnabled;
            FileTraceEnabled = false;
            std::int16_t length = 0;
            const bool opened = IgnoreErrors([&] {
                result = File_Open(g_traceFile, 156, fileshare::Default, length, file.Number());
            });
            FileTraceEnabled = tracing;
            if (!opened || result != 0) return;
        }
        std::string line = vb::Format(vb::Variant(vb::Date{vb::Now()}), "yyyy-mm-dd hh-nn-ss") +
                           ">" + ReplaceAll(text, "\r\n", "");
        FilePrintLine(file, line);
    });
}

bool FilePrintLine(std::int16_t fileNumber, const std::string& line) {
    win::SharedFile* file = FileOfNumber(fileNumber);
    if (!file) return false;
    std::string bytes = line + "\r\n";
    return file->Write(bytes.data(), bytes.size());
}

bool FileLineInput(std::int16_t fileNumber, std::string& line) {
    auto found = g_files.find(fileNumber);
    if (found == g_files.end()) return false;
    OpenFile& open = *found->second;
    for (;;) {
        auto end = open.lineBuffer.find_first_of("\r\n");
        if (end != std::string::npos &&
            (open.lineBuffer[end] == '\n' || end + 1 < open.lineBuffer.size())) {
            line = open.lineBuffer.substr(0, end);
            std::size_t skip = end + 1;
            if (open.lineBuffer[end] == '\r' && open.lineBuffer[skip] == '\n') ++skip;
            open.lineBuffer.erase(0, skip);
            return true;
        }
        char block[4096];
        std::size_t got = 0;
        if (!open.file.Read(block, sizeof block, &got) || got == 0) {
            if (open.lineBuffer.empty()) return false;
            line = open.lineBuffer;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            open.lineBuffer.clear();
            return true;
        }
        open.lineBuffer.append(block, got);
    }
}

bool FileWrite(std::int16_t fileNumber, const std::string& bytes) {
    win::SharedFile* file = FileOfNumber(fileNumber);
    return file && file->Write(bytes.data(), bytes.size());
}

std::string FileRead(std::int16_t fileNumber, std::size_t count) {
    win::SharedFile* file = FileOfNumber(fileNumber);
    if (!file) return {};
    std::string bytes(count, '\0');
    std::size_t got = 0;
    if (!file->Read(bytes.data(), count, &got)) return {};
    bytes.resize(got);
    return bytes;
}

} // namespace kora
