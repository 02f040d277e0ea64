// Files that are not, or no longer, whole databases: opening an empty file
// writes nothing into it, and repairing a damaged catalogue saves every row
// still readable and leaves no copy behind.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "DaoTestSupport.h"
#include "platform/dao/sql/JetSql.h"

using kora::test::ErrorOf;

namespace {

namespace fs = std::filesystem;

class DamagedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ws = dao::engine().CreateWorkspace(
            "damaged" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), "admin", "");
    }
    void TearDown() override { ws->Close(); }

    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    // One answer of plain SQLite on a file, or its error text.
    static std::string Sql(const std::string& path, const std::string& text) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        dao::sql::RegisterJet(raw);
        std::string answer;
        auto keep = [](void* to, int, char** values, char**) {
            *static_cast<std::string*>(to) += values[0] ? values[0] : "";
            return 0;
        };
        if (sqlite3_exec(raw, text.c_str(), keep, &answer, nullptr) != SQLITE_OK)
            answer = sqlite3_errmsg(raw);
        sqlite3_close(raw);
        return answer;
    }

    kora::test::ScratchDir dir;
    dao::WorkspacePtr ws;
};

TEST_F(DamagedFiles, AnEmptyFileIsNoDatabaseAndOpeningWritesNothingIntoIt) {
    const std::string empty = dir.file("CATALOGO.MDB");
    { std::ofstream(empty).close(); }
    // A file SQLite made but that holds no table at all is no catalogue either.
    const std::string bare = dir.file("VUOTO.MDB");
    Sql(bare, "PRAGMA user_version=1");
    const auto bareSize = fs::file_size(bare);
    ASSERT_GT(bareSize, 0u);
    const struct {
        const char* what;
        std::string path;
        std::uintmax_t size;
        std::function<void()> open;
    } cases[] = {
        {"empty", empty, 0, [&] { ws->OpenDatabase(empty); }},
        {"empty, read only", empty, 0, [&] { ws->OpenDatabase(empty, false, true); }},
        {"empty, exclusive", empty, 0, [&] { ws->OpenDatabase(empty, true, false); }},
        {"empty, engine", empty, 0, [&] { dao::engine().OpenDatabase(empty); }},
        {"no tables", bare, bareSize, [&] { ws->OpenDatabase(bare); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.open), 3343) << c.what;
        EXPECT_EQ(fs::file_size(c.path), c.size) << c.what << ": nothing written";
    }
    EXPECT_EQ(Entries(), (std::set<std::string>{"CATALOGO.MDB", "VUOTO.MDB"}));
    // Creation alone makes a database, and then it opens.
    fs::remove(empty);
    ws->CreateDatabase(empty)->Close();
    EXPECT_NO_THROW(ws->OpenDatabase(empty)->Close());
}

TEST_F(DamagedFiles, RepairSavesEveryReadableRowAndTellsWhatItLost) {
    const std::string path = dir.file("CATALOGO.MDB");
    constexpr int rows = 12000;
    {
        auto db = ws->CreateDatabase(path);
        kora::test::MakeTable(db, "LIBRI", {{"TITOLO", dao::dbText, 120}});
        kora::test::MakeTable(db, "UTENTI", {{"NOME", dao::dbText, 60}});
        db->Close();
    }
    // Many rows in the first table, a few in the second; row numbers from 1.
    ASSERT_EQ(Sql(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
                            std::to_string(rows) +
                            ") INSERT INTO LIBRI(UNK, TITOLO) SELECT i, 'Titolo del libro numero ' "
                            "|| i || ' con qualche parola in piu' FROM n;"
                            "INSERT INTO UTENTI(UNK, NOME) VALUES(1,'Rossi'),(2,'Bianchi');"
                            "PRAGMA wal_checkpoint(TRUNCATE);"),
              "0");
    const auto size = fs::file_size(path);
    // Garbage over two pages in the middle of the table's rows.
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>((size / 2) & ~std::uintmax_t{4095}));
        std::mt19937 random(7);
        std::string garbage(8192, '\0');
        for (char& c : garbage)
            c = static_cast<char>(random());
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    ASSERT_NE(Sql(path, "PRAGMA integrity_check"), "ok");

    const auto losses = dao::engine().RepairDatabase(path);
    EXPECT_EQ(Sql(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Entries(), (std::set<std::string>{"CATALOGO.MDB"})) << "no repair file left";
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].table, "LIBRI");
    auto db = ws->OpenDatabase(path);
    const long saved = db->OpenRecordset("LIBRI")->RecordCount();
    EXPECT_GT(saved, rows * 9 / 10) << "only the damaged pages' rows are gone";
    EXPECT_LT(saved, rows);
    EXPECT_EQ(saved + losses[0].rows, rows) << "the loss is told to the row";
    EXPECT_EQ(db->OpenRecordset("UTENTI")->RecordCount(), 2);
    // The saved table still works as one of ours: keys, counter and index.
    auto rs = db->OpenRecordset("LIBRI", dao::dbOpenDynaset);
    rs->AddNew();
    rs->SetValue("TITOLO", vb::Variant("Nuovo"));
    rs->Update();
    EXPECT_EQ(db->OpenRecordset("SELECT MAX(UNK) AS M FROM LIBRI")->Value("M").ToLong(), rows + 1);
    db->Close();
}

TEST_F(DamagedFiles, ARepairThatCannotReadTheFileLeavesItAndNoCopy) {
    const std::string path = dir.file("CATALOGO.MDB");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(8192, 'x');
    }
    EXPECT_EQ(ErrorOf([&] { dao::engine().RepairDatabase(path); }), 3343);
    EXPECT_EQ(fs::file_size(path), 8192u);
    EXPECT_EQ(Entries(), (std::set<std::string>{"CATALOGO.MDB"}));
}

} // namespace
