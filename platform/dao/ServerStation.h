#pragma once
// A session of its own on the schema of a catalogue on a server, outside
// the catalogue's transactions: for what the stations share and must see
// at once (the record layer's locks and journal), as files beside a
// database are seen by every station the moment they are written.

#include <memory>

#include "platform/dao/ServerSession.h"

namespace dao {
class Database;
}

namespace dao::pg {

// Null for a database that is not on a server.
std::unique_ptr<Session> StationSession(const Database& database);

} // namespace dao::pg
