#pragma once
// `DbScarica30`: the catalogue dumped in layout 3.0, every record of the
// main table and of the tables below it that passes the chosen export
// procedure's filters, fathers' tables before their children's. Resumes
// from its checkpoint section "EXPORT".
//
// The job walks the catalogue through CatalogueDumpSource: the console's
// side opens the job's record layer on the database, builds the table plan,
// runs the export procedure dialog and composes records and holdings lines
// with the record text services; the job itself owns the walk, the files,
// the questions and the checkpoint.

#include <cstdint>
#include <string>
#include <vector>

namespace kora {

struct DumpPlanEntry {
    std::string TableName;
    std::string Prefix; // the record identifier's prefix, three characters
    bool Holdings = false;
    int SubCount = 0; // sub-entries are consecutive, from FirstSub
    int FirstSub = 0;
};

class CatalogueDumpSource {
public:
    virtual ~CatalogueDumpSource() = default;
    // Entry 0 is the main table, then the tables below it, depth first.
    virtual const std::vector<DumpPlanEntry>& Plan() = 0;
    // The chosen procedure: its key and its destination.
    virtual std::string ProcedureKey() = 0;
    virtual std::string ArchiveFile() = 0;

    // The entry's set, all records in primary-key order.
    virtual std::int64_t RecordCount(int entry) = 0;
    virtual void MoveFirst(int entry) = 0;
    // To the first record whose key is at least unk; false when none.
    virtual bool SeekAtLeast(int entry, std::int32_t unk) = 0;
    virtual bool AtEnd(int entry) = 0;
    virtual void MoveNext(int entry) = 0;
    virtual std::int32_t Unk(int entry) = 0;
    virtual std::int32_t UnkLnk(int entry) = 0;
    // "TABLELNK" of the current record; "" when the fields have none.
    virtual std::string TableLnk(int entry) = 0;

    // Loads the current record into the entry's fields; its status text.
    virtual std::string LoadRecord(int entry) = 0;
    virtual bool PassesFilters(int entry) = 0;
    // The record composed into the record tag buffer; false on failure.
    virtual bool BuildIsbd(int entry, const std::string& recordId) = 0;
    // The holdings line of the current holdings record; false on failure.
    virtual bool HoldingsLine(int entry, const std::string& ownerId, std::string& line) = 0;
    virtual std::string FieldDefault(int entry, const std::string& fieldName) = 0;
};

void DbScarica30(CatalogueDumpSource& source);

// The record identifier: the prefix and the number padded with "0" to 10
// characters.
std::string MakeRecordId(std::int32_t number, const std::string& prefix);

// A name list of a checkpoint ("#A##B#"): whether it holds the name, whole.
bool NameListHas(const std::string& list, const std::string& name);
std::string NameListAdd(const std::string& list, const std::string& name);

} // namespace kora
