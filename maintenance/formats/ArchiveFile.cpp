/*
 * Serves positioned reads of a file from a cached window of its bytes, or from a string held whole
 * in memory. Each read method calls Fill for its range, finds the bytes in m_window at m_offset
 * less the window's start, and advances m_offset only after Fill succeeds, so a read that raises
 * leaves the position where it was. Files are read with pread, which leaves the descriptor's own
 * position alone; that matters for one borrowed through Attach. The size is taken once, at Open or
 * Attach, and bounds the later reads.
 */
#include "maintenance/formats/ArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

namespace kora {

namespace {
constexpr std::size_t WindowSize = 64 * 1024;
}

ArchiveFile ArchiveFile::FromBytes(std::string bytes) {
    ArchiveFile file;
    file.m_inMemory = true;
    file.m_size = static_cast<std::int64_t>(bytes.size());
    file.m_window = std::move(bytes);
    return file;
}

ArchiveFile::~ArchiveFile() {
    Close();
}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept {
    *this = std::move(other);
}

// Closes what this object held before taking over. The -1 left in the source keeps its destructor
// from closing the descriptor a second time.
ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_owned = other.m_owned;
        m_inMemory = std::exchange(other.m_inMemory, false);
        m_size = other.m_size;
        m_offset = other.m_offset;
        m_window = std::move(other.m_window);
        m_windowStart = other.m_windowStart;
    }
    return *this;
}

bool ArchiveFile::Open(const std::string& path) {
    Close();
    std::string name = vb::AnsiToUtf8(path);
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // A directory can be opened read-only too, so anything but a regular file is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = info.st_size;
    m_offset = 0;
    m_window.clear();
    m_windowStart = 0;
    return true;
}

bool ArchiveFile::Attach(int fd) {
    Close();
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return false;
    m_fd = fd;
    m_owned = false;
    m_size = info.st_size;
    return true;
}

void ArchiveFile::Close() {
    if (m_fd >= 0 && m_owned) ::close(m_fd);
    // Back to the default, so that a file opened after an Attach is closed by this object again.
    m_owned = true;
    m_fd = -1;
    m_inMemory = false;
    m_window.clear();
    m_size = 0;
    m_offset = 0;
}

void ArchiveFile::Seek(std::int64_t offset) {
    if (offset < 0) vb::Raise(63);
    m_offset = offset;
}

void ArchiveFile::Fill(std::int64_t offset, std::size_t count) {
    if (!IsOpen()) vb::Raise(52);
    if (offset < 0) vb::Raise(63);
    // Comparing count with the bytes left avoids the overflow that offset + count could have. With
    // size 100 and offset 98, count 2 passes and count 4 raises 62.
    if (offset > m_size || static_cast<std::int64_t>(count) > m_size - offset) vb::Raise(62);
    if (m_inMemory) return;
    std::int64_t windowEnd = m_windowStart + static_cast<std::int64_t>(m_window.size());
    if (offset >= m_windowStart && offset + static_cast<std::int64_t>(count) <= windowEnd) return;
    std::size_t want = std::max(WindowSize, count);
    // Near the end the window shrinks: with 1,000 bytes left, want drops from 65,536 to 1,000. The
    // check above ensures that it still covers count.
    want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(want), m_size - offset));
    m_window.resize(want);
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::pread(m_fd, m_window.data() + got, want - got,
                            static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n <= 0) {
            // The window is partly overwritten by now; emptied, it cannot serve wrong bytes to a
            // later read.
            m_window.clear();
            vb::Raise(n == 0 ? 62 : 57);
        }
        got += static_cast<std::size_t>(n);
    }
    m_windowStart = offset;
}

std::string ArchiveFile::ReadBytes(std::size_t count) {
    Fill(m_offset, count);
    std::size_t at = static_cast<std::size_t>(m_offset - (m_inMemory ? 0 : m_windowStart));
    std::string out = m_window.substr(at, count);
    m_offset += static_cast<std::int64_t>(count);
    return out;
}

std::string_view ArchiveFile::ReadView(std::size_t count) {
    Fill(m_offset, count);
    std::size_t at = static_cast<std::size_t>(m_offset - (m_inMemory ? 0 : m_windowStart));
    m_offset += static_cast<std::int64_t>(count);
    return std::string_view(m_window).substr(at, count);
}

std::uint8_t ArchiveFile::ReadByte() {
    Fill(m_offset, 1);
    std::size_t at = static_cast<std::size_t>(m_offset - (m_inMemory ? 0 : m_windowStart));
    m_offset += 1;
    return static_cast<std::uint8_t>(m_window[at]);
}

std::int16_t ArchiveFile::ReadI16() {
    Fill(m_offset, 2);
    const auto* p = reinterpret_cast<const unsigned char*>(m_window.data()) +
                    (m_offset - (m_inMemory ? 0 : m_windowStart));
    m_offset += 2;
    // Low byte first, whatever the machine's byte order: bytes 2C 01 give 300, FF FF give -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

std::int32_t ArchiveFile::ReadI32() {
    Fill(m_offset, 4);
    const auto* p = reinterpret_cast<const unsigned char*>(m_window.data()) +
                    (m_offset - (m_inMemory ? 0 : m_windowStart));
    m_offset += 4;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

} // namespace kora
