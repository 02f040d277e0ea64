// The four entry points of liblendwork.so.
#include "lendwork/Automation.h"
#include "lendwork/windows/ComponentWindows.h"
#include "platform/com/Com.h"

#define LENDWORK_EXPORT extern "C" __attribute__((visibility("default")))

LENDWORK_EXPORT int32_t DllGetClassObject(const char* clsid, const char* iid, void** factory) {
    try {
        const std::int32_t answer = kora::lendwork::GetClassObject(clsid, iid, factory);
        // Reached only once a class object was handed out, so a refused class id installs nothing.
        if (answer == LENDWORK_S_OK) kora::lendwork::EnsureComponentWindows();
        return answer;
    } catch (...) {
        // A C++ exception must not cross the C boundary. It becomes a failure code, and the
        // caller's pointer is cleared so that it never goes with one.
        if (factory) *factory = nullptr;
        return LENDWORK_E_FAIL;
    }
}

LENDWORK_EXPORT int32_t DllCanUnloadNow(void) {
    return kora::lendwork::CanUnloadNow();
}

LENDWORK_EXPORT int32_t DllRegisterServer(void) {
    try {
        // The address of a function in this library leads to the path of the loaded file.
        return kora::lendwork::RegisterServer(
            com::LibraryPathOf(reinterpret_cast<const void*>(&DllGetClassObject)));
    } catch (...) {
        return LENDWORK_E_SELFREG_CLASS;
    }
}

LENDWORK_EXPORT int32_t DllUnregisterServer(void) {
    try {
        return kora::lendwork::UnregisterServer();
    } catch (...) {
        return LENDWORK_E_SELFREG_CLASS;
    }
}
