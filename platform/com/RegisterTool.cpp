// kora-regsvr: registers or unregisters the ProgIDs of a library by calling
// its DllRegisterServer or DllUnregisterServer.
//     kora-regsvr [-u] library.so

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

int main(int argc, char** argv) {
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "/u") == 0)
            unregister = true;
        else if (!library)
            library = argv[i];
    }
    if (!library) {
        std::fprintf(stderr, "uso: kora-regsvr [-u] libreria.so\n");
        return 2;
    }
    // The library registers the path it was loaded by: make it absolute, or
    // the entry would only work from the folder the tool ran in.
    std::string path = library;
    if (char* full = realpath(library, nullptr)) {
        path = full;
        std::free(full);
    } else if (path.find('/') == std::string::npos) {
        path = "./" + path;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "kora-regsvr: impossibile caricare %s: %s\n", library, dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto function = reinterpret_cast<long (*)()>(dlsym(handle, entry));
    if (!function) {
        std::fprintf(stderr, "kora-regsvr: %s non esporta %s\n", library, entry);
        return 1;
    }
    long result = function();
    if (result != 0) {
        std::fprintf(stderr, "kora-regsvr: %s ha risposto %ld\n", entry, result);
        return 1;
    }
    return 0;
}
