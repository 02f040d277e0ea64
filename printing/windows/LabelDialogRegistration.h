#pragma once
// Registers the label dialog with the shell's loan menu and the printer
// settings dialog with its "&Stampante" menus.

#include <functional>

namespace kora {
class DbObj;
class Loans;

// The dialog works on the loan service and database that the two answer
// when it is opened; with either missing it says so and opens nothing.
void RegisterLabelDialog(std::function<Loans*()> loans, std::function<DbObj*()> database);
// `ParmsFrm`, shown modally; it reads the roles afresh each time it opens.
void RegisterPrinterSetup();

} // namespace kora
