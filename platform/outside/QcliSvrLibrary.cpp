// The library of the ProgID "QCLISVR.QSRV": the catalogue server object.
#include "platform/com/ComServer.h"
#include "platform/outside/CatalogueServer.h"

KORA_COM_SERVER("QCLISVR.QSRV", outside::CatalogueServer)
