// Definition texts: the line preparation (comments, TABs, macros), then a
// whole creation of a database from the text in a folder of its own, with
// the demo's INI and side files beside it.

#include "FuzzSupport.h"
#include "OutsideTables.h"
#include "common/ErrorConvention.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DefinitionText.h"
#include "platform/vb/Err.h"

#include <memory>

namespace {

void ReadLines(const std::string& text) {
    kora::DefinitionLines lines(text);
    kora::DefinitionLine line;
    bool inMacros = false;
    while (lines.Next(line, inMacros)) {
        if (line.First == "BEGIN" && line.Second == "MACROS")
            inMacros = true;
        else if (line.First == "END" && line.Second == "MACROS")
            inMacros = false;
        else if (inMacros)
            lines.AddMacroLine(line.Text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    const std::string text(Text(data, size));
    Quietly([&] { ReadLines(text); });

    const std::filesystem::path folder = FreshFolder("definition");
    const std::filesystem::path examples = std::filesystem::path(KORA_SOURCE_DIR) / "examples";
    for (const char* side : {"CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(examples / side, folder / side);
    WriteFile(folder / "CATALOGO.Fld", text);
    Quietly([&] {
        auto db = std::make_shared<kora::DbDefinition>();
        db->CreateDataBase((folder / "CATALOGO.Fld").string());
    });
    kora::ErrClear(true);
    vb::Err().Clear();
    return 0;
}
