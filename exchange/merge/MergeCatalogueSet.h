#pragma once
// The record editor's active set as the merge run walks it: ordered by its
// primary index (UNK), through the record layer.

#include <string>

#include "exchange/merge/MergeRun.h"

namespace kora {

class DbObj;

class MergeCatalogueSet : public MergeCatalogue {
public:
    MergeCatalogueSet(DbObj& db, std::string workSet) : m_db(db), m_workSet(std::move(workSet)) {}
    bool SeekFrom(std::int32_t unk) override;
    bool MoveNext() override;
    std::int32_t CurrentUnk() override;
    std::string Load(MaskCollection& record) override;
    std::int64_t RecordCount() override;

private:
    DbObj& m_db;
    std::string m_workSet;
};

} // namespace kora
