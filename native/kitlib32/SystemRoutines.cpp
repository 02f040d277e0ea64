// Server registration, the services Linux does not have, and the console.

#include "native/kitlib32/LocalPath.h"
#include "native/kitlib32/kitlib32.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

// Initial folder of the folder browser, kept until the next call.
std::string g_browseFolder;

int32_t CallServerEntry(const char* libraryPath, const char* entry) {
    if (!libraryPath || !libraryPath[0]) return 1;
    void* library = dlopen(kitlib::LocalPath(libraryPath).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return 1;
    using Entry = int32_t (*)();
    auto function = reinterpret_cast<Entry>(dlsym(library, entry));
    int32_t result = 2;
    if (function) result = function() == 0 ? 0 : 3;
    dlclose(library);
    return result;
}

} // namespace

extern "C" {

int32_t RegisterServer(const char* libraryPath) {
    try {
        return CallServerEntry(libraryPath, "DllRegisterServer");
    } catch (...) {
        return 3;
    }
}

int32_t UnregisterServer(const char* libraryPath) {
    try {
        return CallServerEntry(libraryPath, "DllUnregisterServer");
    } catch (...) {
        return 3;
    }
}

// There are no type libraries to register on Linux: it is never loaded.
int32_t RegisterTlb(const char*) {
    return 2;
}

// Restarting the machine is not the business of a desktop program here:
// the request is always refused.
int32_t Reboot(uint32_t) {
    return 3;
}

// There is no shell folder browser: the path buffer stays as it was.
int16_t BrowseFolder(char* path, char*) {
    try {
        g_browseFolder = path ? path : "";
    } catch (...) {
    }
    return -1;
}

int32_t StdOut(const char* text) {
    if (!text) return 1;
    return std::fputs(text, stdout) < 0 ? 1 : 0;
}

} // extern "C"
