#pragma once
// The catalogue server seam over the shell's client of "QCLISVR.QSRV": the
// connection settings go to the client, which keeps the password
// enciphered in the server's settings file only for the moment of opening.

#include <memory>

#include "maintenance/CatalogueServer.h"

namespace kora {

std::unique_ptr<CatalogueServer> MakeShellCatalogueServer();

} // namespace kora
