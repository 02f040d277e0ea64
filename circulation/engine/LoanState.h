#pragma once
// Process-wide state of the circulation engine, shared by every Loans object.

#include "data/access/DbObj.h"

#include <cstdint>
#include <string>

namespace kora {

class Loans;

// 9 when the main program runs the loan service, 8 when an outside client
// created it, 0 before either.
inline constexpr std::int16_t HostMain = 9;
inline constexpr std::int16_t HostOutside = 8;
std::int16_t& LoanHostMode();
// The form id of the engine's record sets: the id of the last Loans made.
std::string& LoanFormId();
// The database object the engine works on.
DbObjRef& LoanDb();
// The loan service object made last, or nullptr once it is gone.
Loans* CurrentLoans();
void SetCurrentLoans(Loans* service);

} // namespace kora
