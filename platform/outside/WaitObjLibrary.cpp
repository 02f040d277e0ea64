// The library of the ProgID "WaitObj.Wait": the wait window of the common
// services as an outside object, for programs without the shared one.
#include "common/windows/WaitWindow.h"
#include "platform/com/Com.h"

#include <strings.h>

extern "C" __attribute__((visibility("default"))) int KoraCreateObject(const char* progId,
                                                                        std::shared_ptr<vb::Object>* out) {
    if (!progId || !out || strcasecmp(progId, "WaitObj.Wait") != 0) return com::ErrCannotCreate;
    try {
        *out = std::make_shared<kora::waitobj::Wait>();
        return 0;
    } catch (...) {
        return com::ErrCannotCreate;
    }
}

extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {
    try {
        com::RegisterProgId("WaitObj.Wait", com::LibraryPathOf(reinterpret_cast<const void*>(&KoraCreateObject)));
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" __attribute__((visibility("default"))) long DllUnregisterServer() {
    try {
        com::UnregisterProgId("WaitObj.Wait");
        return 0;
    } catch (...) {
        return 1;
    }
}
