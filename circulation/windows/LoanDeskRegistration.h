#pragma once
// What the program installs of the loans desk: the desk window for the
// loan menu's options, the desk runner of the loan service (a desk for an
// outside program's context) and the check of the operator access code
// that the override of the count limits takes.

#include <functional>

namespace kora {

class Loans;

void RegisterLoanDesk(std::function<Loans*()> loans);

} // namespace kora
