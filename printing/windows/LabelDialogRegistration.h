#pragma once
// Registers the label dialog with the shell's loan menu.

#include <functional>

namespace kora {
class DbObj;
class Loans;

// The dialog works on the loan service and database that the two answer
// when it is opened; with either missing it says so and opens nothing.
void RegisterLabelDialog(std::function<Loans*()> loans, std::function<DbObj*()> database);

} // namespace kora
