#pragma once
// An output file written in whole units (one record, one family, one block):
// each unit goes to the file in one append, and a unit that cannot be
// written completely is cut away again, so the file always ends with a whole
// unit. A resumed job cuts the file back to the size of its checkpoint,
// dropping whatever a run wrote after it.

#include <cstdint>
#include <string>

namespace kora {

class UnitFile {
public:
    UnitFile() = default;
    ~UnitFile();
    UnitFile(const UnitFile&) = delete;
    UnitFile& operator=(const UnitFile&) = delete;

    // Creates the file empty (replacing it). Raises on failure.
    void Create(const std::string& path);
    // Opens an existing file for appending after its first `size` bytes;
    // a negative size keeps the whole file. Raises on failure.
    void Resume(const std::string& path, std::int64_t size);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Appends one unit; raises after cutting a partial write away.
    void Append(const std::string& unit);
    std::int64_t Size() const { return m_size; }

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::string m_path;
};

// Size of the file up to and including its last occurrence of `end`; 0 when
// it has none or the file is missing.
std::int64_t SizeUpToLast(const std::string& path, const std::string& end);
std::int64_t FileSizeOf(const std::string& path);

} // namespace kora
