#include "data/access/FormTransaction.h"

#include "common/ErrorLocks.h"
#include "common/IgnoreErrors.h"
#include "platform/vb/Err.h"

#include <utility>

namespace kora {

FormTransaction::FormTransaction(DbObj& db, std::string formId, bool forceFlag)
    : m_db(db), m_formId(std::move(formId)), m_forceFlag(forceFlag) {
    m_db.BeginTrans(m_formId, m_forceFlag);
}

FormTransaction::~FormTransaction() {
    if (m_done) return;
    // The error being raised is the caller's; the rollback must not replace
    // it, not even when it records and swallows an error of its own.
    const vb::ErrObject pending = vb::Err();
    {
        ErrLockGuard quiet;
        IgnoreErrors([&] { m_db.RollBack(m_formId, m_forceFlag); });
    }
    vb::Err() = pending;
}

void FormTransaction::Rollback() {
    if (m_done) return;
    m_db.RollBack(m_formId, m_forceFlag);
    m_done = true;
}

void FormTransaction::Commit() {
    m_db.CommitTrans(m_formId, m_forceFlag);
    m_done = true;
}

} // namespace kora
