// Procedure texts: the export, import and merge procedures of a database
// INI read into procedures, each filter row and identity criterion written
// out and read again, and the filters tested on a record and its holdings.

#include "FuzzSupport.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "exchange/ProcedureStore.h"
#include "exchange/TestFilter.h"
#include "platform/vb/Err.h"

#include <memory>

namespace {

// The name serves twice, as the field's own name and as its key in the collection.
void Add(kora::MaskCollection& fields, std::int16_t index, const std::string& name,
         const std::string& value) {
    auto f = std::make_shared<kora::MaskField>();
    f->Fieldname = name;
    f->Index = index;
    f->FieldValue = vb::Variant(value);
    fields.Add(f, vb::Variant(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora;
    using namespace kora::fuzz;
    static MaskCollection record, holdings;
    // The initialiser of a function static runs once, on the first input. Later inputs reuse the
    // two filled collections instead of adding the same names again.
    static bool ready = [] {
        Add(record, 1, "TITOLO", "I promessi sposi");
        Add(record, 2, "AUTORE", "Manzoni, Alessandro");
        Add(record, 3, "ANNO", "1840");
        Add(holdings, 1, "INV", "BIB000123");
        Add(holdings, 2, "COLLOCAZIONE", "XX.1 A");
        return true;
    }();
    (void)ready;

    IniProfile ini;
    ini.Path = (ScratchFolder() / "DEMO.INI").string();
    // The file is replaced for each input, because the loaders are given a path and not the text.
    WriteFile(ini.Path, Text(data, size));
    std::vector<ProcParms> loaded;
    Quietly([&] { (void)LoadExportProcedures(record, &holdings, ini, &loaded); });
    // If loading raised an error, the loop works on whatever had reached the vector by then,
    // possibly nothing.
    for (const ProcParms& procedure : loaded) {
        // Each row has its own Quietly, so a row that raises an error does not keep the following
        // rows from being tried.
        for (const ProcFilter& row : procedure.Filters)
            Quietly([&] {
                (void)ParseFilterRow(FilterRowText(row, record, &holdings), record, &holdings);
            });
        Quietly([&] { (void)TestFilter(procedure, record); });
        Quietly([&] { (void)TestFilter(procedure, record, 1, 6, &record); });
    }
    // The same vector is handed in for both kinds, so each procedure's criteria must be used
    // before the next load.
    for (ProcKind kind : {ProcKind::Import, ProcKind::Merge}) {
        Quietly([&] {
            (void)LoadProcedures(kind, {&record, nullptr, "CATALOGO_MAIN"}, ini, &loaded);
        });
        for (const ProcParms& procedure : loaded)
            for (const ProcValid& valid : procedure.Valids)
                Quietly([&] {
                    (void)CheckValidRanges(valid);
                    (void)ParseValid(ValidText(valid, record), record);
                });
    }
    // Quietly swallows the exception but does not reset the error state. Clearing it here lets the
    // next input in this process start without an error from this one.
    ErrClear(true);
    vb::Err().Clear();
    return 0;
}
