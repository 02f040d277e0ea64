#pragma once
// The registry of this system: keys and typed values kept in the file
// "kora62.reg" of the Windows folder. Every change reads the file, changes it
// and replaces it atomically while holding an exclusive advisory lock, so two
// processes never lose each other's writes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kitlib {

struct RegistryValue {
    std::string name;
    int32_t type = 0;
    std::vector<unsigned char> data;
};

struct RegistryKey {
    std::string path;                            // as first written: root name, "\", subkey
    std::map<std::string, RegistryValue> values; // by upper-cased name
};

// Key paths and value names are matched without regard to ASCII case.
class RegistryStore {
public:
    explicit RegistryStore(std::string file);

    // The store file in the Windows folder; empty when there is no folder.
    static std::string DefaultFile();

    // Reads under a shared lock. False when the store cannot be read.
    bool Load();
    bool HasKey(const std::string& keyPath) const;
    const RegistryValue* FindValue(const std::string& keyPath, const std::string& name) const;

    // Creates the key (and its parents) and, when given, sets one value;
    // the whole change happens under the exclusive lock.
    enum class UpdateResult { Done, StoreUnavailable, NotWritten };
    UpdateResult Update(const std::string& keyPath, const std::optional<RegistryValue>& value);

    // The text of the store and its parser, apart so that they can be tested.
    static std::string Format(const std::map<std::string, RegistryKey>& keys);
    static std::map<std::string, RegistryKey> Parse(const std::string& text);

private:
    bool ReadFile(std::map<std::string, RegistryKey>& keys) const;
    std::string m_file;
    std::map<std::string, RegistryKey> m_keys;
};

} // namespace kitlib
