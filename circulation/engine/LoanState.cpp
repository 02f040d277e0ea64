#include "circulation/engine/LoanState.h"

namespace kora {

namespace {
Loans* g_current = nullptr;
}

std::int16_t& LoanHostMode() {
    static std::int16_t mode = 0;
    return mode;
}

std::string& LoanFormId() {
    // Never destroyed: a service held until the process exits reaches it
    // in its own shutdown, after the function statics are gone.
    static std::string& id = *new std::string();
    return id;
}

DbObjRef& LoanDb() {
    static DbObjRef& db = *new DbObjRef();
    return db;
}

Loans* CurrentLoans() {
    return g_current;
}
void SetCurrentLoans(Loans* service) {
    g_current = service;
}

} // namespace kora
