// Update and journal files from another station, replayed into a demo
// catalogue made once for the run: every record read, checked and applied
// or refused as the replay does it.

#include "FuzzSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Err.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::shared_ptr<kora::DbObj> Catalogue(const std::filesystem::path& folder) {
    const std::filesystem::path examples = std::filesystem::path(KORA_SOURCE_DIR) / "examples";
    std::filesystem::create_directories(folder);
    for (const char* side : {"CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(examples / side, folder / side,
                                   std::filesystem::copy_options::overwrite_existing);
    std::ifstream in(examples / "CATALOGO.Fld", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The journal on, as a station that sends its changes has it.
    const std::string general = "BEGIN GENERAL\r\n/PERSON=DEMO\r\n";
    const std::size_t at = text.find(general);
    if (at != std::string::npos) text.insert(at + general.size(), "QLOG=S\r\n");
    kora::fuzz::WriteFile(folder / "CATALOGO.Fld", text);
    auto definition = std::make_shared<kora::DbDefinition>();
    definition->CreateDataBase((folder / "CATALOGO.Fld").string());
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDatabase((folder / "CATALOGO.MDB").string());
    kora::DbOptions().QLog = -1;
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    static const std::filesystem::path folder = ScratchFolder() / "journal";
    static std::shared_ptr<kora::DbObj> db = Catalogue(folder);
    const std::filesystem::path update = folder / "AGGIORNA.R&V";
    WriteFile(update, Text(data, size));
    kora::ClearNextAnswers();
    for (int i = 0; i < 4; ++i)
        kora::SetNextAnswer(1);
    Quietly([&] { (void)db->LogDb_Read(update.string(), "LPT1", true); });
    kora::ClearNextAnswers();
    kora::ErrClear(true);
    vb::Err().Clear();
    return 0;
}
