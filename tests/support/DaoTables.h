#pragma once
// Tables and scratch databases of the data engine layer for the suites that
// need a real database (engine, definition, record layer). Header-only, so
// the support library itself needs no database engine.

#include "platform/dao/Dao.h"
#include "support/ScratchDir.h"

#include <initializer_list>
#include <string>

namespace kora::test {

struct FieldSpec {
    const char* name;
    int type;
    int size;
};

// Creates a table with an auto-increment UNK first, its PRIMARY index and
// the given fields, as the program's tables are.
inline dao::TableDefPtr MakeTable(const dao::DatabasePtr& db, const std::string& name,
                                  std::initializer_list<FieldSpec> fields) {
    auto table = db->CreateTableDef(name);
    auto unk = table->CreateField("UNK", dao::dbLong);
    unk->SetAttributes(dao::dbAutoIncrField | dao::dbFixedField);
    table->Fields().Append(unk);
    for (const auto& spec : fields)
        table->Fields().Append(table->CreateField(spec.name, spec.type, spec.size));
    auto primary = table->CreateIndex("PRIMARY");
    primary->SetPrimary(true);
    primary->SetUnique(true);
    primary->Fields().Append(primary->CreateField("UNK"));
    table->Indexes().Append(primary);
    db->TableDefs().Append(table);
    return db->TableDefs(name);
}

// Creates a table of just the given fields, without key or index.
inline dao::TableDefPtr MakePlainTable(const dao::DatabasePtr& db, const std::string& name,
                                       std::initializer_list<FieldSpec> fields) {
    auto table = db->CreateTableDef(name);
    for (const FieldSpec& f : fields)
        table->Fields().Append(table->CreateField(f.name, f.type, f.size));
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

// A scratch database file in a workspace of its own, closed at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const std::string& fileName = "catalogo.mdb") {
        path = dir.file(fileName);
        static int counter = 0;
        ws = dao::engine().CreateWorkspace("scratch" + std::to_string(++counter), "admin", "");
        db = ws->CreateDatabase(path);
    }
    ~ScratchDatabase() {
        try {
            ws->Close();
        } catch (...) {
        }
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // A table of just the given fields (MakeTable for one with UNK).
    dao::TableDefPtr MakeTable(const std::string& name, std::initializer_list<FieldSpec> fields) {
        return MakePlainTable(db, name, fields);
    }
    void Reopen(bool readOnly = false) {
        db->Close();
        db = ws->OpenDatabase(path, false, readOnly);
    }

    ScratchDir dir;
    std::string path;
    dao::WorkspacePtr ws;
    dao::DatabasePtr db;
};

} // namespace kora::test
