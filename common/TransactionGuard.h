#pragma once
// A transaction on a workspace that is rolled back unless committed, so the
// error path of a procedure releases what its success path commits.
//
//     TransactionGuard trans(ws);   // BeginTrans
//     ...                           // an error leaves: Rollback
//     trans.Commit();

#include "platform/dao/Dao.h"

namespace kora {

class TransactionGuard {
public:
    // Begins a transaction on the workspace.
    explicit TransactionGuard(dao::WorkspacePtr workspace);
    // Without a workspace nothing is begun; Begin may start it later.
    TransactionGuard() = default;
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void Begin(dao::WorkspacePtr workspace);
    void Commit();
    // Rolls back now; errors of the rollback are ignored.
    void Rollback();
    bool Active() const { return m_active; }

private:
    dao::WorkspacePtr m_workspace;
    bool m_active = false;
};

} // namespace kora
