// Cabinet archives from outside: listed, described and extracted into a
// folder of the run. Whatever the archive holds, nothing may be written
// outside that folder.

#include "FuzzSupport.h"
#include "native/kitlib32/kitlib32.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    namespace fs = std::filesystem;
    const fs::path root = ScratchFolder() / "cab";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "out");
    const std::string cabinet = (root / "IN.CAB").string();
    WriteFile(cabinet, Text(data, size));

    std::vector<char> buffer(4096);
    std::int32_t room = static_cast<std::int32_t>(buffer.size());
    (void)CABInfo(cabinet.c_str(), buffer.data(), &room, 1);
    room = 8;
    (void)CABInfo(cabinet.c_str(), buffer.data(), &room, 0);
    (void)CABExtract(cabinet.c_str(), nullptr, "", KITCAB_LIST_ONLY | KITCAB_KEEP_TABLE);
    (void)CABCount();
    const std::string destination = (root / "out").string() + "/";
    (void)CABExtract(cabinet.c_str(), nullptr, destination.c_str(), KITCAB_ALL);
    char text[64] = {};
    std::int32_t code = 0;
    CABLastError(text, &code);
    // Only the archive and the output folder may be there.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "IN.CAB" && entry.path().filename() != "out")
            __builtin_trap();
    return 0;
}
