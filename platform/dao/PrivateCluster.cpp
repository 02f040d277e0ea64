/*
 * Runs a PostgreSQL server of the program's own in one folder, by calling initdb and pg_ctl as
 * child processes. Create builds the data folder once and must come before Start, which writes the
 * port and socket settings anew each time. Stop and Running go by the server's pid file. Under
 * root the tools run as another account, so the folder and the files written for them are handed
 * to it. Failures are raised as DAO errors, with the tail of the command log where a tool failed.
 */
#include "platform/dao/PrivateCluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/dao/sql/DaoError.h"

extern char** environ;

namespace dao::pg {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as not set.
fs::path BinFolder() {
    if (const char* bin = std::getenv("KORA_PG_BINDIR"); bin && *bin) return bin;
    return "/usr/lib/postgresql/15/bin";
}

const char* RunUser() {
    // PostgreSQL refuses to run as root, so root needs another account. Null means either that no
    // switch is needed or that root has neither account; ClusterUnavailableReason tells the two
    // apart.
    if (geteuid() != 0) return nullptr;
    for (const char* name : {"postgres", "nobody"})
        if (getpwnam(name)) return name;
    return nullptr;
}

std::string LastLines(const fs::path& file, std::size_t count) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string out;
    // With 6 lines and a count of 4 the loop starts at 2. The comparison comes before the
    // subtraction because the sizes are unsigned. A file that cannot be read gives an empty text.
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        out += (out.empty() ? "" : " | ") + lines[i];
    return out;
}

void Hand(const fs::path& path, const char* user) {
    if (!user) return;
    const passwd* account = getpwnam(user);
    if (account && chown(path.c_str(), account->pw_uid, account->pw_gid) != 0)
        Raise(3151, "Cluster", "chown " + path.string());
}

} // namespace

std::string ClusterUnavailableReason() {
    // The first obstacle found is returned; an empty string means there is none. Create raises
    // with this text.
    for (const char* tool : {"initdb", "pg_ctl", "postgres"})
        if (access((BinFolder() / tool).c_str(), X_OK) != 0)
            return "manca " + (BinFolder() / tool).string() + " (pacchetto postgresql-15)";
    if (geteuid() == 0 && !RunUser()) return "eseguito da root senza un utente postgres o nobody";
    if (geteuid() == 0 && access("/usr/sbin/runuser", X_OK) != 0) return "manca /usr/sbin/runuser";
    return {};
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) Raise(3151, "Cluster", "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, and getsockname then reads which one. The socket
    // is closed before returning so that the server can bind the port itself.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(fd);
    if (!ok) Raise(3151, "Cluster", "nessuna porta libera");
    return ntohs(address.sin_port);
}

PrivateCluster::PrivateCluster(fs::path folder, int port)
    : m_folder(fs::absolute(std::move(folder))), m_port(port) {}

// initdb writes PG_VERSION into the data folder, so its presence marks a created cluster.
bool PrivateCluster::Exists() const {
    return fs::exists(Data() / "PG_VERSION");
}

// Waits until the tool has ended and raises unless it exits with 0. The cluster folder must exist
// by now, because the log is opened in it.
void PrivateCluster::Run(const std::string& tool, const std::vector<std::string>& args) const {
    std::vector<std::string> argv;
    const char* user = RunUser();
    if (user) argv = {"/usr/sbin/runuser", "-u", user, "--"};
    argv.push_back((BinFolder() / tool).string());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // These pointers reach into the strings of argv, so argv must not change until the spawn is
    // done.
    for (auto& arg : argv)
        raw.push_back(arg.data());
    raw.push_back(nullptr);

    const fs::path log = m_folder / "comandi.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must come after the log is opened as descriptor 1; the other way round, errors would go to
    // the old output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The server runs without a runtime this process has preloaded (the
    // sanitized test runs): it is no part of what they check.
    std::vector<char*> environment;
    // The 11 characters compared include the equals sign, so just this one variable is dropped.
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).substr(0, 11) != "LD_PRELOAD=") environment.push_back(*entry);
    environment.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) Raise(3151, "Cluster", "avvio di " + argv[0] + " non riuscito");
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by a signal has no exit code and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Raise(3151, "Cluster", tool + " non riuscito: " + LastLines(log, 4));
}

// An existing cluster is left as it is, so the user and password given here have no effect on it.
void PrivateCluster::Create(const std::string& user, const std::string& password) {
    if (Exists()) return;
    if (const auto why = ClusterUnavailableReason(); !why.empty()) Raise(3151, "Cluster", why);
    const char* owner = RunUser();
    fs::create_directories(m_folder);
    // The server refuses a data folder others can read; its socket lives here too.
    fs::permissions(m_folder, fs::perms::owner_all);
    // Under root, initdb runs as the other account and must be able to create the data folder in
    // here.
    Hand(m_folder, owner);
    // Handing the password over in a file keeps it out of the tool's argument list. The file is
    // removed whether initdb succeeds or fails.
    const fs::path pwfile = m_folder / "pw.tmp";
    {
        const int fd = open(pwfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) Raise(3151, "Cluster", pwfile.string());
        const std::string line = password + "\n";
        const bool written =
            write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        close(fd);
        if (!written) Raise(3026, "Cluster", pwfile.string());
    }
    Hand(pwfile, owner);
    try {
        Run("initdb", {"-D", Data().string(), "-U", user, "--pwfile=" + pwfile.string(), "-A",
                       "scram-sha-256", "-E", "UTF8", "--locale=C", "--no-instructions"});
    } catch (...) {
        fs::remove(pwfile);
        throw;
    }
    fs::remove(pwfile);
    // PostgreSQL lets the last value of a setting win, so an include at the end overrides what
    // initdb wrote above it.
    std::ofstream conf(Data() / "postgresql.conf", std::ios::app);
    conf << "\n# The program's own settings: port and socket, see kora.conf\n"
            "include_if_exists = 'kora.conf'\n";
}

void PrivateCluster::Start() {
    if (!Exists()) Raise(3024, "Cluster", Data().string());
    {
        const fs::path settings = Data() / "kora.conf";
        std::ofstream conf(settings, std::ios::trunc);
        conf << "port = " << m_port << "\n"
             << "listen_addresses = '127.0.0.1'\n"
             << "unix_socket_directories = '" << m_folder.string() << "'\n"
             << "max_connections = 200\n";
        // Turns off the waits for the disk: faster, but the data may not survive a crash of the
        // machine.
        if (m_scratch) conf << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
        // Closing writes out the buffered text, which has to be on file before the server starts
        // and reads it.
        conf.close();
        Hand(settings, RunUser());
    }
    Run("pg_ctl", {"-D", Data().string(), "-l", (m_folder / "server.log").string(), "-w", "-t",
                   "60", "start"});
}

void PrivateCluster::Stop() {
    // pg_ctl reports an error when there is no server to stop, and Run would raise it.
    if (!Running()) return;
    Run("pg_ctl", {"-D", Data().string(), "-m", "fast", "-w", "-t", "60", "stop"});
}

bool PrivateCluster::Running() const {
    // postmaster.pid names the server while it runs; a stale one names a dead process.
    std::ifstream pidFile(Data() / "postmaster.pid");
    pid_t pid = 0;
    // The first line of the file is the process id; a missing or empty file means no server.
    if (!(pidFile >> pid) || pid <= 0) return false;
    // Signal 0 sends nothing and just tests whether the process exists. EPERM also means that it
    // does, under another user.
    return kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace dao::pg
