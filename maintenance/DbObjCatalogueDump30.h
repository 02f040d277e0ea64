#pragma once
// The catalogue dump 3.0 over a database opened through the record layer:
// the main table and the tables of its table plan (child tables and
// holdings), every set in the order of the index "PRIMARY", records tested
// against the chosen export procedure's filters, composed and given their
// holdings lines by the record text services of printing.

#include <memory>
#include <string>
#include <vector>

#include "catalogue/lists/TablePlan.h"
#include "data/access/DbObj.h"
#include "exchange/ProcParms.h"
#include "maintenance/CatalogueDump30.h"
#include "printing/RecordLayerPrinting.h"

namespace kora {

class DbObjCatalogueDump30 : public CatalogueDumpSource {
public:
    // Opens the sets of the plan under formId on db (left open by the
    // caller); procedure is the one the export dialog was started with.
    explicit DbObjCatalogueDump30(DbObj& db, ProcParms procedure = ChosenProc(),
                                  const std::string& formId = "EXPORT");
    ~DbObjCatalogueDump30() override;

    const std::vector<DumpPlanEntry>& Plan() override { return m_plan; }
    std::string ProcedureKey() override { return m_procedure.Key; }
    std::string ArchiveFile() override { return m_procedure.ArchiveFile; }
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
        std::string linkField; // UNKLNK, or MAINUNK for a holdings table
        // Holdings right below the main table with both: MAINUNK names the
        // owner where UNKLNK was never filled.
        bool mainUnkToo = false;
        // A move beyond the last record stays on it: the end is what the moves report.
        bool atEnd = true;
    };
    std::int32_t Number(int entry, const std::string& field);
    OpenEntry& At(int entry) { return m_sets.at(static_cast<std::size_t>(entry)); }
    const std::string& Set(int entry) { return m_tables.at(static_cast<std::size_t>(entry)).Set; }
    MaskCollection& Fields(int entry) {
        return *m_tables.at(static_cast<std::size_t>(entry)).Fields;
    }

    DbObj& m_db;
    RecordLayerPrinting m_printing;
    ProcParms m_procedure;
    std::vector<lists::PlanEntry> m_tables;
    std::vector<DumpPlanEntry> m_plan;
    std::vector<OpenEntry> m_sets;
};

} // namespace kora
