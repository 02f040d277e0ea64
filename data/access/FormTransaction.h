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
    // Rolls back now, for a caller that gives up without an error; a failure
    // is raised and the destructor tries once more.
    void Rollback();

private:
    DbObj& m_db;
    std::string m_formId;
    bool m_forceFlag;
    bool m_done = false;
};

} // namespace kora
