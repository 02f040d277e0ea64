// On the server back end a test's catalogue is a copy of the run's template
// (tests/support/ExampleCatalogue.h): it must hold exactly what the
// program's creation makes in the test's own folder, on the server and
// beside it, and leave this process the same options.

#include "AccessTestSupport.h"

#include "common/Neighbours.h"
#include "data/definition/DbOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace kora::test {
namespace {

// The schema of the catalogue at a path as the server dumps it, the
// schema's name taken out. A table's rows in the order of their values: where
// the server stores them depends on when it reclaimed the space of deleted
// ones, and every reading of the engine orders them.
std::string Dump(const std::string& mdb) {
    const auto address = dao::pg::ParseServerConnect(dao::engine().FileServerConnect(mdb));
    const char* bin = std::getenv("KORA_PG_BINDIR");
    // The server's tool runs without the sanitizer runtime a sanitized
    // run preloads: with it pg_dump hangs in its start-up.
    const std::string command = "env -u LD_PRELOAD PGPASSWORD='" + address.password + "' '" +
                                std::string(bin && *bin ? bin : "/usr/lib/postgresql/15/bin") +
                                "/pg_dump' --no-owner -h " + address.host + " -p " + address.port +
                                " -U " + address.user + " -d " + address.database + " -n '\"" +
                                address.schema + "\"'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    std::string dump;
    std::vector<std::string> rows;
    bool inRows = false;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        at = end + 1;
        // A dump's one-off guard key.
        if (line.rfind("\\restrict", 0) == 0 || line.rfind("\\unrestrict", 0) == 0) continue;
        for (std::size_t s; (s = line.find(address.schema)) != std::string::npos;)
            line.replace(s, address.schema.size(), "SCHEMA");
        if (inRows && line == "\\.") {
            std::sort(rows.begin(), rows.end());
            for (const auto& row : rows)
                dump += row + "\n";
            rows.clear();
            inRows = false;
        }
        if (inRows) {
            rows.push_back(line);
            continue;
        }
        inRows = line.rfind("COPY ", 0) == 0;
        dump += line + "\n";
    }
    EXPECT_NE(dump.find("CREATE TABLE \"SCHEMA\".msysfields"), std::string::npos) << out;
    return dump;
}

std::map<std::string, std::string> Files(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    return files;
}

auto Options() {
    const DbOptionsRecord& o = DbOptions();
    return std::make_tuple(o.SortTable, o.StopArticles, o.NoStatus, o.LoanOn, o.Export330, o.Person,
                           o.Cin, o.ChkUteLen, o.TestRecords, o.RetrySeconds, o.FieldSep, o.AreaSep,
                           o.InvMask, o.NavoMask, o.UteMask, o.QPrint, o.QLog, o.SaveQLibriOn,
                           o.Login, o.PatronCodeLen, o.InventoryLen, o.AcquiOn);
}

class ServerCatalogueCopyTest : public DefinitionTest {};

TEST_F(ServerCatalogueCopyTest, ACopyHoldsWhatTheCreationMakesInTheTestsFolder) {
    if (!OnServerBackEnd()) GTEST_SKIP() << "only the server runs copy catalogues";
    struct Maker {
        const char* name;
        std::string (*create)(const std::string&);
    };
    for (const Maker& maker :
         {Maker{"DbDefinition", [](const std::string& fld) { return Create(fld); }},
          Maker{"DbObj", CreateWithDbObj}}) {
        SCOPED_TRACE(maker.name);
        ExampleFolder made;
        DbOptions() = DbOptionsRecord{};
        ASSERT_EQ(maker.create(made.Fld()), "");
        const auto madeOptions = Options();
        EXPECT_EQ(DbPath(), made.Mdb());
        const std::string madeDump = Dump(made.Mdb());

        // Twice: the first copy may be the one that makes the template.
        for (int copy = 0; copy < 2; ++copy) {
            ExampleFolder copied;
            DbOptions() = DbOptionsRecord{};
            ASSERT_EQ(MakeCatalogue(copied.Fld(), maker.name, maker.create), "");
            EXPECT_TRUE(Options() == madeOptions);
            EXPECT_EQ(DbPath(), copied.Mdb());
            EXPECT_EQ(Dump(copied.Mdb()), madeDump);
            EXPECT_EQ(Files(std::filesystem::path(copied.Fld()).parent_path()),
                      Files(std::filesystem::path(made.Fld()).parent_path()));
        }
    }
}

} // namespace
} // namespace kora::test
