// dBase and FoxPro tables with their memo files: the parser on the bytes,
// then the driver on the files (listed, loaded, written back, read again).
// Parts: the .DBF, then the memo file.

#include "OutsideTables.h"
#include "platform/dao/drivers/DbfFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    namespace drv = dao::drivers;
    const std::vector<std::string> parts = Parts(Text(data, size), 2);
    for (drv::MemoKind kind :
         {drv::MemoKind::None, drv::MemoKind::DBase3, drv::MemoKind::DBase4, drv::MemoKind::FoxPro})
        Quietly([&] { (void)drv::ParseDbf(parts[0], parts[1], kind, "FUZZ"); });

    const std::filesystem::path folder = FreshFolder("dbf");
    WriteFile(folder / "FUZZ.DBF", parts[0]);
    WriteFile(folder / "FUZZ.DBT", parts[1]);
    WriteFile(folder / "FUZZ.FPT", parts[1]);
    const char* connects[] = {"dBASE III;", "dBASE IV;", "FoxPro 2.6;"};
    const char* connect = connects[parts[1].size() % 3];
    Quietly([&] {
        auto source = drv::OpenExternal(connect, folder.string(), false);
        LoadEveryTable(*source);
    });
    return 0;
}
