// Excel 5 workbooks: every sheet listed and loaded by the Excel driver.

#include "OutsideTables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    const std::filesystem::path folder = FreshFolder("excel");
    const std::filesystem::path book = folder / "LIBRI.XLS";
    WriteFile(book, Text(data, size));
    Quietly([&] {
        auto source = dao::drivers::OpenExternal("Excel 5.0;", book.string(), true);
        LoadEveryTable(*source);
    });
    return 0;
}
