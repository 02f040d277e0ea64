#include "native/kitlib32/RegistryStore.h"

#include "native/kitlib32/LocalPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kitlib {

namespace {

constexpr const char* Header = "KORA62 REGISTRY 1";

std::string Upper(const std::string& text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Names may hold any byte but the ones that frame the file's lines.
std::string Escape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r' || c == 0) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
            HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TypeText(int32_t type) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(type));
    return text;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

void AddKey(std::map<std::string, RegistryKey>& keys, const std::string& path) {
    // Creating a key creates every key above it, as the registry does.
    std::size_t pos = path.find('\\');
    while (true) {
        std::string part = pos == std::string::npos ? path : path.substr(0, pos);
        auto& key = keys[Upper(part)];
        if (key.path.empty()) key.path = part;
        if (pos == std::string::npos) break;
        pos = path.find('\\', pos + 1);
    }
}

class FileLock {
public:
    FileLock(const std::string& file, int operation) {
        m_fd = open((file + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) return;
        while (flock(m_fd, operation) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (m_fd >= 0) close(m_fd); // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

RegistryStore::RegistryStore(std::string file) : m_file(std::move(file)) {}

std::string RegistryStore::DefaultFile() {
    std::string folder = WindowsFolder();
    return folder.empty() ? std::string() : folder + "/kora62.reg";
}

std::string RegistryStore::Format(const std::map<std::string, RegistryKey>& keys) {
    static const char* hex = "0123456789abcdef";
    std::string text = std::string(Header) + "\n";
    for (const auto& [upper, key] : keys) {
        text += "K\t" + Escape(key.path) + "\n";
        for (const auto& [upperName, value] : key.values) {
            text += "V\t" + Escape(key.path) + "\t" + Escape(value.name) + "\t" +
                    TypeText(value.type) + "\t";
            for (unsigned char b : value.data) {
                text += hex[b >> 4];
                text += hex[b & 15];
            }
            text += "\n";
        }
    }
    return text;
}

std::map<std::string, RegistryKey> RegistryStore::Parse(const std::string& text) {
    std::map<std::string, RegistryKey> keys;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> fields = SplitTabs(text.substr(start, end - start));
        start = end + 1;
        // Lines this version does not know are passed over, not fatal.
        if (fields.size() == 2 && fields[0] == "K") {
            AddKey(keys, Unescape(fields[1]));
        } else if (fields.size() == 5 && fields[0] == "V" && fields[4].size() % 2 == 0) {
            RegistryValue value;
            value.name = Unescape(fields[2]);
            char* endNumber = nullptr;
            value.type = static_cast<int32_t>(std::strtol(fields[3].c_str(), &endNumber, 10));
            if (!endNumber || *endNumber) continue;
            bool good = true;
            for (std::size_t i = 0; i < fields[4].size(); i += 2) {
                int hi = HexDigit(fields[4][i]), lo = HexDigit(fields[4][i + 1]);
                if (hi < 0 || lo < 0) good = false;
                value.data.push_back(static_cast<unsigned char>(hi * 16 + lo));
            }
            if (!good) continue;
            std::string keyPath = Unescape(fields[1]);
            AddKey(keys, keyPath);
            keys[Upper(keyPath)].values[Upper(value.name)] = std::move(value);
        }
    }
    return keys;
}

bool RegistryStore::ReadFile(std::map<std::string, RegistryKey>& keys) const {
    std::FILE* file = std::fopen(m_file.c_str(), "rb");
    if (!file) {
        keys.clear();
        return errno == ENOENT; // no store yet: an empty registry
    }
    std::string text;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    bool good = !std::ferror(file);
    std::fclose(file);
    if (!good) return false;
    keys = Parse(text);
    return true;
}

bool RegistryStore::Load() {
    if (m_file.empty()) return false;
    FileLock lock(m_file, LOCK_SH);
    if (!lock.Held()) return false;
    return ReadFile(m_keys);
}

bool RegistryStore::HasKey(const std::string& keyPath) const {
    return m_keys.count(Upper(keyPath)) != 0;
}

const RegistryValue* RegistryStore::FindValue(const std::string& keyPath,
                                              const std::string& name) const {
    auto key = m_keys.find(Upper(keyPath));
    if (key == m_keys.end()) return nullptr;
    auto value = key->second.values.find(Upper(name));
    return value == key->second.values.end() ? nullptr : &value->second;
}

RegistryStore::UpdateResult RegistryStore::Update(const std::string& keyPath,
                                                  const std::optional<RegistryValue>& value) {
    // A store that cannot be reached is a key that cannot be opened.
    if (m_file.empty()) return UpdateResult::StoreUnavailable;
    FileLock lock(m_file, LOCK_EX);
    if (!lock.Held()) return UpdateResult::StoreUnavailable;
    // Read again under the lock: another process may have written meanwhile.
    if (!ReadFile(m_keys)) return UpdateResult::StoreUnavailable;
    AddKey(m_keys, keyPath);
    if (value) m_keys[Upper(keyPath)].values[Upper(value->name)] = *value;

    std::string temporary = m_file + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return UpdateResult::NotWritten;
    bool good = WriteAll(fd, Format(m_keys)) && fsync(fd) == 0;
    good = (close(fd) == 0) && good;
    if (good) good = std::rename(temporary.c_str(), m_file.c_str()) == 0;
    if (!good) unlink(temporary.c_str());
    return good ? UpdateResult::Done : UpdateResult::NotWritten;
}

} // namespace kitlib
