#pragma once
// QMERGE.MDB, the candidate database of automatic merges, in the folder of
// the catalogue database: "<main table>_MAIN" holds the archive records
// found for a catalogue record (its UNK in "UNK", the rows numbered by
// "MYUNK"), "<holdings table>_MAIN" their holdings ("UNKLNK" the row's
// MYUNK, "TABLELNK" the candidate table's name). A candidate row and its
// holdings rows are committed together or not at all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/merge/MergeRun.h"
#include "platform/dao/Dao.h"

namespace kora {

class MergeCandidateDb : public MergeCandidateStore {
public:
    // folder ends with a separator; the catalogue's main table and its
    // holdings table (may be null) give the candidate tables their columns.
    MergeCandidateDb(std::string folder, dao::TableDefPtr mainTable,
                     dao::TableDefPtr holdingsTable);
    ~MergeCandidateDb() override;

    static std::string FileName() { return "QMERGE.MDB"; }
    std::string Path() const { return m_folder + FileName(); }
    std::string MainName() const { return m_mainName; }
    std::string HoldingsName() const { return m_holdingsName; }

    // Creates what is missing and opens the file exclusively. A file this
    // call created is deleted again when the tables cannot be made. Raises.
    void Open();
    void Close();
    bool Created() const { return m_created; }
    long RowCount();
    // Empties both tables.
    void Clear();

    bool HasCandidates(std::int32_t unk) override;
    bool Store(std::int32_t unk, std::int32_t archiveRecord,
               MaskCollection& archiveFields) override;
    // The holdings collections stored with the next candidate.
    void SetHoldings(std::vector<std::shared_ptr<MaskCollection>> holdings) override {
        m_holdings = std::move(holdings);
    }

    dao::DatabasePtr Database() const { return m_db; }

private:
    void MakeTable(const dao::TableDefPtr& from, const std::string& name, bool numbered);
    static void CopyRow(const dao::RecordsetPtr& rs, MaskCollection& fields);

    std::string m_folder;
    dao::TableDefPtr m_mainTable;
    dao::TableDefPtr m_holdingsTable;
    std::string m_mainName;
    std::string m_holdingsName;
    dao::DatabasePtr m_db;
    bool m_created = false;
    std::vector<std::shared_ptr<MaskCollection>> m_holdings;
};

} // namespace kora
