#pragma once
// The catalogue dump 3.0 over a database opened through the record layer:
// the main table and the holdings table linked to it, every set in the
// order of the index "PRIMARY", records composed and holdings lines built by
// the record text services of printing.
//
// There is no export procedure dialog yet: the procedure is given by key and
// destination, and every record passes its filters.

#include <memory>
#include <string>
#include <vector>

#include "data/access/DbObj.h"
#include "maintenance/CatalogueDump30.h"
#include "printing/RecordLayerPrinting.h"

namespace kora {

class DbObjCatalogueDump30 : public CatalogueDumpSource {
public:
    // Opens the sets of the plan under formId on db (left open by the caller).
    DbObjCatalogueDump30(DbObj& db, std::string procedureKey, std::string archiveFile,
                         const std::string& formId = "EXPORT");
    ~DbObjCatalogueDump30() override;

    const std::vector<DumpPlanEntry>& Plan() override { return m_plan; }
    std::string ProcedureKey() override { return m_procedureKey; }
    std::string ArchiveFile() override { return m_archiveFile; }
    std::int64_t RecordCount(int entry) override;
    void MoveFirst(int entry) override;
    bool SeekAtLeast(int entry, std::int32_t unk) override;
    bool AtEnd(int entry) override;
    void MoveNext(int entry) override;
    std::int32_t Unk(int entry) override;
    std::int32_t UnkLnk(int entry) override;
    std::string TableLnk(int entry) override;
    std::string LoadRecord(int entry) override;
    bool PassesFilters(int entry) override;
    bool BuildIsbd(int entry, const std::string& recordId) override;
    bool HoldingsLine(int entry, const std::string& ownerId, std::string& line) override;
    std::string FieldDefault(int entry, const std::string& fieldName) override;

private:
    struct OpenEntry {
        std::string set;
        std::shared_ptr<MaskCollection> fields;
        std::string linkField; // UNKLNK, or MAINUNK for a holdings table
        // A move beyond the last record stays on it: the end is what the moves report.
        bool atEnd = true;
    };
    std::int32_t Number(int entry, const std::string& field);
    OpenEntry& At(int entry) { return m_sets.at(static_cast<std::size_t>(entry)); }

    DbObj& m_db;
    RecordLayerPrinting m_printing;
    std::string m_procedureKey;
    std::string m_archiveFile;
    std::vector<DumpPlanEntry> m_plan;
    std::vector<OpenEntry> m_sets;
};

} // namespace kora
