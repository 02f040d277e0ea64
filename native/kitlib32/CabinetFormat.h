#pragma once
// The parts of the cabinet file layout the library reads and sets itself:
// the header and the file entries. The compressed data is libgcab's.

#include <cstdint>
#include <string>
#include <vector>

namespace kitlib {

struct CabinetEntry {
    std::string name; // bytes as stored
    uint32_t size = 0;
    uint16_t folder = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint16_t attributes = 0;
};

struct CabinetDirectory {
    uint16_t setId = 0;
    uint16_t cabinetIndex = 0; // 0 for the first cabinet of a set
    std::vector<CabinetEntry> entries;
};

// Extraction error numbers the library answers.
enum CabinetReadError : int32_t {
    CabNotFound = 1,
    CabNotACabinet = 2,
    CabUnknownVersion = 3,
    CabCorrupt = 4,
    CabNoMemory = 5,
    CabBadCompression = 6,
    CabDecompressFailed = 7,
    CabTargetFile = 8,
    CabUnsafeName = 11,
};

// Folder numbers marking a file that continues from a previous cabinet.
constexpr uint16_t ContinuedFromPrevious = 0xFFFD;
constexpr uint16_t ContinuedBothWays = 0xFFFF;
constexpr uint16_t ContinuedToNext = 0xFFFE;

constexpr std::size_t CabinetHeaderSize = 36;

// Reads the header and file entries of a cabinet file; 0 or an error number.
int32_t ReadCabinetDirectory(const std::string& file, CabinetDirectory& directory);

// One file compressed alone into a one-folder cabinet, cut into the pieces
// that a cabinet of several folders is assembled from.
struct CompressedFile {
    std::vector<unsigned char> folderEntry; // 8 bytes
    std::vector<unsigned char> fileEntry;   // fixed part and name
    std::vector<unsigned char> data;        // its data blocks
    std::size_t Share() const { return folderEntry.size() + fileEntry.size() + data.size(); }
};

// Cuts a cabinet image holding one folder and one file into its pieces.
bool SplitSingleFileCabinet(const std::vector<unsigned char>& image, CompressedFile& piece);

// A cabinet of the given files, each in a folder of its own, in order.
std::vector<unsigned char> AssembleCabinet(const std::vector<const CompressedFile*>& files,
                                           uint16_t setId, uint16_t cabinetIndex);

// Sets the set identifier and cabinet index of a cabinet image and, entry by
// entry in file-table order, the dates, times and attributes. False when the
// image is not laid out as expected.
bool PatchCabinet(std::vector<unsigned char>& image, uint16_t setId, uint16_t cabinetIndex,
                  const std::vector<CabinetEntry>& entries);

// A header-only cabinet holding no file.
std::vector<unsigned char> EmptyCabinet(uint16_t setId, uint16_t cabinetIndex);

// DOS date and time from a time stamp, in local time; dates before 1980
// become the first day of 1980.
void ToDosDateTime(int64_t seconds, uint16_t& date, uint16_t& time);

// Seconds since the epoch of a DOS date and time taken as local time.
int64_t FromDosDateTime(uint16_t date, uint16_t time);

} // namespace kitlib
