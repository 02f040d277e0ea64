// The library of the ProgID "RevaZor.Work".
#include "platform/com/Com.h"
#include "platform/outside/WorkWindow.h"

#include <cstring>
#include <strings.h>

extern "C" __attribute__((visibility("default"))) int KoraCreateObject(const char* progId,
                                                                        std::shared_ptr<vb::Object>* out) {
    if (!progId || !out || strcasecmp(progId, "RevaZor.Work") != 0) return com::ErrCannotCreate;
    try {
        *out = std::make_shared<outside::Work>();
        return 0;
    } catch (...) {
        return com::ErrCannotCreate;
    }
}

extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {
    try {
        com::RegisterProgId("RevaZor.Work", com::LibraryPathOf(reinterpret_cast<const void*>(&KoraCreateObject)));
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" __attribute__((visibility("default"))) long DllUnregisterServer() {
    try {
        com::UnregisterProgId("RevaZor.Work");
        return 0;
    } catch (...) {
        return 1;
    }
}
