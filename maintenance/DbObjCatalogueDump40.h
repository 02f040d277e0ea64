#pragma once
// The catalogue dump 4.0 over a database opened through the record layer:
// the rows of the main table, or of its list of changes TBEXPORT, with the
// tables of the table plan below each record (children queried through
// their links, holdings), its see-also or linked records, the chosen export
// procedure's filters, and the card of tag 1002 laid out in export form by
// printing's card routines.

#include <memory>
#include <string>
#include <vector>

#include "catalogue/lists/TablePlan.h"
#include "data/access/DbObj.h"
#include "exchange/ProcParms.h"
#include "maintenance/CatalogueDump40.h"
#include "printing/RecordLayerPrinting.h"

namespace kora {

class DbObjCatalogueDump40 : public CatalogueDump40Source {
public:
    // procedure is the one the export dialog was started with.
    explicit DbObjCatalogueDump40(DbObj& db, ProcParms procedure = ChosenProc(),
                                  const std::string& formId = "EXPORT330");
    ~DbObjCatalogueDump40() override;

    const std::vector<Dump40PlanEntry>& Plan() override { return m_plan; }
    std::string ProcedureKey() override { return m_procedure.Key; }
    std::string ArchiveFile() override { return m_procedure.ArchiveFile; }
    bool Full() override { return m_procedure.Full == -1; }
    bool Isbd() override { return m_procedure.Isbd != 0; }
    bool NoPosse() override { return m_procedure.NoPosse != 0; }

    std::int64_t RowCount() override;
    void FirstRow() override;
    bool SeekRowAtLeast(std::int32_t unk) override;
    bool RowsAtEnd() override;
    void NextRow() override;
    std::int32_t RowUnk() override;
    bool RowDeleted() override;
    bool MainOnRow() override;
    void PurgeChanges() override;

    bool QueryBelow(int entry, int parentEntry) override;
    void FirstRecord(int entry) override;
    bool AtEnd(int entry) override;
    void MoveNext(int entry) override;
    std::int32_t Unk(int entry) override;
    bool IsChildOfMainRecord() override;
    bool PassesFilters(int entry) override;

    std::vector<Dump40Value> LoadValues(int entry, bool display) override;
    bool Compose(int entry, bool isbdOrDisplay) override;
    std::string FieldByTag(int entry, const std::string& fieldTag) override;
    bool HasFieldTag(int entry, const std::string& fieldTag) override;
    std::vector<Dump40Related> Related(int entry) override;
    std::string LayoutCard(int entry) override;
    std::string PosseLine(int holdingsEntry) override;
    std::string HoldingsText(const std::string& posseLines) override;

private:
    const std::string& Set(int entry) { return m_tables.at(static_cast<std::size_t>(entry)).Set; }
    MaskCollection& Fields(int entry) {
        return *m_tables.at(static_cast<std::size_t>(entry)).Fields;
    }
    char& EndOf(int entry) { return m_atEnd.at(static_cast<std::size_t>(entry)); }
    std::int32_t Number(const std::string& set, const std::string& field);
    std::string ValueByTag(const std::string& set, MaskCollection& fields,
                           const std::string& fieldTag);

    DbObj& m_db;
    RecordLayerPrinting m_printing;
    ProcParms m_procedure;
    std::string m_formId;
    std::vector<lists::PlanEntry> m_tables;
    std::vector<Dump40PlanEntry> m_plan;
    // A move beyond the last record stays on it: the end is what the moves report.
    std::vector<char> m_atEnd;
    // Entries whose record the filter test loaded and nothing moved since:
    // their values are taken as loaded.
    std::vector<char> m_loaded;
    void Moved(int entry) { m_loaded.at(static_cast<std::size_t>(entry)) = 0; }
    std::string m_changes; // TBEXPORT, when the dump is not full
    bool m_rowsAtEnd = true;
    bool m_mainIsOwnChild = false;
};

} // namespace kora
