#pragma once
// A private PostgreSQL cluster for one test executable: its own folder and
// port, made and started on first use, stopped and removed at exit. Where
// no server can run here the tests that need it are skipped with the reason.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/dao/PrivateCluster.h"
#include "platform/dao/ServerConnect.h"
#include "platform/dao/ServerSession.h"
#include "support/ScratchDir.h"

namespace kora::test {

class PgTestServer {
public:
    static PgTestServer& Instance() {
        static PgTestServer server;
        return server;
    }

    bool Available() const { return m_reason.empty(); }
    const std::string& Reason() const { return m_reason; }
    dao::pg::PrivateCluster& Cluster() { return *m_cluster; }

    static constexpr const char* kUser = "kora";
    static constexpr const char* kPassword = "prova-server-62";

    // The address of a database of the cluster over the loopback.
    dao::pg::ServerAddress Address(const std::string& database = "postgres") const {
        dao::pg::ServerAddress address;
        address.host = "127.0.0.1";
        address.port = std::to_string(m_cluster->Port());
        address.database = database;
        address.user = kUser;
        address.password = kPassword;
        return address;
    }

    // A new empty database of the cluster, named after the test.
    std::string NewDatabase() {
        const std::string name = "t" + std::to_string(++m_databases);
        dao::pg::Session admin(Address());
        admin.Exec("DROP DATABASE IF EXISTS " + name);
        admin.Exec("CREATE DATABASE " + name);
        return name;
    }

    ~PgTestServer() {
        if (!m_cluster) return;
        try {
            m_cluster->Stop();
        } catch (...) {
        }
    }

private:
    PgTestServer() {
        m_reason = dao::pg::ClusterUnavailableReason();
        if (!m_reason.empty()) return;
        // The server's account must pass through the scratch folder to its own.
        chmod(m_dir.path().c_str(), 0711);
        try {
            m_cluster =
                std::make_unique<dao::pg::PrivateCluster>(m_dir.path() / "pg", dao::pg::FreePort());
            m_cluster->Create(kUser, kPassword);
            m_cluster->Start();
        } catch (const std::exception& error) {
            m_reason = std::string("il server di prova non parte: ") + error.what();
        }
    }

    ScratchDir m_dir;
    std::unique_ptr<dao::pg::PrivateCluster> m_cluster;
    std::string m_reason;
    int m_databases = 0;
};

} // namespace kora::test

// Skips the test, with the reason, where no private server can run.
#define KORA_NEED_SERVER()                                                                         \
    do {                                                                                           \
        if (!::kora::test::PgTestServer::Instance().Available())                                   \
            GTEST_SKIP() << ::kora::test::PgTestServer::Instance().Reason();                       \
    } while (0)
