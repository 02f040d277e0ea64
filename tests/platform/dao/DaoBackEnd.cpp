// The data engine suite on the server back end: with KORA_TEST_BACKEND=server
// every file database a test makes or opens lives in a schema of a server
// database of its own instead (the engine's file-server seam).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dao/Dao.h"
#include "support/PgTestServer.h"

namespace {

class ServerBackEnd : public ::testing::Environment {
public:
    void SetUp() override {
        auto& server = kora::test::PgTestServer::Instance();
        // Where no server can run every test is skipped with the reason.
        if (!server.Available()) GTEST_SKIP() << server.Reason();
        const auto address = server.Address(server.NewDatabase());
        dao::engine().SetFileServer("ODBC;DRIVER=PostgreSQL;SERVER=" + address.host +
                                    ";PORT=" + address.port + ";DATABASE=" + address.database +
                                    ";UID=" + address.user + ";PWD=" + address.password);
    }
};

const bool g_registered = [] {
    const char* backEnd = std::getenv("KORA_TEST_BACKEND");
    if (backEnd && std::string(backEnd) == "server")
        ::testing::AddGlobalTestEnvironment(new ServerBackEnd);
    return true;
}();

} // namespace
