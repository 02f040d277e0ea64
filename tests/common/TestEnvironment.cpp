// The native libraries of the build are the ones the tests load by name.
#include <cstdlib>

namespace {

struct NativeLibraryFolder {
    NativeLibraryFolder() { setenv("KORA62_LIBDIR", KORA_BINARY_DIR "/lib", 0); }
} g_nativeLibraryFolder;

} // namespace
