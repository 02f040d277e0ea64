#include "data/access/FormTransaction.h"

#include "common/ErrorLocks.h"
#include "common/IgnoreErrors.h"

#include <utility>

namespace kora {

FormTransaction::FormTransaction(DbObj& db, std::string formId, bool forceFlag)
    : m_db(db), m_formId(std::move(formId)), m_forceFlag(forceFlag) {
    m_db.BeginTrans(m_formId, m_forceFlag);
}

FormTransaction::~FormTransaction() {
    if (m_done) return;
    // The error being raised is the caller's; the rollback must not replace it.
    ErrLockGuard quiet;
    IgnoreErrors([&] { m_db.RollBack(m_formId, m_forceFlag); });
}

void FormTransaction::Commit() {
    m_db.CommitTrans(m_formId, m_forceFlag);
    m_done = true;
}

} // namespace kora
