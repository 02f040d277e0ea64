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
    static std::string id;
    return id;
}

DbObjRef& LoanDb() {
    static DbObjRef db;
    return db;
}

Loans* CurrentLoans() {
    return g_current;
}
void SetCurrentLoans(Loans* service) {
    g_current = service;
}

} // namespace kora
