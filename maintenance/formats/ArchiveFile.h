#pragma once
// One open file of a legacy archive, read by position. Reads go through a
// window of the file kept in memory, so the many small reads of a record or
// an index probe cost one system call when they fall close together. A read
// that the file cannot satisfy raises 62 (input past the end); a position
// before the start raises 63.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kora {

class ArchiveFile {
public:
    ArchiveFile() = default;
    // The file's bytes held in memory (tests, fuzzing, small tables).
    static ArchiveFile FromBytes(std::string bytes);
    ~ArchiveFile();
    ArchiveFile(ArchiveFile&& other) noexcept;
    ArchiveFile& operator=(ArchiveFile&& other) noexcept;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens for shared reading; false when the file cannot be opened. The
    // path is a program text (Windows-1252).
    bool Open(const std::string& path);
    // Reads through a descriptor that someone else owns and closes.
    bool Attach(int fd);
    int Descriptor() const { return m_fd; }
    void Close();
    bool IsOpen() const { return m_fd >= 0 || m_inMemory; }
    std::int64_t Size() const { return m_size; }

    // Offset from the start (0-based); the next read starts there.
    void Seek(std::int64_t offset);
    std::int64_t Tell() const { return m_offset; }

    std::string ReadBytes(std::size_t count);
    // The next count bytes without a copy; valid until the next read.
    std::string_view ReadView(std::size_t count);
    std::int16_t ReadI16();
    std::int32_t ReadI32();
    std::uint8_t ReadByte();

private:
    void Fill(std::int64_t offset, std::size_t count);

    int m_fd = -1;
    bool m_owned = true;
    bool m_inMemory = false;
    std::int64_t m_size = 0;
    std::int64_t m_offset = 0;
    std::string m_window;
    std::int64_t m_windowStart = 0;
};

} // namespace kora
