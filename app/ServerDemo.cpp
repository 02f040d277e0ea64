// The demo on a PostgreSQL server: a private cluster under the program
// folder (made at the first run, as the unprivileged "postgres" account
// when run as root), the demo catalogue's tables made in it, and the
// program started on it; the cluster stops when the program ends.
//   kora62-serverdemo [folder]            prepares what is missing, runs kora62
//   kora62-serverdemo --prepare [folder]  prepares and leaves the cluster running
//   kora62-serverdemo --stop [folder]     stops the cluster
// The folder is $KORA62_HOME, else build/serverdemo/home beside the program.

#include "platform/dao/PrivateCluster.h"
#include "platform/dao/ServerConnect.h"
#include "platform/win/Profile.h"
#include "shell/DemoCatalogue.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "kora";

fs::path ProgramBin() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// A password nobody types: the cluster's own, kept only enciphered in the
// catalogue's connect text.
std::string NewPassword() {
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string password;
    for (int i = 0; i < 24; ++i) {
        const int c = random.get();
        password += "0123456789abcdefghijklmnopqrstuvwxyz"[(c < 0 ? i : c) % 36];
    }
    return password;
}

int PortOf(const fs::path& home) {
    std::ifstream in(home / "pgserver.port");
    int port = 0;
    if (in >> port) return port;
    port = dao::pg::FreePort();
    std::ofstream(home / "pgserver.port") << port << "\n";
    return port;
}

// Starts the cluster, making it first when there is none; the connect text
// of its demo catalogue, empty when the catalogue is there already.
std::string StartCluster(const fs::path& home, dao::pg::PrivateCluster& cluster) {
    std::string connect;
    if (!cluster.Exists()) {
        fs::create_directories(cluster.Folder());
        // The server's account passes through the program folder to its own.
        for (fs::path p = cluster.Folder(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
            struct stat st {};
            if (stat(p.c_str(), &st) == 0) chmod(p.c_str(), st.st_mode | S_IXOTH);
            if (p == home.parent_path()) break;
        }
        dao::pg::ServerAddress address;
        address.host = "127.0.0.1";
        address.port = std::to_string(cluster.Port());
        address.database = "postgres";
        address.user = kUser;
        address.password = NewPassword();
        address.schema = "CATALOGO";
        cluster.Create(address.user, address.password);
        connect = dao::pg::ServerConnectText(address);
    }
    if (!cluster.Running()) cluster.Start();
    return connect;
}

} // namespace

int main(int argc, char** argv) {
    std::string verb;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--prepare" || a == "--stop")
            verb = a;
        else
            folder = a;
    }
    if (folder.empty()) {
        const char* env = std::getenv("KORA62_HOME");
        folder = env && *env ? env : (ProgramBin().parent_path() / "serverdemo" / "home").string();
    }
    const fs::path home = fs::absolute(folder);
    std::error_code ec;
    fs::create_directories(home, ec);
    setenv("KORA62_HOME", home.c_str(), 1);
    if (!std::getenv("KORA62_WINDIR")) {
        fs::create_directories(home.parent_path() / "windows", ec);
        setenv("KORA62_WINDIR", (home.parent_path() / "windows").c_str(), 1);
    }
    try {
        if (const std::string why = dao::pg::ClusterUnavailableReason(); !why.empty()) {
            std::fprintf(stderr, "Il server dimostrativo non può partire: %s\n", why.c_str());
            return 1;
        }
        dao::pg::PrivateCluster cluster(home / "pgserver", PortOf(home));
        if (verb == "--stop") {
            if (cluster.Running()) cluster.Stop();
            return 0;
        }
        const std::string connect = StartCluster(home, cluster);
        if (!connect.empty() || !fs::exists(home / "KORLIBRI.INI")) {
            std::string current = connect;
            if (current.empty())
                current =
                    win::ProfileString("SERVER", "CONNECT", "", (home / "CATALOGO.INI").string());
            fs::remove(home / "KORLIBRI.INI", ec);
            const std::string problem = kora::shell::PrepareDemoCatalogue(
                home.string(), kora::shell::ExamplesFolder(), current);
            if (!problem.empty()) {
                std::fprintf(stderr, "%s\n", problem.c_str());
                return 1;
            }
        }
        if (verb == "--prepare") return 0;
        const pid_t pid = fork();
        if (pid == 0) {
            const std::string program = (ProgramBin() / "kora62").string();
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        cluster.Stop();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Il server dimostrativo non può partire: %s\n", error.what());
        return 1;
    }
}
