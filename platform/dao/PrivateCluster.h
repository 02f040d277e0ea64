#pragma once
// A PostgreSQL cluster of the program's own: its data, socket and log in one
// folder, listening on 127.0.0.1 and that folder's socket at a port of its
// own, password (SCRAM) logins only. The tests start one for each suite and
// the server demo one under the program folder. Run as root, initdb and the
// server run as an unprivileged account ("postgres", else "nobody"), which
// then owns the folder.

#include <filesystem>
#include <string>
#include <vector>

namespace dao::pg {

// Why no private cluster can run on this computer ("" when it can): no
// initdb / pg_ctl of PostgreSQL 15, no unprivileged account under root.
std::string ClusterUnavailableReason();

// A TCP port of 127.0.0.1 nobody listens on now.
int FreePort();

class PrivateCluster {
public:
    PrivateCluster(std::filesystem::path folder, int port);

    const std::filesystem::path& Folder() const { return m_folder; }
    int Port() const { return m_port; }
    // The folder of the server's local socket.
    std::string SocketFolder() const { return m_folder.string(); }

    // A cluster for tests only: nothing waits for the disk (a crash of the
    // computer may lose it whole). Before Start.
    void SetScratch(bool scratch) { m_scratch = scratch; }

    bool Exists() const;
    // Makes the cluster (when the folder holds none) with `user` as its
    // superuser; the password file is removed at once.
    void Create(const std::string& user, const std::string& password);
    // Starts the server and waits until it takes connections.
    void Start();
    // Fast shutdown, waiting for it.
    void Stop();
    bool Running() const;

private:
    std::filesystem::path m_folder;
    int m_port;
    bool m_scratch = false;
    std::filesystem::path Data() const { return m_folder / "data"; }
    void Run(const std::string& tool, const std::vector<std::string>& args) const;
};

} // namespace dao::pg
