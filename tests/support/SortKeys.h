#pragma once
// Rows a fixture writes straight into a table, bypassing the record layer,
// get the derived sort keys (the title without its leading article) that the
// save would give them, through the record layer's own routine.

#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/access/DerivedKeys.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace kora::test {

// Every row of the table gets its derived keys; a failure is thrown.
inline void FillSortKeys(DbObj& db, const std::string& table = "CATALOGO") {
    try {
        FillDerivedKeys(db, "TEST", table);
    } catch (...) {
        const std::string error = ErrState().Description;
        ErrClear(true);
        throw std::runtime_error("sort keys of " + table + ": " + error);
    }
}

inline void FillSortKeys(const std::string& mdb, const std::string& table = "CATALOGO") {
    auto db = std::make_shared<DbObj>();
    db->OpenDatabase(mdb);
    try {
        FillSortKeys(*db, table);
    } catch (...) {
        db->ShutDown();
        throw;
    }
    db->ShutDown();
}

// For fixtures that write many rows at once: the key the save gives the
// derived field fed by one source field, for any value of that field.
class SortKeyMaker {
public:
    SortKeyMaker(const std::string& mdb, const std::string& table, const std::string& source)
        : m_db(std::make_shared<DbObj>()) {
        m_db->OpenDatabase(mdb);
        std::string set = m_db->OpenRecordset("TEST", table, 1, "PRIMARY", true);
        m_mask = m_db->MFIELDS(set);
        if (MaskFieldRef* s = m_mask ? m_mask->Find(source) : nullptr) {
            m_source = *s;
            if (MaskFieldRef* t = m_mask->Find(m_source->CopyField)) m_target = *t;
        }
        m_db->CloseRecordset(set);
        if (!m_target) {
            m_db->ShutDown();
            throw std::runtime_error(source + " feeds no derived field of " + table);
        }
    }
    ~SortKeyMaker() { m_db->ShutDown(); }
    SortKeyMaker(const SortKeyMaker&) = delete;
    SortKeyMaker& operator=(const SortKeyMaker&) = delete;

    std::string operator()(const std::string& value) {
        m_source->FieldValue = vb::Variant(value);
        return DerivedKey(*m_db, *m_mask, *m_source, *m_target);
    }
    // The derived field's column.
    const std::string& Column() const { return m_target->Fieldname; }

private:
    DbObjRef m_db;
    std::shared_ptr<MaskCollection> m_mask;
    MaskFieldRef m_source, m_target;
};

} // namespace kora::test
