#pragma once
// What opening and creating a database share with the rest of the program:
// the process's main data service object and the loan engine's built-in
// query texts.

#include "common/Hook.h"

#include <string>

namespace kora {

class DbObj;

// The first-object slot: the main DbObj, taken by the first object that
// opens or creates a database while it is empty.
DbObj* FirstDbObj();
void SetFirstDbObj(DbObj* dbObj);

// `DefaultLoanQuery` (QName) of the loan engine: "" for a name it does not
// know. The loan engine installs its own at start.
std::string DefaultLoanQuery(const std::string& qName);
Hook<std::string(const std::string& qName)>& DefaultLoanQueryHook();

} // namespace kora
