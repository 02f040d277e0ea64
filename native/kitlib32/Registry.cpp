// Registry reads and writes on the system's own store, and GUIDs.

#include "native/kitlib32/RegistryStore.h"
#include "native/kitlib32/kitlib32.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/random.h>

using kitlib::RegistryStore;
using kitlib::RegistryValue;

namespace {

const char* const Roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                             "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                             "HKEY_DYN_DATA"};

bool SameAscii(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Root name, "\", subkey; one leading "\" is skipped. The result is the
// canonical root name, with "\" and the subkey when there is one.
bool ParseKeyPath(const char* keyPath, std::string& key) {
    if (!keyPath) return false;
    const char* p = keyPath[0] == '\\' ? keyPath + 1 : keyPath;
    for (const char* root : Roots) {
        std::size_t n = std::strlen(root);
        if (std::strlen(p) > n && SameAscii(p, root, n) && p[n] == '\\') {
            key = root;
            if (p[n + 1] != '\0') key += std::string("\\") + (p + n + 1);
            return true;
        }
    }
    return false;
}

bool NewGuid(KitGuid& guid) {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    std::memcpy(&guid, bytes, sizeof guid);
    guid.data3 = static_cast<uint16_t>((guid.data3 & 0x0FFF) | 0x4000);  // version 4
    guid.data4[0] = static_cast<uint8_t>((guid.data4[0] & 0x3F) | 0x80); // variant 1
    return true;
}

void GuidText(const KitGuid& g, char* text) {
    std::snprintf(text, 37, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.data1, g.data2,
                  g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
                  g.data4[6], g.data4[7]);
}

} // namespace

extern "C" {

int32_t RegistryReadKeyValue(const char* keyPath, const char* valueName, void* data,
                             int32_t* type) {
    try {
        std::string key;
        if (!ParseKeyPath(keyPath, key)) return 1;
        RegistryStore store(RegistryStore::DefaultFile());
        // The root keys always exist, whether or not anything was written under them.
        bool root = key.find('\\') == std::string::npos;
        if (!store.Load() || (!root && !store.HasKey(key))) return 2;
        const RegistryValue* value = store.FindValue(key, valueName ? valueName : "");
        if (!value) return 3;
        if (value->data.size() > KITLIB32_REGISTRY_MAX_DATA) return 4;
        if (!data && !value->data.empty()) return 4;
        if (!value->data.empty()) std::memcpy(data, value->data.data(), value->data.size());
        if (type) *type = value->type;
        return 0;
    } catch (...) {
        return 4;
    }
}

int32_t RegistryWriteKeyValue(const char* keyPath, const char* valueName, const void* data,
                              int32_t type, int32_t size) {
    try {
        std::string key;
        if (!ParseKeyPath(keyPath, key)) return 1;
        RegistryStore store(RegistryStore::DefaultFile());
        const char* name = valueName ? valueName : "";
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        if (name[0] == '\0' && (!bytes || bytes[0] == 0))
            return store.Update(key, std::nullopt) == RegistryStore::UpdateResult::Done ? 0 : 2;
        if (size < 0 || size > KITLIB32_REGISTRY_MAX_DATA || (size > 0 && !bytes)) return 3;
        RegistryValue value;
        value.name = name;
        value.type = type;
        if (size > 0) value.data.assign(bytes, bytes + size);
        switch (store.Update(key, value)) {
        case RegistryStore::UpdateResult::Done:
            return 0;
        case RegistryStore::UpdateResult::StoreUnavailable:
            return 2;
        default:
            return 3;
        }
    } catch (...) {
        return 3;
    }
}

int32_t GuidString(char* text) {
    KitGuid guid{};
    if (!text || !NewGuid(guid)) return 1;
    GuidText(guid, text);
    return 0;
}

int32_t GuidToString(const KitGuid* guid, char* text) {
    if (!guid || !text) return 1;
    GuidText(*guid, text);
    return 0;
}

int32_t GuidBinary(KitGuid* guid) {
    KitGuid made{};
    if (!guid || !NewGuid(made)) return 1;
    *guid = made;
    return 0;
}

} // extern "C"
