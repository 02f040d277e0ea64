#pragma once
// A recordset closed on scope exit (CloseRs: logged, never raising), so a
// procedure's error path closes what its success path closes.
//
//     RecordsetHolder rs(Open_Recordset(db, sql, dao::dbOpenDynaset));
//     if (!RsIsEmpty(rs)) ...

#include "common/DaoObjects.h"

#include <utility>

namespace kora {

class RecordsetHolder {
public:
    RecordsetHolder() = default;
    explicit RecordsetHolder(dao::RecordsetPtr rs) : m_rs(std::move(rs)) {}
    ~RecordsetHolder() { Close(); }
    RecordsetHolder(const RecordsetHolder&) = delete;
    RecordsetHolder& operator=(const RecordsetHolder&) = delete;

    // Closes the one held before.
    RecordsetHolder& operator=(dao::RecordsetPtr rs) {
        Close();
        m_rs = std::move(rs);
        return *this;
    }

    dao::RecordsetPtr& Get() { return m_rs; }
    const dao::RecordsetPtr& Get() const { return m_rs; }
    // The Rs* routines take the holder as they take the recordset.
    operator const dao::RecordsetPtr&() const { return m_rs; }
    dao::Recordset* operator->() const { return m_rs.get(); }
    explicit operator bool() const { return static_cast<bool>(m_rs); }

    void Close() { CloseRs(m_rs); }
    // Hands the recordset on: the holder no longer closes it.
    dao::RecordsetPtr Release() { return std::exchange(m_rs, nullptr); }

private:
    dao::RecordsetPtr m_rs;
};

} // namespace kora
