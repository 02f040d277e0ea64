#pragma once
// A catalogue made from the definition file in a test's folder. On the
// server back end it is a copy of the run's template made by the same
// creation (ServerCatalogueTemplate.h), then opened once the program's way:
// this process then holds what the creation leaves it too (the options read
// from the catalogue and its side files, the database path). The copy is a
// database of its own, where the test's later file databases go too: it
// comes before any other of the test's.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/definition/DbDefinition.h"
#include "platform/vb/Err.h"
#include "support/ServerBackEnd.h"
#include "support/ServerCatalogueTemplate.h"

namespace kora::test {

// create(fld) makes the catalogue and answers its error ("" when made);
// `maker` names that creation among those leaving different catalogues.
inline std::string MakeCatalogue(const std::string& fld, const std::string& maker,
                                 const std::function<std::string(const std::string&)>& create) {
    if (!OnServerBackEnd()) return create(fld);
    const std::filesystem::path definition(fld);
    const std::string mdb = definition.stem().string() + ".MDB";
    std::string error = CopyOfTemplateCatalogue(
        definition.parent_path(), mdb, maker, [&](const std::filesystem::path& folder) {
            return create((folder / definition.filename()).string());
        });
    if (!error.empty()) return error;
    ErrClear(true);
    try {
        DbDefinition opened;
        opened.OpenDataBase((definition.parent_path() / mdb).string());
        opened.ShutDown();
    } catch (const vb::Error& e) {
        error = ErrState().Description.empty() ? e.Description() : ErrState().Description;
    }
    ErrClear(true);
    vb::Err().Clear();
    return error;
}

// The program's creation through its database object: its error, "" when made.
inline std::string CreateWithDbObj(const std::string& fld) {
    ErrClear(true);
    auto db = std::make_shared<DbObj>();
    db->CreateDataBase(fld);
    const std::string error = ErrState().SavedNumber ? ErrState().Description : std::string();
    db->ShutDown();
    ErrClear(true);
    return error;
}

} // namespace kora::test
