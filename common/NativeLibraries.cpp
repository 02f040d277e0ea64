/*
 * Finds a routine by name in a shared library, loading the library at first need. NativeRoutine
 * asks LoadNative for the handle and caches the address; both caches hold successes only, so a
 * failed lookup is tried again at the next call.
 */
#include "common/NativeLibraries.h"

#include "platform/vb/Error.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <vector>

namespace kora {

namespace {

void* LoadNative(const std::string& library) {
    static std::map<std::string, void*> loaded;
    auto found = loaded.find(library);
    if (found != loaded.end()) return found->second;
    const std::string file = "lib" + library + ".so";
    std::vector<std::string> candidates;
    if (const char* dir = std::getenv("KORA62_LIBDIR"); dir && *dir)
        candidates.push_back(std::string(dir) + "/" + file);
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // For a program at /opt/kora/bin/app this gives /opt/kora/lib, hence the two parent steps.
    if (!ec) candidates.push_back((exe.parent_path().parent_path() / "lib" / file).string());
    // Beside the library this code is linked into (the loans component in
    // an outside program): a bare name would be looked up through the
    // sanitizer's dlopen, which knows nothing of the component's run path.
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&LoadNative), &self) && self.dli_fname)
        candidates.push_back((std::filesystem::path(self.dli_fname).parent_path() / file).string());
    candidates.push_back(file);
    for (const auto& candidate : candidates) {
        // The bare file name skips the existence test, since it is dlopen that searches the
        // default path for it.
        if (candidate.find('/') != std::string::npos && !std::filesystem::exists(candidate, ec))
            continue;
        // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be
        // tried, instead of at a later call. The handle is never closed, so cached addresses stay
        // valid.
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            loaded[library] = handle;
            return handle;
        }
    }
    vb::Raise(48, library, "Errore durante il caricamento della DLL " + file);
}

} // namespace

void* NativeRoutine(const std::string& library, const std::string& routine) {
    static std::map<std::string, void*> routines;
    const std::string key = library + "!" + routine;
    auto found = routines.find(key);
    if (found != routines.end()) return found->second;
    void* address = dlsym(LoadNative(library), routine.c_str());
    if (!address)
        vb::Raise(453, library,
                  "Impossibile trovare il punto di ingresso " + routine + " della DLL " + library);
    routines[key] = address;
    return address;
}

} // namespace kora
