#pragma once
// The catalogue dump 4.0 over a database opened through the record layer:
// every record of the main table (the whole table: there is no list of
// changes to walk without a procedure asking for it) with its holdings from
// the holdings table linked by MAINUNK, the card of tag 1002 laid out by
// printing's card routines.
//
// There is no export procedure dialog yet: the procedure is given by key,
// destination and its switches, every record passes its filters, and the
// demo's tables have no see-also or linked records.

#include <memory>
#include <string>
#include <vector>

#include "data/access/DbObj.h"
#include "maintenance/CatalogueDump40.h"
#include "printing/RecordLayerPrinting.h"

namespace kora {

struct Dump40Procedure {
    std::string Key;
    std::string ArchiveFile;
    bool Isbd = true;
    bool NoPosse = false;
};

class DbObjCatalogueDump40 : public CatalogueDump40Source {
public:
    DbObjCatalogueDump40(DbObj& db, Dump40Procedure procedure,
                         const std::string& formId = "EXPORT330");
    ~DbObjCatalogueDump40() override;

    const std::vector<Dump40PlanEntry>& Plan() override { return m_plan; }
    std::string ProcedureKey() override { return m_procedure.Key; }
    std::string ArchiveFile() override { return m_procedure.ArchiveFile; }
    bool Full() override { return true; }
    bool Isbd() override { return m_procedure.Isbd; }
    bool NoPosse() override { return m_procedure.NoPosse; }

    std::int64_t RowCount() override;
    void FirstRow() override;
    bool SeekRowAtLeast(std::int32_t unk) override;
    bool RowsAtEnd() override;
    void NextRow() override;
    std::int32_t RowUnk() override;
    bool RowDeleted() override { return false; }
    bool MainOnRow() override { return !RowsAtEnd(); }
    void PurgeChanges() override {}

    bool QueryBelow(int entry, int parentEntry) override;
    void FirstRecord(int entry) override;
    bool AtEnd(int entry) override;
    void MoveNext(int entry) override;
    std::int32_t Unk(int entry) override;
    bool IsChildOfMainRecord() override { return false; }
    bool PassesFilters(int) override { return true; }

    std::vector<Dump40Value> LoadValues(int entry, bool display) override;
    bool Compose(int entry, bool isbdOrDisplay) override;
    std::string FieldByTag(int entry, const std::string& fieldTag) override;
    bool HasFieldTag(int entry, const std::string& fieldTag) override;
    std::vector<Dump40Related> Related(int) override { return {}; }
    std::string LayoutCard(int entry) override;
    std::string PosseLine(int holdingsEntry) override;
    std::string HoldingsText(const std::string& posseLines) override;

private:
    struct OpenEntry {
        std::string set;
        std::shared_ptr<MaskCollection> fields;
        std::int32_t owner = 0; // a holdings set: the UNK of the record it is queried for
        // A move beyond the last record stays on it: the end is what the moves report.
        bool atEnd = true;
    };
    OpenEntry& At(int entry) { return m_sets.at(static_cast<std::size_t>(entry)); }
    std::int32_t Number(int entry, const std::string& field);

    DbObj& m_db;
    RecordLayerPrinting m_printing;
    Dump40Procedure m_procedure;
    std::vector<Dump40PlanEntry> m_plan;
    std::vector<OpenEntry> m_sets;
};

} // namespace kora
