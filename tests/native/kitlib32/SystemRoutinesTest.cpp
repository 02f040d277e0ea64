// Server registration through dlopen, and the services Linux lacks.

#include "TestSupport.h"
#include "native/kitlib32/kitlib32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Checks the registration of a library through its entry points, and the routines that here can
// only answer with a failure code. A registration call gives 1 when the library cannot be loaded,
// 2 when it lacks the entry and 3 when the entry itself reports failure.
TEST(KitSystem, RegisterServerCallsTheLibraryEntries) {
    kora::test::ScratchDir scratch;
    std::string marker = scratch.file("marker");
    setenv("KITLIB32_TEST_MARKER", marker.c_str(), 1);

    struct Case {
        const char* name;
        std::string library;
        int32_t (*routine)(const char*);
        int32_t expected;
    };
    // The successful registration must come first, because it writes the marker file that the last
    // case offers as an existing file that is no library.
    const Case cases[] = {
        {"registered", KITLIB32_TEST_SERVER, RegisterServer, 0},
        {"entry reports failure", KITLIB32_TEST_SERVER, UnregisterServer, 3},
        {"no register entry", KITLIB32_TEST_NOENTRY, RegisterServer, 2},
        {"no unregister entry", KITLIB32_TEST_NOENTRY, UnregisterServer, 2},
        {"library missing", scratch.file("missing.so"), RegisterServer, 1},
        {"not a library", marker, RegisterServer, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.routine(c.library.c_str()), c.expected) << c.name;
    // The text proves that the entry really ran; the failed unregistration has not changed it.
    std::ifstream in(marker);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "registered");
}

TEST(KitSystem, MissingServicesAnswerTheirFailureCodes) {
    EXPECT_EQ(Reboot(2), 3);
    EXPECT_EQ(RegisterTlb("/usr/lib/x.tlb"), 2);
    // Both buffers are filled beforehand to show that a refused call leaves them alone.
    char path[260] = "/srv/dati";
    char display[260] = "unchanged";
    EXPECT_EQ(BrowseFolder(path, display), -1);
    EXPECT_STREQ(path, "/srv/dati");
    EXPECT_STREQ(display, "unchanged");
}

} // namespace
