#include "common/TransactionGuard.h"

#include "common/IgnoreErrors.h"

#include <utility>

namespace kora {

TransactionGuard::TransactionGuard(dao::WorkspacePtr workspace) {
    Begin(std::move(workspace));
}

TransactionGuard::~TransactionGuard() {
    Rollback();
}

void TransactionGuard::Begin(dao::WorkspacePtr workspace) {
    Rollback();
    workspace->BeginTrans();
    m_workspace = std::move(workspace);
    m_active = true;
}

void TransactionGuard::Commit() {
    if (!m_active) return;
    m_workspace->CommitTrans();
    m_active = false;
}

void TransactionGuard::Rollback() {
    if (!m_active) return;
    m_active = false;
    IgnoreErrors([&] { m_workspace->Rollback(); });
}

} // namespace kora
