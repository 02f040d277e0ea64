#include "maintenance/formats/UnitFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

namespace kora {

UnitFile::~UnitFile() {
    Close();
}

void UnitFile::Create(const std::string& path) {
    Close();
    std::string name = vb::AnsiToUtf8(path);
    m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) vb::Raise(75, "", "Impossibile creare il file " + path);
    m_size = 0;
    m_path = path;
}

void UnitFile::Resume(const std::string& path, std::int64_t size) {
    Close();
    std::string name = vb::AnsiToUtf8(path);
    m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) vb::Raise(75, "", "Impossibile aprire il file " + path);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) vb::Raise(57);
    std::int64_t keep = size < 0 || size > info.st_size ? info.st_size : size;
    if (::ftruncate(m_fd, static_cast<off_t>(keep)) != 0 ||
        ::lseek(m_fd, static_cast<off_t>(keep), SEEK_SET) < 0)
        vb::Raise(57);
    m_size = keep;
    m_path = path;
}

void UnitFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void UnitFile::Append(const std::string& unit) {
    if (m_fd < 0) vb::Raise(52);
    std::size_t written = 0;
    while (written < unit.size()) {
        ssize_t n = ::write(m_fd, unit.data() + written, unit.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Never leave half a unit behind.
            if (::ftruncate(m_fd, static_cast<off_t>(m_size)) == 0)
                ::lseek(m_fd, static_cast<off_t>(m_size), SEEK_SET);
            vb::Raise(61, "", "Errore di scrittura su " + m_path);
        }
        written += static_cast<std::size_t>(n);
    }
    m_size += static_cast<std::int64_t>(unit.size());
}

std::int64_t FileSizeOf(const std::string& path) {
    struct stat info {};
    if (::stat(vb::AnsiToUtf8(path).c_str(), &info) != 0) return -1;
    return info.st_size;
}

std::int64_t SizeUpToLast(const std::string& path, const std::string& end) {
    std::ifstream in(vb::AnsiToUtf8(path), std::ios::binary);
    if (!in || end.empty()) return 0;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = all.rfind(end);
    return at == std::string::npos ? 0 : static_cast<std::int64_t>(at + end.size());
}

} // namespace kora
