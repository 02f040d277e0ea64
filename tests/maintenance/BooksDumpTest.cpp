// The dump of newly inserted books over a small books table and a fake
// catalogue server: books the server knows are left out, credentials are
// asked masked and handed over in memory, and a run killed at its checkpoint
// resumes to the same files.

#include "maintenance/BooksDump.h"
#include "maintenance/KillConsoles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/StringUtilities.h"
#include "maintenance/JobFrame.h"
#include "maintenance/formats/TagBuffers.h"
#include "support/ArchiveWriter.h"
#include "support/ScopedEnv.h"

namespace kora {
namespace {

struct Book {
    std::int32_t unk;
    std::vector<std::string> isbn;
    std::string inventory;
};

class FakeBooks : public BooksDumpSource {
public:
    std::vector<Book> books = {{1, {"111"}, "BIB1"},
                               {2, {"222"}, "BIB2"},
                               {3, {"333", "444"}, "BIB3"},
                               {4, {"555"}, ""},
                               {5, {"x\r\nOR\tTIT\t=\ty"}, "BIB5"},
                               {6, {}, "BIB6"},
                               {7, {"777"}, "BIB7"}};
    CatalogueServerSettings loan;
    std::size_t at = 0;
    int serverErrors = 0;

    std::string BooksTable() override { return "LIBRI"; }
    std::string Caption() override { return "Libri inseriti"; }
    CatalogueServerSettings LoanServerSettings() override { return loan; }
    std::string QuerySet() override { return "TITOLI"; }
    std::string QueryField() override { return "ISBN"; }
    std::string StopArticles() override { return "/IL/LA/"; }
    std::int64_t RecordCount() override { return static_cast<std::int64_t>(books.size()); }
    void MoveFirst() override { at = 0; }
    bool SeekAtLeast(std::int32_t unk) override {
        for (at = 0; at < books.size() && books[at].unk < unk; ++at) {
        }
        return at < books.size();
    }
    bool AtEnd() override { return at >= books.size(); }
    void MoveNext() override { ++at; }
    std::int32_t Unk() override { return books[at].unk; }
    std::string LoadRecord() override { return std::to_string(books.size()); }
    std::optional<std::vector<std::string>> QueryValues() override { return books[at].isbn; }
    void SetQueryValues(const std::vector<std::string>&) override {}
    bool HoldingsLine(const std::string& id, std::string& line) override {
        line = books[at].inventory.empty() ? "" : "\"" + id + "\",\"" + books[at].inventory + "\"";
        return true;
    }
    bool BuildIsbd(const std::string& id) override {
        RecordTags().Reset(98);
        SetTag("1", id);
        SetTag("5", "La storia " + std::to_string(books[at].unk));
        return true;
    }
};

struct ServerLog {
    std::vector<std::string> queries;
    CatalogueServerSettings opened;
    std::set<std::string> known = {"222", "444"};
};

class FakeServer : public CatalogueServer {
public:
    explicit FakeServer(ServerLog& log) : m_log(log) {}
    bool OpenDatabase(const CatalogueServerSettings& settings) override {
        m_log.opened = settings;
        return true;
    }
    std::int32_t Query(const std::string&, const std::string& query) override {
        m_log.queries.push_back(query);
        std::string value = query.substr(query.rfind('\t') + 1);
        value.resize(value.size() - 2);
        m_count = m_log.known.count(value) ? 1 : 0;
        return 0;
    }
    std::int32_t RecordCount() override { return m_count; }
    void CloseDatabase() override {}
    void ReportError() override {}

private:
    ServerLog& m_log;
    std::int32_t m_count = 0;
};

using KillConsole = test::KillAtCheckpoint;

class BooksDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = DbIni();
        DbIni().Path = m_dir.file("DEMO.INI");
        m_winDir = std::make_unique<test::ScopedEnv>("KORA62_WINDIR", m_dir.file("windows"));
        std::filesystem::create_directories(m_dir.file("windows"));
        CatalogueServerHook().Install([this] {
            return std::unique_ptr<CatalogueServer>(std::make_unique<FakeServer>(m_log));
        });
        ClearNextAnswers();
        ErrClear(true);
    }
    void TearDown() override {
        CatalogueServerHook().Reset();
        JobConsoleHook().Reset();
        ClearNextAnswers();
        DbIni() = m_saved;
    }
    std::string Ini(const std::string& key) {
        std::string value = ReadIni("EXPORTLIBRI", key, std::string(), DbIni());
        return value.substr(0, value.find('\0'));
    }
    std::string Run(const std::string& name, FakeBooks& books) {
        WriteIni("EXPORTLIBRI", "FILENAME", m_dir.file(name), DbIni());
        JobArgs args;
        args.Mute = true;
        args.External = true;
        DbScaricaLibri(books, args);
        return test::ReadBytes(m_dir.file(name)) + "|" +
               test::ReadBytes(PathNoExtOf(m_dir.file(name)) + ".NRE");
    }
    static std::string PathNoExtOf(const std::string& path) {
        return path.substr(0, path.rfind('.'));
    }

    test::ScratchDir m_dir;
    IniProfile m_saved;
    std::unique_ptr<test::ScopedEnv> m_winDir;
    ServerLog m_log;
};

TEST_F(BooksDumpTest, KnownBooksAndBooksWithoutHoldingsAreLeftOut) {
    FakeBooks books;
    books.loan = {"/reg/navo.reg", "", "", "CATALOGO,ALTRO"};
    SetNextInput(mb::IdOk, "utente");
    SetNextInput(mb::IdOk, "segreto");
    SetNextInput(mb::IdOk, "CATALOGO,ALTRO");
    std::string files = Run("LIBR.DAT", books);
    EXPECT_EQ(TakeDialogResult(), 3);
    std::string nre = files.substr(files.find('|') + 1);
    EXPECT_EQ(nre,
              "\"KOR0000001\",\"BIB1\"\r\n\"KOR0000005\",\"BIB5\"\r\n\"KOR0000006\",\"BIB6\"\r\n"
              "\"KOR0000007\",\"BIB7\"\r\n");
    EXPECT_EQ(std::count(files.begin(), files.end(), '\n'), 98 * 4 + 4);
    EXPECT_NE(files.find("\\La \\\\storia 1\r\n"), std::string::npos);
    EXPECT_EQ(Ini("ADDED"), "4");
    // The credentials went to the server in memory, never into a file.
    EXPECT_EQ(m_log.opened.Password, "segreto");
    EXPECT_EQ(m_log.opened.Database, "CATALOGO");
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("windows/NOVERUM.INI")));
    // A value cannot add lines to the server's query.
    EXPECT_NE(std::find(m_log.queries.begin(), m_log.queries.end(), "OR\tISBN\t=\txORTIT=y\r\n"),
              m_log.queries.end());
    for (const std::string& q : m_log.queries)
        EXPECT_EQ(std::count(q.begin(), q.end(), '\n'), 1) << q;
}

TEST_F(BooksDumpTest, WithoutAServerEveryBookWithHoldingsIsWritten) {
    CatalogueServerHook().Install([] { return std::unique_ptr<CatalogueServer>(); });
    FakeBooks books;
    books.loan = {"/reg/navo.reg", "utente", "segreto", "CATALOGO"};
    std::string files = Run("NOSV.DAT", books);
    EXPECT_EQ(LastShownMessage().text, "ATTENZIONE: SERVER NOVERUM NON ATTIVO!");
    EXPECT_EQ(std::count(files.begin(), files.end(), '\n'), 98 * 6 + 6);
}

TEST_F(BooksDumpTest, KilledAtItsCheckpointAndResumedGivesTheSameFiles) {
    FakeBooks reference;
    reference.loan = {"/reg/navo.reg", "utente", "segreto", "CATALOGO"};
    const std::string full = Run("FULL.DAT", reference);
    for (int stopAt : {1, 3, 6}) {
        SCOPED_TRACE(stopAt);
        WriteIni("EXPORTLIBRI", "INTERRUPTED", 0, DbIni());
        WriteIni("EXPORTLIBRI", "FILENAME", m_dir.file("PART.DAT"), DbIni());
        test::WriteBytes(m_dir.file("PART.DAT"), "");
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            KillConsole console;
            console.stopAtCall = stopAt;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            FakeBooks books;
            books.loan = reference.loan;
            JobArgs args;
            args.Mute = true;
            args.External = true;
            try {
                DbScaricaLibri(books, args);
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(Ini("INTERRUPTED"), "-1");
        test::WriteBytes(m_dir.file("PART.DAT"), test::ReadBytes(m_dir.file("PART.DAT")) + "KOR00");
        FakeBooks books;
        books.loan = reference.loan;
        std::string files = Run("PART.DAT", books);
        EXPECT_TRUE(files == full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

} // namespace
} // namespace kora
