#include "catalogue/lists/DbObjListSource.h"

#include "data/access/DbObj.h"

namespace kora::lists {

bool DbObjListSource::LoadRows(std::string& bufList, std::int16_t& rows, std::int16_t& action) {
    return m_db.LoadRows(m_set, bufList, rows, action);
}

std::string DbObjListSource::ListHeader() {
    return m_db.ListHeader(m_set);
}
std::int32_t DbObjListSource::RecordCount() {
    return m_db.RecordCount(m_set);
}
bool DbObjListSource::SelectItem(std::int16_t row) {
    return m_db.SelectItem(m_set, row);
}
void DbObjListSource::SelectGroup(std::int16_t row) {
    m_db.SelectGroup(m_set, row);
}
void DbObjListSource::InitSelections() {
    m_db.InitSelections(m_set);
}
std::int32_t DbObjListSource::SelElements() {
    return m_db.SelElements(m_set);
}
void DbObjListSource::BookMarkLSet(std::int16_t row) {
    m_db.BookMarkLSet(m_set, row);
}
std::string DbObjListSource::Order() {
    return m_db.Order(m_set);
}
void DbObjListSource::SetOrder(const std::string& order) {
    m_db.Order(m_set, order);
}

std::string DbObjListSource::ListFieldName(int column) {
    auto fields = m_db.LFIELDS(m_set);
    if (!fields || column < 0 || column >= fields->Count()) return {};
    const auto& field = fields->Item(column + 1);
    return field ? field->Fieldname() : std::string();
}

} // namespace kora::lists
