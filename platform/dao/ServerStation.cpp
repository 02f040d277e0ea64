/*
 * Opens a second connection to the server of an open database and sets it on the same catalogue
 * schema; a closed or embedded database gives null.
 */
#include "platform/dao/ServerStation.h"

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/ServerSchema.h"

namespace dao::pg {

std::unique_ptr<Session> StationSession(const Database& database) {
    if (!database.IsOpen()) return nullptr;
    const Session* server = database.Conn().Server();
    if (!server) return nullptr;
    auto session = std::make_unique<Session>(server->Address());
    OpenCatalogue(*session, database.Conn().ServerSchema());
    return session;
}

} // namespace dao::pg
