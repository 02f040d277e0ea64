#pragma once
// Small helpers of the data engine layer's tests: a scratch database with
// a table of the shape the program uses.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Ansi.h"

namespace kora::test {

// Runs `body` and returns the Jet number it raised (0 when none).
inline int ErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const vb::Error& error) {
        return error.Number();
    }
    return 0;
}

struct FieldSpec {
    const char* name;
    int type;
    int size;
};

// Creates a table with an auto-increment UNK first and the given fields.
inline dao::TableDefPtr MakeTable(const dao::DatabasePtr& db, const std::string& name,
                                  std::initializer_list<FieldSpec> fields) {
    auto table = db->CreateTableDef(name);
    auto unk = table->CreateField("UNK", dao::dbLong);
    unk->SetAttributes(dao::dbAutoIncrField | dao::dbFixedField);
    table->Fields().Append(unk);
    for (const auto& spec : fields) table->Fields().Append(table->CreateField(spec.name, spec.type, spec.size));
    auto primary = table->CreateIndex("PRIMARY");
    primary->SetPrimary(true);
    primary->SetUnique(true);
    primary->Fields().Append(primary->CreateField("UNK"));
    table->Indexes().Append(primary);
    db->TableDefs().Append(table);
    return db->TableDefs(name);
}

inline void AddIndex(const dao::DatabasePtr& db, const std::string& table, const std::string& name,
                     const std::string& fields, bool unique = false) {
    auto def = db->TableDefs(table);
    auto index = def->CreateIndex(name);
    index->SetFieldsText(fields);
    index->SetUnique(unique);
    def->Indexes().Append(index);
}

} // namespace kora::test
