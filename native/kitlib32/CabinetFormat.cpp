/*
 * Reads, cuts up and rebuilds cabinet images at the level of bytes, without touching the
 * compressed data. For creation, a one-file cabinet is cut into folder entry, file entry and data;
 * several such pieces are then joined behind a fresh header with their offsets and folder numbers
 * rewritten, and the result is patched with dates and attributes. For reading, the header leads to
 * the file table, whose entries are collected one by one. The functions keep no state between
 * calls, and numbers are stored low byte first.
 */
#include "native/kitlib32/CabinetFormat.h"

#include <cstdio>
#include <ctime>

namespace kitlib {

namespace {

// Built from single bytes, so neither the machine's byte order nor the alignment of the pointer
// matters.
uint16_t Read16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Read32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Write16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Write32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// Header flag bits. Each of the first two announces a pair of strings behind the fixed header,
// naming a neighbouring cabinet and its disk.
constexpr uint16_t FlagPrevious = 0x0001;
constexpr uint16_t FlagNext = 0x0002;
constexpr uint16_t FlagReserve = 0x0004;
constexpr std::size_t FileEntryFixed = 16;
// Longest string accepted, without its terminator: 256 characters pass and 257 are refused, both
// here and in the file table.
constexpr std::size_t MaxName = 256;

// Closes the file on every return path of ReadCabinetDirectory; copying is barred because two
// copies would close it twice.
class FileCloser {
public:
    explicit FileCloser(std::FILE* file) : m_file(file) {}
    ~FileCloser() {
        if (m_file) std::fclose(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    std::FILE* m_file;
};

bool SkipString(std::FILE* file) {
    for (std::size_t i = 0; i <= MaxName; ++i) {
        int c = std::fgetc(file);
        if (c == EOF) return false;
        if (c == 0) return true;
    }
    return false;
}

} // namespace

// Entries are added as they are read, so after an error the directory may hold part of the table;
// callers must go by the returned number.
int32_t ReadCabinetDirectory(const std::string& path, CabinetDirectory& directory) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return CabNotFound;
    FileCloser closer(file);
    unsigned char header[CabinetHeaderSize];
    std::size_t got = std::fread(header, 1, sizeof header, file);
    // A file without the signature is no cabinet at all, while one that has it but ends within the
    // header is a corrupt cabinet.
    if (got < 4 || header[0] != 'M' || header[1] != 'S' || header[2] != 'C' || header[3] != 'F')
        return CabNotACabinet;
    if (got < sizeof header) return CabCorrupt;
    if (header[25] != 1) return CabUnknownVersion;
    uint32_t filesOffset = Read32(header + 16);
    uint16_t fileCount = Read16(header + 28);
    uint16_t flags = Read16(header + 30);
    directory.setId = Read16(header + 32);
    directory.cabinetIndex = Read16(header + 34);
    directory.entries.clear();
    if (flags & FlagReserve) {
        unsigned char reserve[4];
        if (std::fread(reserve, 1, 4, file) != 4) return CabCorrupt;
    }
    if ((flags & FlagPrevious) && !(SkipString(file) && SkipString(file))) return CabCorrupt;
    if ((flags & FlagNext) && !(SkipString(file) && SkipString(file))) return CabCorrupt;
    // The header states where the file table starts, so the folder entries are passed over unread.
    // An offset beyond the end shows up as a failed read below.
    if (std::fseek(file, static_cast<long>(filesOffset), SEEK_SET) != 0) return CabCorrupt;
    for (uint16_t i = 0; i < fileCount; ++i) {
        unsigned char fixed[FileEntryFixed];
        if (std::fread(fixed, 1, sizeof fixed, file) != sizeof fixed) return CabCorrupt;
        CabinetEntry entry;
        entry.size = Read32(fixed);
        entry.folder = Read16(fixed + 8);
        entry.date = Read16(fixed + 10);
        entry.time = Read16(fixed + 12);
        entry.attributes = Read16(fixed + 14);
        while (true) {
            int c = std::fgetc(file);
            if (c == EOF || entry.name.size() > MaxName) return CabCorrupt;
            if (c == 0) break;
            entry.name += static_cast<char>(c);
        }
        directory.entries.push_back(std::move(entry));
    }
    return 0;
}

// Changes the image in place and may have changed part of it before answering false, so such an
// image must be dropped. Entries are paired by position only; names are not compared.
bool PatchCabinet(std::vector<unsigned char>& image, uint16_t setId, uint16_t cabinetIndex,
                  const std::vector<CabinetEntry>& entries) {
    if (image.size() < CabinetHeaderSize) return false;
    unsigned char* header = image.data();
    if (Read16(header + 30) != 0) return false; // no reserve, no neighbours expected
    Write16(header + 32, setId);
    Write16(header + 34, cabinetIndex);
    std::size_t offset = Read32(header + 16);
    if (Read16(header + 28) != entries.size()) return false;
    for (const auto& entry : entries) {
        if (offset + FileEntryFixed > image.size()) return false;
        unsigned char* fixed = image.data() + offset;
        Write16(fixed + 10, entry.date);
        Write16(fixed + 12, entry.time);
        Write16(fixed + 14, entry.attributes);
        offset += FileEntryFixed;
        // Names vary in length, so the next entry is found by walking to the terminator: a
        // 5-character name makes an entry of 16 + 5 + 1 = 22 bytes.
        while (offset < image.size() && image[offset] != 0)
            ++offset;
        if (offset >= image.size()) return false;
        ++offset;
    }
    return true;
}

bool SplitSingleFileCabinet(const std::vector<unsigned char>& image, CompressedFile& piece) {
    // The least possible image is the 36-byte header and one 8-byte folder entry; this also covers
    // the read at offset 36 below.
    if (image.size() < CabinetHeaderSize + 8) return false;
    const unsigned char* header = image.data();
    if (Read16(header + 26) != 1 || Read16(header + 28) != 1 || Read16(header + 30) != 0)
        return false;
    std::size_t filesOffset = Read32(header + 16);
    std::size_t dataOffset = Read32(header + 36); // first field of the folder entry
    std::size_t end = Read32(header + 8);
    // Requires the file table to come before the data and both to lie within the size the header
    // states, so the copies below stay inside the image.
    if (end > image.size() || filesOffset + FileEntryFixed > end || dataOffset > end ||
        dataOffset < filesOffset)
        return false;
    std::size_t nameEnd = filesOffset + FileEntryFixed;
    while (nameEnd < end && image[nameEnd] != 0)
        ++nameEnd;
    if (nameEnd >= end || nameEnd + 1 > dataOffset) return false;
    piece.folderEntry.assign(image.begin() + CabinetHeaderSize,
                             image.begin() + CabinetHeaderSize + 8);
    piece.fileEntry.assign(image.begin() + static_cast<std::ptrdiff_t>(filesOffset),
                           image.begin() + static_cast<std::ptrdiff_t>(nameEnd + 1));
    piece.data.assign(image.begin() + static_cast<std::ptrdiff_t>(dataOffset),
                      image.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}

// Lays out header, folder entries, file entries and data in that order, which makes the size 36
// plus the sum of all shares, as CabinetSetWriter counts it.
std::vector<unsigned char> AssembleCabinet(const std::vector<const CompressedFile*>& files,
                                           uint16_t setId, uint16_t cabinetIndex) {
    std::vector<unsigned char> image = EmptyCabinet(setId, cabinetIndex);
    std::size_t filesOffset = CabinetHeaderSize + 8 * files.size();
    std::size_t dataOffset = filesOffset;
    for (const CompressedFile* file : files)
        dataOffset += file->fileEntry.size();
    for (const CompressedFile* file : files) {
        std::size_t at = image.size();
        image.insert(image.end(), file->folderEntry.begin(), file->folderEntry.end());
        // Each folder points to its own data. For two files with 22-byte entries the table starts
        // at 36 + 16 = 52 and the first data at 96; if that data has 1000 bytes, the second starts
        // at 1096. The address is fetched anew because the insert may have moved the image.
        Write32(image.data() + at, static_cast<uint32_t>(dataOffset));
        dataOffset += file->data.size();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::size_t at = image.size();
        image.insert(image.end(), files[i]->fileEntry.begin(), files[i]->fileEntry.end());
        Write32(image.data() + at + 4, 0); // offset within its own folder
        // File i lies in folder i. The number has 16 bits, so the caller must limit the count of
        // files.
        Write16(image.data() + at + 8, static_cast<uint16_t>(i));
    }
    for (const CompressedFile* file : files)
        image.insert(image.end(), file->data.begin(), file->data.end());
    Write32(image.data() + 8, static_cast<uint32_t>(image.size()));
    Write32(image.data() + 16, static_cast<uint32_t>(filesOffset));
    Write16(image.data() + 26, static_cast<uint16_t>(files.size()));
    Write16(image.data() + 28, static_cast<uint16_t>(files.size()));
    return image;
}

std::vector<unsigned char> EmptyCabinet(uint16_t setId, uint16_t cabinetIndex) {
    std::vector<unsigned char> image(CabinetHeaderSize, 0);
    image[0] = 'M';
    image[1] = 'S';
    image[2] = 'C';
    image[3] = 'F';
    // With no files, the total size and the file table offset are both the header size;
    // AssembleCabinet overwrites them once the contents are in place.
    Write32(image.data() + 8, CabinetHeaderSize);
    Write32(image.data() + 16, CabinetHeaderSize);
    image[24] = 3;
    image[25] = 1;
    Write16(image.data() + 32, setId);
    Write16(image.data() + 34, cabinetIndex);
    return image;
}

void ToDosDateTime(int64_t seconds, uint16_t& date, uint16_t& time) {
    std::time_t t = static_cast<std::time_t>(seconds);
    struct tm local {};
    // A time that cannot be converted gets the same fixed date as one before 1980.
    if (!localtime_r(&t, &local) || local.tm_year < 80) {
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    int year = local.tm_year - 80;
    // The year has 7 bits counted from 1980, so later years are held at 2107 while month and day
    // stay.
    if (year > 127) year = 127;
    // 15 March 2024, 13:45:30 gives the date 44, 3, 15 packed as 0x586F and the time 13, 45, 15
    // packed as 0x6DAF. Seconds are halved, so an odd second is lost.
    date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

int64_t FromDosDateTime(uint16_t date, uint16_t time) {
    struct tm local {};
    // Undoes the packing: 0x586F gives tm_year 124, month 2 counted from 0, and day 15.
    local.tm_year = ((date >> 9) & 0x7F) + 80;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = (time >> 11) & 0x1F;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    // Lets mktime work out whether daylight saving applied on that date; a fixed 0 would shift
    // summer times by an hour.
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

} // namespace kitlib
