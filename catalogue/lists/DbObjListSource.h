#pragma once
// A list window's source over a named set of the record layer.

#include "catalogue/lists/ListSource.h"

#include <string>

namespace kora {
class DbObj;
}

namespace kora::lists {

class DbObjListSource : public ListSource {
public:
    DbObjListSource(DbObj& db, std::string workSet) : m_db(db), m_set(std::move(workSet)) {}
    const std::string& Set() const { return m_set; }

    bool LoadRows(std::string& bufList, std::int16_t& rows, std::int16_t& action) override;
    std::string ListHeader() override;
    std::int32_t RecordCount() override;
    bool SelectItem(std::int16_t row) override;
    void SelectGroup(std::int16_t row) override;
    void InitSelections() override;
    std::int32_t SelElements() override;
    void BookMarkLSet(std::int16_t row) override;
    std::string Order() override;
    void SetOrder(const std::string& order) override;
    std::string ListFieldName(int column) override;

private:
    DbObj& m_db;
    std::string m_set;
};

} // namespace kora::lists
