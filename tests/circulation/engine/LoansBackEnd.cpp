// The loan queries on the server back end (tests/support/ServerBackEnd.h).

#include "support/ServerBackEnd.h"

namespace {

const bool g_registered = kora::test::RegisterServerBackEnd();

} // namespace
