#pragma once
// A suite on the server back end: with KORA_TEST_BACKEND=server every file
// database a test makes or opens lives in a schema of a server database of
// its own instead (the engine's file-server seam).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dao/Dao.h"
#include "support/PgTestServer.h"

namespace kora::test {

// The connect text of a database of the test server.
inline std::string SeamConnectText(const dao::pg::ServerAddress& address) {
    return "ODBC;DRIVER=PostgreSQL;SERVER=" + address.host + ";PORT=" + address.port +
           ";DATABASE=" + address.database + ";UID=" + address.user + ";PWD=" + address.password;
}

class ServerBackEnd : public ::testing::Environment {
public:
    void SetUp() override {
        auto& server = PgTestServer::Instance();
        // Where no server can run every test is skipped with the reason.
        if (!server.Available()) GTEST_SKIP() << server.Reason();
        dao::engine().SetFileServer(SeamConnectText(server.Address(server.NewDatabase())));
    }
    void TearDown() override {
        dao::engine().SetFileServer({});
        try {
            PgTestServer::Instance().DropDatabases();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
};

inline bool OnServerBackEnd() {
    const char* backEnd = std::getenv("KORA_TEST_BACKEND");
    return backEnd && std::string(backEnd) == "server";
}

// For a suite's one registration: true when the run is on the server.
inline bool RegisterServerBackEnd() {
    if (OnServerBackEnd()) ::testing::AddGlobalTestEnvironment(new ServerBackEnd);
    return true;
}

} // namespace kora::test
