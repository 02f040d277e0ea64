// Delimited text tables: a comma file and a TAB file, listed, loaded,
// written back and read again by the text driver. Parts: the .TXT, the .TAB.

#include "OutsideTables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    const std::vector<std::string> parts = Parts(Text(data, size), 2);
    const std::filesystem::path folder = FreshFolder("text");
    WriteFile(folder / "CLIENTI.TXT", parts[0]);
    WriteFile(folder / "ELENCO.TAB", parts[1]);
    Quietly([&] {
        auto source = dao::drivers::OpenExternal("Text;", folder.string(), false);
        LoadEveryTable(*source);
    });
    return 0;
}
