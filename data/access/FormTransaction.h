#pragma once
// A transaction of one form area that rolls back unless it is committed, so
// the success path and every error path release the same thing.

#include "data/access/DbObj.h"

#include <string>

namespace kora {

class FormTransaction {
public:
    FormTransaction(DbObj& db, std::string formId, bool forceFlag = false);
    ~FormTransaction();
    FormTransaction(const FormTransaction&) = delete;
    FormTransaction& operator=(const FormTransaction&) = delete;

    void Commit();

private:
    DbObj& m_db;
    std::string m_formId;
    bool m_forceFlag;
    bool m_done = false;
};

} // namespace kora
