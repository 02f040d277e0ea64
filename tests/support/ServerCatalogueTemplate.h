#pragma once
// A catalogue the server runs' fixtures make again and again (the example's)
// is made once a run, by the program's own creation, into a template
// database of the test server; each test then gets a copy: the database
// copied, the schema renamed to the one its own path stands for, and the
// files the creation left beside the catalogue copied beside its own.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "platform/dao/Dao.h"
#include "platform/dao/ServerConnect.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerSession.h"
#include "support/PgTestServer.h"
#include "support/ServerBackEnd.h"

namespace kora::test {

namespace fs = std::filesystem;

// What names a folder's inputs: its files' names and bytes, hashed.
inline std::string FolderKey(const fs::path& folder, const std::string& catalogue) {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const std::string& bytes) {
        for (unsigned char c : bytes) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        hash ^= 0xff;
        hash *= 1099511628211ull;
    };
    add(catalogue);
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(entry.path().filename());
    for (const auto& name : files) {
        std::ifstream in(folder / name, std::ios::binary);
        add(name.string());
        add(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The schema the engine's file-server seam gives a path.
inline std::string FileServerSchema(const std::string& path) {
    return dao::pg::ParseServerConnect(dao::engine().FileServerConnect(path)).schema;
}

inline void CopyFiles(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), to / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
}

// Makes the catalogue `name` in `folder` as make(folder) makes it there, from
// the run's template of the folder's files (made by make in a folder of the
// server's, the first time). From then on the test's file databases live in
// the copied database. Answers make's error ("" when done); only on the
// server back end, with the seam already on the server.
// `maker` tells creations apart that leave different catalogues.
inline std::string
CopyOfTemplateCatalogue(const fs::path& folder, const std::string& name, const std::string& maker,
                        const std::function<std::string(const fs::path&)>& make) {
    auto& server = PgTestServer::Instance();
    const std::string key = FolderKey(folder, maker + "/" + name);
    const std::string templateDb = "kora_tpl_" + key;
    const fs::path templateFolder = server.Folder() / "templates" / key;
    {
        dao::pg::Session admin(server.Address());
        // One process of the run makes it; the others wait for it. The lock
        // goes with the session, one that dies while making it included. A
        // making takes seconds: longer than the engine's wait for a lock.
        admin.Exec("SET lock_timeout = 0");
        admin.Run("SELECT pg_advisory_lock(hashtext($1))", {vb::Variant(templateDb)});
        if (admin
                .Run("SELECT count(*) FROM pg_database WHERE datname = $1",
                     {vb::Variant(templateDb)})
                .Int(0, 0) == 0) {
            fs::remove_all(templateFolder);
            fs::create_directories(templateFolder);
            CopyFiles(folder, templateFolder);
            const std::string making = templateDb + "_" + std::to_string(getpid());
            admin.Exec("DROP DATABASE IF EXISTS " + making + " WITH (FORCE)");
            admin.Exec("CREATE DATABASE " + making);
            const std::string seam = dao::engine().FileServer();
            dao::engine().SetFileServer(SeamConnectText(server.Address(making)));
            const std::string schema = FileServerSchema((templateFolder / name).string());
            std::string error;
            try {
                error = make(templateFolder);
            } catch (const std::exception& failure) {
                error = failure.what();
            }
            dao::engine().SetFileServer(seam);
            if (!error.empty()) {
                admin.Exec("DROP DATABASE IF EXISTS " + making + " WITH (FORCE)");
                return error;
            }
            {
                // The catalogue alone: the work databases the creation made
                // under the temporary folder are no test's.
                dao::pg::Session made(server.Address(making));
                const dao::pg::Rows others = made.Run(
                    "SELECT format('DROP SCHEMA %I CASCADE', nspname) FROM pg_namespace WHERE "
                    "nspname <> $1 AND nspname <> 'public' AND nspname <> 'information_schema' "
                    "AND nspname NOT LIKE 'pg\\_%'",
                    {vb::Variant(schema)});
                for (int row = 0; row < others.Count(); ++row)
                    made.Exec(others.Text(row, 0));
            }
            // Its connections are the creation's, done with; a template takes none.
            admin.Exec("ALTER DATABASE " + making + " WITH ALLOW_CONNECTIONS false");
            for (int wait = 0; wait < 100; ++wait) {
                if (admin
                        .Run("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                             "WHERE datname = $1",
                             {vb::Variant(making)})
                        .Int(0, 0) == 0)
                    break;
                ::usleep(20000);
            }
            admin.Exec("ALTER DATABASE " + making + " RENAME TO " + templateDb);
        }
    }
    const std::string database = server.NewDatabase(templateDb);
    {
        dao::pg::Session copy(server.Address(database));
        copy.Exec("ALTER SCHEMA " +
                  dao::pg::ServerName(FileServerSchema((templateFolder / name).string())) +
                  " RENAME TO " + dao::pg::ServerName(FileServerSchema((folder / name).string())));
    }
    CopyFiles(templateFolder, folder);
    dao::engine().SetFileServer(SeamConnectText(server.Address(database)));
    return {};
}

} // namespace kora::test
