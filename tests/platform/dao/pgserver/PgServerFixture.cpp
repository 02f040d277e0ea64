// The private cluster the data engine suite shares on the server back end:
//   kora_test_pgserver start <folder>   makes and starts it, writes <folder>/port
//   kora_test_pgserver stop <folder>    stops it and removes the folder
// Where no server can run, start says why and leaves no port file: the
// server run's tests then fail with that reason.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dao/PrivateCluster.h"
#include "support/PgTestServer.h"

namespace {

// SIGQUIT to the server named by its pid file, then its end awaited.
bool StoppedAtOnce(const std::filesystem::path& pidFile) {
    std::ifstream in(pidFile);
    pid_t pid = 0;
    if (!(in >> pid) || pid <= 0 || ::kill(pid, SIGQUIT) != 0) return false;
    for (int i = 0; i < 600; ++i) {
        // The server takes its pid file away as it ends; no one may reap it soon.
        if (!std::filesystem::exists(pidFile) || (::kill(pid, 0) != 0 && errno == ESRCH))
            return true;
        ::usleep(100000);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: kora_test_pgserver start|stop <cartella>\n");
        return 2;
    }
    const std::string verb = argv[1];
    const std::filesystem::path folder = argv[2];
    try {
        if (verb == "start") {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            chmod(folder.c_str(), 0711);
            if (const auto why = dao::pg::ClusterUnavailableReason(); !why.empty()) {
                std::printf("Nessun server di prova: %s\n", why.c_str());
                return 0;
            }
            dao::pg::PrivateCluster cluster(folder / "pg", dao::pg::FreePort());
            cluster.Create(kora::test::PgTestServer::kUser, kora::test::PgTestServer::kPassword);
            cluster.SetScratch(true);
            cluster.Start();
            std::ofstream(folder / "port") << cluster.Port() << "\n";
            return 0;
        }
        if (verb == "stop") {
            std::ifstream portFile(folder / "port");
            int port = 0;
            if (portFile >> port) {
                dao::pg::PrivateCluster cluster(folder / "pg", port);
                // The cluster goes with its folder: an immediate shutdown
                // spares the checkpoint a clean stop writes for the next start.
                if (!StoppedAtOnce(folder / "pg" / "data" / "postmaster.pid")) cluster.Stop();
            }
            std::filesystem::remove_all(folder);
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 2;
}
