#pragma once
// The private cluster of a server benchmark: a folder of its own under /tmp
// (open to the unprivileged account the server runs as), the benchmarks'
// account, stopped and removed with the object, whatever ended the run.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/dao/PrivateCluster.h"

namespace kora::bench {

class BenchCluster {
public:
    // `scratch`: nothing waits for the disk (the data are the run's only).
    explicit BenchCluster(const std::string& name, bool scratch = false)
        : m_folder(MakeFolder(name)), m_cluster(m_folder / "pg", dao::pg::FreePort()) {
        m_cluster.SetScratch(scratch);
    }
    ~BenchCluster() {
        try {
            m_cluster.Stop();
        } catch (...) {
        }
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    BenchCluster(const BenchCluster&) = delete;
    BenchCluster& operator=(const BenchCluster&) = delete;

    // Makes the cluster with the benchmarks' account and starts it.
    void Start() {
        m_cluster.Create("kora", "bench-62");
        m_cluster.Start();
    }
    const std::filesystem::path& Folder() const { return m_folder; }
    int Port() const { return m_cluster.Port(); }

private:
    static std::filesystem::path MakeFolder(const std::string& name) {
        std::string pattern = "/tmp/" + name + "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
        namespace fs = std::filesystem;
        fs::permissions(pattern,
                        fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        return pattern;
    }

    std::filesystem::path m_folder;
    dao::pg::PrivateCluster m_cluster;
};

} // namespace kora::bench
