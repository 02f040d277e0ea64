// A self-registering library: registration writes the file named by
// KITLIB32_TEST_MARKER, and unregistration reports failure.

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
    const char* marker = std::getenv("KITLIB32_TEST_MARKER");
    if (!marker) return 1;
    std::FILE* file = std::fopen(marker, "w");
    if (!file) return 1;
    std::fputs("registered", file);
    std::fclose(file);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int DllUnregisterServer() {
    return static_cast<int>(0x80004005u); // a failing status
}
