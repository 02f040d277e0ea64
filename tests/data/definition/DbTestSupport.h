#pragma once
// Databases made from the example definition in scratch folders.

#include "DefinitionTestSupport.h"
#include "TestSupport.h"
#include "common/ErrorConvention.h"
#include "data/definition/DbDefinition.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kora::test {

// Replaces the one occurrence of what; fails the test when it is not there.
inline std::string Edited(std::string text, const std::string& what, const std::string& with) {
    auto at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// Runs a creation and answers the saved error text ("" when it succeeded).
inline std::string Create(const std::string& fldPath, bool clearAuthorities = false) {
    ErrClear(true);
    auto db = std::make_shared<DbDefinition>();
    db->CreateDataBase(fldPath, clearAuthorities);
    std::string error = ErrState().SavedNumber ? ErrState().Description : std::string();
    ErrClear(true);
    return error;
}

// A scratch copy of the example: definition, INI and side files.
class ExampleFolder {
public:
    ExampleFolder() {
        for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            std::filesystem::copy_file(ExampleFile(f), m_dir.file(f));
    }
    std::string Fld() const { return m_dir.file("CATALOGO.Fld"); }
    std::string Mdb() const { return m_dir.file("CATALOGO.MDB"); }
    std::string File(const std::string& name) const { return m_dir.file(name); }
    std::string Text() const { return ReadBytes(Fld()); }
    void SetText(const std::string& text) const { WriteBytes(Fld(), text); }

private:
    ScratchDir m_dir;
};

} // namespace kora::test
