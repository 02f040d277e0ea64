#pragma once
// What opening and creating a database share with the rest of the program:
// the process's main data service object and the loan engine's built-in
// query texts.

#include "common/Hook.h"

#include <string>

namespace kora {

class DbDefinition;

// The first-object slot: the main DbDefinition, taken by the first object that
// opens or creates a database while it is empty.
DbDefinition* FirstDbObj();
void SetFirstDbObj(DbDefinition* dbObj);

// The server that keeps a database's tables: the connect text of "[SERVER]
// CONNECT" in the database's INI (beside its path, in the installation's
// folder, where its other side files stay); empty for a file database.
// The engine is told, so that every open of the path reaches the server.
std::string CatalogueServerConnect(const std::string& dbPath);

// `DefaultLoanQuery` (QName) of the loan engine: "" for a name it does not
// know. The loan engine installs its own at start.
std::string DefaultLoanQuery(const std::string& qName);
Hook<std::string(const std::string& qName)>& DefaultLoanQueryHook();

} // namespace kora
