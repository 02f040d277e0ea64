// The catalogue server object by its ProgID, over the demo server database,
// and the shell's client: settings handed over enciphered and put back.
#include "ShellTestSupport.h"
#include "catalogue/windows/ArchiveLookupList.h"
#include "catalogue/windows/QList.h"
#include "common/ErrorConvention.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/com/Com.h"
#include "platform/forms/Form.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "platform/win/Profile.h"
#include "shell/DemoCatalogue.h"
#include "shell/ServerClient.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kora;
using namespace kora::shell;

namespace {

// Drives the catalogue server object by method name over a small SQLite database built anew for
// each test, and checks the client that connects to it. SetUp lays down the registry file, the
// database and a settings file with known earlier values; a test connects with Demo(), then
// searches with Query() and walks the result with Titles(). ConnectServer writes its own values
// into that settings file for a while, so the tests look afterwards for the earlier ones, both
// when it connects and when it throws.
class Server : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist first: neither copy_file nor sqlite3_open creates a missing one.
        std::filesystem::create_directories(install.Home() + "/server");
        std::filesystem::copy_file(test::Examples() + "/server/CATALOGO.qrg", Registry());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((install.Home() + "/server/NAVO.db").c_str(), &db), SQLITE_OK);
        // sqlite3_exec runs the whole script in one call, statement after statement.
        ASSERT_EQ(sqlite3_exec(db, test::ReadFile(test::Examples() + "/server/NAVO.sql").c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        // These values differ from those of Demo(), so a restore that did not happen shows up.
        // ALTRO is a section the client has no use for and must leave as it is.
        test::WriteFile(ServerSettingsFile(),
                        "[QREGISTRY]\nFile=prima.qrg\n[QNAVO]\nUserName=u0\nPassword=p0\n"
                        "Database=d0\n[ALTRO]\nChiave=resta\n");
    }
    void TearDown() override { ErrClear(true); }
    std::string Registry() const { return install.Home() + "/server/CATALOGO.qrg"; }
    // The password is enciphered before it enters the settings, as ConnectServer expects it; a
    // value that cannot be deciphered is refused.
    ServerSettings Demo(const std::string& password = "navo62") const {
        return {Registry(), "ADMIN", outside::ProtectSecret(password), "DB1,altro"};
    }
    // Each query line holds a connector, a field by name or number, an operator and a value,
    // parted by tabs and ended by CR LF. The result is the number of records found, or negative
    // when the server refuses the query.
    int Query(const std::shared_ptr<vb::Object>& s, const std::string& lines) {
        return com::invoke(s, "Query", com::Method,
                           {vb::Variant(std::string("MAIN")), vb::Variant(lines)})
            .ToLong();
    }
    // Moves the server's own cursor and leaves it past the last record; a caller that wants a
    // field afterwards has to position it again.
    std::vector<std::string> Titles(const std::shared_ptr<vb::Object>& s) {
        std::vector<std::string> titles;
        com::invoke(s, "MoveFirst", com::Method);
        while (!com::invoke(s, "EOF", com::PropertyGet).ToBool()) {
            std::string line;
            EXPECT_EQ(GetServerField(s, line, ServerFieldOfTag(5)), 0);
            // Keeps what follows the last tab. Without a tab rfind gives npos, npos + 1 wraps to 0
            // and the whole line is kept.
            titles.push_back(line.substr(line.rfind('\t') + 1));
            com::invoke(s, "MoveNext", com::Method);
        }
        return titles;
    }
    test::Installation install;
};

} // namespace

TEST_F(Server, ConnectsWithoutLeavingThePasswordAnywhereInClear) {
    // Starts as true, so the check below proves that ConnectServer set it.
    bool restoreFailed = true;
    auto server = ConnectServer(Demo(), nullptr, restoreFailed);
    ASSERT_TRUE(server);
    EXPECT_FALSE(restoreFailed);
    std::string settings = test::ReadFile(ServerSettingsFile());
    EXPECT_EQ(settings.find("navo62"), std::string::npos);
    ServerSettings back = ReadServerSettingsFile();
    EXPECT_EQ(back.Registry, "prima.qrg") << "the previous values are back";
    EXPECT_EQ(back.Password, "p0");
    EXPECT_EQ(win::ProfileString("ALTRO", "Chiave", "", ServerSettingsFile()), "resta");

    EXPECT_EQ(Query(server, "OR\tAUTORE\t=\tcalvino*\r\n"), 2);
    EXPECT_EQ(com::invoke(server, "RecordCount", com::PropertyGet).ToLong(), 2);
    EXPECT_EQ(Titles(server),
              (std::vector<std::string>{"Il barone rampante", vb::Ansi("Città invisibili")}));
    // Fields may be given by number as well as by name, and the connectors join the three
    // conditions into one result.
    EXPECT_EQ(Query(server,
                    "OR\t19\t=\tCalvino*\r\nAND\t9\t=\t853.914\r\nOR\t18\t=\tI promessi sposi\r\n"),
              3);
    EXPECT_EQ(Query(server, "OR\t18\t=\tI promessi\r\n"), 0)
        << "without * the whole value must match";

    std::string line;
    com::invoke(server, "MoveFirst", com::Method);
    // The last query found nothing, so MoveFirst has no record to stand on and the read must
    // return something other than 0, the code for success.
    EXPECT_NE(GetServerField(server, line, 18), 0) << "no current record";
    EXPECT_EQ(ServerFieldOfTag(4), 0);
    EXPECT_EQ(ServerFieldOfTag(23), 8);

    // In turn: an unknown field, an operator that is not accepted, an unknown connector, blanks
    // where tabs belong, and no line at all. Each must give a negative number, since 0 already
    // means a valid query without hits.
    struct Bad {
        const char* lines;
    } bad[] = {{"OR\tNESSUNO\t=\tx\r\n"},
               {"OR\t18\t<\tx\r\n"},
               {"XOR\t18\t=\tx\r\nXOR\t18\t=\ty\r\n"},
               {"OR 18 = x"},
               {""}};
    for (const Bad& b : bad) {
        EXPECT_LT(Query(server, b.lines), 0) << b.lines;
        try {
            ServerError(server);
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), ErrServer);
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    // The object outlives its database: a well-formed query now returns a negative number.
    com::invoke(server, "CloseDatabase", com::Method);
    EXPECT_LT(Query(server, "OR\t18\t=\tx\r\n"), 0) << "closed";
}

TEST_F(Server, TheArchiveLookupListShowsTheDemoServersCandidatesAndLoadsTheChosenOne) {
    bool restoreFailed = true;
    auto server = ConnectServer(Demo(), nullptr, restoreFailed);
    ASSERT_TRUE(server);
    ASSERT_EQ(Query(server, "OR\tAUTORE\t=\tcalvino*\r\n"), 2);
    lists::ArchiveLookupRequest request;
    request.Server = server;
    request.qFlds = "17\t25\r\n5\t40\r\n3\t4\r\n";
    request.ListHeader = " Autore                   |Titolo                                  |Anno";
    request.Caption = "VERIFICA SU: NAVO";
    std::vector<std::string> rows;
    std::string loadedTitle;
    // Queued before the list is shown, because ShowArchiveLookup returns only when the list is
    // done. The action fills rows and loadedTitle by reference, and both are still alive then.
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<lists::QList*>(&f);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->List1.ListCount(); ++i)
            rows.push_back(list->List1.List(i));
        // The order counts: the second row (index 1) is selected, its record loaded, the title
        // read from tag 5, and only then is the list closed by its command.
        list->List1.SetListIndex(1);
        list->LinkLabel("LOADDBR");
        loadedTitle = GetTagText(5);
        list->DoCommand(1);
    });
    const lists::ArchiveLookupAnswer answer = lists::ShowArchiveLookup(request);
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string& row : rows)
        EXPECT_NE(row.find("Calvino"), std::string::npos) << row;
    EXPECT_NE(rows[0].find("Il barone rampante"), std::string::npos) << rows[0];
    EXPECT_EQ(loadedTitle, vb::Ansi("Città invisibili"));
    EXPECT_EQ(answer.Code, 3);
    EXPECT_EQ(answer.CapturingTid, 2);
    std::string line;
    // Reads through the same server object the list worked on, so its cursor must have followed
    // the choice.
    EXPECT_EQ(GetServerField(server, line, 18), 0);
    EXPECT_NE(line.find(vb::Ansi("Città invisibili")), std::string::npos)
        << "the server stands on the captured record";
}

TEST_F(Server, RefusesWrongPasswordsAndUnknownDatabases) {
    // expected is a fragment of the error text. Both sides are put in upper case before the
    // search, so "password" also matches "Password".
    struct Case {
        ServerSettings settings;
        const char* expected;
    } cases[] = {
        {Demo("sbagliata"), "password"},
        {{Registry(), "ADMIN", outside::ProtectSecret("navo62"), "DB9"}, "DB9"},
        {{install.Home() + "/server/MANCA.qrg", "ADMIN", outside::ProtectSecret("navo62"), "DB1"},
         "MANCA.qrg"},
        {{Registry(), "ADMIN", "ENC1:rotto", "DB1"}, "Password"},
        {{Registry(), "", "", "DB1"}, "password"},
    };
    for (const Case& c : cases) {
        bool restoreFailed = false;
        try {
            ConnectServer(c.settings, nullptr, restoreFailed);
            ADD_FAILURE() << "connected";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), ErrServer) << e.what();
            EXPECT_NE(vb::UCase(e.what()).find(vb::UCase(c.expected)), std::string::npos)
                << e.what();
        }
        // ConnectServer left by an exception here, and the earlier settings must be back all the
        // same.
        EXPECT_EQ(ReadServerSettingsFile().Password, "p0") << "put back after a failure too";
        ErrClear(true);
    }
}
