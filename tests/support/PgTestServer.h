#pragma once
// A private PostgreSQL cluster for one test executable: its own folder and
// port, made and started on first use, stopped and removed at exit. Where
// no server can run here the tests that need it are skipped with the reason.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

    // A new database of the cluster, its name this process's own: empty, or
    // a copy of the template database given.
    std::string NewDatabase(const std::string& from = {}) {
        const std::string name =
            "t" + std::to_string(getpid()) + "_" + std::to_string(++m_databases);
        dao::pg::Session admin(Address());
        admin.Exec("DROP DATABASE IF EXISTS " + name);
        admin.Exec("CREATE DATABASE " + name + (from.empty() ? "" : " TEMPLATE " + from));
        m_made.push_back(name);
        return name;
    }

    // The folder of the cluster's files: the run's, or this process's own.
    std::filesystem::path Folder() const {
        if (const char* shared = std::getenv("KORA_TEST_PGSERVER"); m_shared && shared)
            return shared;
        return m_dir.path();
    }

    // The cluster is the whole run's (KORA_TEST_PGSERVER): never stopped here.
    bool Shared() const { return m_shared; }

    // Drops the databases this process made, its connections to them
    // included: on the run's cluster else the stop removes those of every
    // test process at once. Before the exit: the server's client library
    // cannot connect any more while the process ends.
    void DropDatabases() {
        if (!Available() || m_made.empty()) return;
        dao::pg::Session admin(Address());
        for (const auto& name : m_made)
            admin.Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        m_made.clear();
    }

    ~PgTestServer() {
        if (!m_cluster || m_shared) return;
        try {
            m_cluster->Stop();
        } catch (...) {
        }
    }

private:
    PgTestServer() {
        m_reason = dao::pg::ClusterUnavailableReason();
        if (!m_reason.empty()) return;
        if (const char* shared = std::getenv("KORA_TEST_PGSERVER"); shared && *shared) {
            // The run's cluster, started by the test fixture: its folder and port file.
            std::ifstream portFile(std::filesystem::path(shared) / "port");
            int port = 0;
            if (!(portFile >> port)) {
                m_reason = std::string("il server di prova comune non risponde: ") + shared;
                return;
            }
            m_shared = true;
            m_cluster = std::make_unique<dao::pg::PrivateCluster>(
                std::filesystem::path(shared) / "pg", port);
            return;
        }
        // The server's account must pass through the scratch folder to its own.
        chmod(m_dir.path().c_str(), 0711);
        try {
            m_cluster =
                std::make_unique<dao::pg::PrivateCluster>(m_dir.path() / "pg", dao::pg::FreePort());
            m_cluster->Create(kUser, kPassword);
            m_cluster->SetScratch(true);
            m_cluster->Start();
        } catch (const std::exception& error) {
            m_reason = std::string("il server di prova non parte: ") + error.what();
        }
    }

    ScratchDir m_dir;
    std::unique_ptr<dao::pg::PrivateCluster> m_cluster;
    std::string m_reason;
    int m_databases = 0;
    std::vector<std::string> m_made;
    bool m_shared = false;
};

} // namespace kora::test

// Skips the test, with the reason, where no private server can run.
#define KORA_NEED_SERVER()                                                                         \
    do {                                                                                           \
        if (!::kora::test::PgTestServer::Instance().Available())                                   \
            GTEST_SKIP() << ::kora::test::PgTestServer::Instance().Reason();                       \
    } while (0)
