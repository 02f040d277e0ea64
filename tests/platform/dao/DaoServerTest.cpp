// The PostgreSQL server back end underneath: connect texts, logins that
// must ask a password, the server's answers as Jet's numbers, locks between
// two stations, nested transactions, a server lost and back, and the text
// order of the server's key against the embedded one.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "DaoTestSupport.h"
#include "platform/dao/ServerSession.h"
#include "platform/dao/ServerTextKey.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/win/CollationOrder.h"
#include "platform/win/Secrets.h"
#include "support/PgTestServer.h"
#include "support/ScopedEnv.h"

namespace {

using dao::pg::ServerAddress;
using dao::pg::Session;
using kora::test::PgTestServer;

// Refused logins, failed statements and a lost server all arrive as dao::Error, so the number is
// what tells them apart. 0 means nothing was thrown.
int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const dao::Error& error) {
        return error.Number();
    }
    return 0;
}

TEST(ServerConnect, ReadsTheDatabaseListsTextAndNamesWhatIsMissing) {
    struct Case {
        const char* text;
        bool server;
        const char* host;
        const char* port;
        const char* database;
        const char* user;
        const char* password;
        bool trusted;
    } cases[] = {
        {"ODBC;DRIVER=PostgreSQL;SERVER=db.biblio;PORT=5433;DATABASE=kora;UID=banco;PWD=x1", true,
         "db.biblio", "5433", "kora", "banco", "x1", false},
        {"odbc;driver=postgresql;server=/run/pg;database=k;uid=u;trusted=yes", true, "/run/pg", "",
         "k", "u", "", true},
        {"ODBC;DRIVER=PostgreSQL;SERVER=h;DATABASE=k;UID=u;PWD={a;b}}", true, "h", "", "k", "u",
         "a;b", false},
        {"ODBC;DSN=catalogo;UID=u", false, "", "", "", "", "", false},
        {"dBASE IV;", false, "", "", "", "", "", false},
        {"", false, "", "", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(dao::pg::IsServerConnect(c.text), c.server);
        // A DSN, a dBASE text and an empty one only have to be told apart from a server's text, so
        // their other columns are left empty and are not compared.
        if (!c.server) continue;
        // The cases show the rules of reading: keywords count in any case, a missing PORT gives an
        // empty port, and braces keep a semicolon inside a value, so PWD={a;b} gives a;b.
        const auto address = dao::pg::ParseServerConnect(c.text);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.database, c.database);
        EXPECT_EQ(address.user, c.user);
        EXPECT_EQ(address.password, c.password);
        EXPECT_EQ(address.trusted, c.trusted);
    }
    // One text lacks SERVER, one lacks DATABASE and one has a port that is not a number. All three
    // get the same number as a failed connection.
    for (const char* bad :
         {"ODBC;DRIVER=PostgreSQL;DATABASE=k;UID=u", "ODBC;DRIVER=PostgreSQL;SERVER=h;UID=u",
          "ODBC;DRIVER=PostgreSQL;SERVER=h;DATABASE=k;UID=u;PORT=54x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { dao::pg::ParseServerConnect(bad); }), 3151);
    }
}

TEST(ServerConnect, PassesTheSslModeAsWrittenAndKeepsIt) {
    kora::test::ScratchDir windir;
    // The password test below shows that this folder decides the key, so a scratch folder keeps
    // the run away from the real one.
    kora::test::ScopedEnv env("KORA62_WINDIR", windir.str());
    for (const char* mode : {"verify-full", "require", "disable", ""}) {
        SCOPED_TRACE(mode);
        const auto address = dao::pg::ParseServerConnect(
            std::string("ODBC;DRIVER=PostgreSQL;SERVER=h;DATABASE=k;UID=u;sslmode=") + mode);
        EXPECT_EQ(address.sslMode, mode);
        // Written out and parsed again, the mode must come through unchanged. The last case ends
        // in "sslmode=" with nothing behind it and has to stay empty.
        EXPECT_EQ(dao::pg::ParseServerConnect(dao::pg::ServerConnectText(address)).sslMode, mode);
    }
}

TEST(ServerConnect, WritesEveryValueSoThatItReadsBackOrRefusesIt) {
    kora::test::ScratchDir windir;
    kora::test::ScopedEnv env("KORA62_WINDIR", windir.str());
    // A closing brace is refused here only in values that also hold a semicolon, a leading space
    // or a leading brace. "u={x}" has none of these and is written, while "a;}" is not.
    const struct {
        const char* value;
        bool written;
    } cases[] = {
        {"u={x}", true}, {"a;b", true},  {" lead", true}, {"{brace", true},
        {"a b", true},   {"{x}", false}, {"a;}", false},  {" }", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ServerAddress address;
        address.host = "h";
        address.database = "k";
        // The same value goes into two fields, so both the user and the schema are tested for
        // reading back.
        address.user = c.value;
        address.schema = c.value;
        std::string text;
        // When the writer refuses a value, text stays empty and the case ends after the check of
        // the number.
        const int error = ErrorOf([&] { text = dao::pg::ServerConnectText(address); });
        EXPECT_EQ(error, c.written ? 0 : 3151);
        if (!c.written) continue;
        const auto again = dao::pg::ParseServerConnect(text);
        EXPECT_EQ(again.user, c.value) << text;
        EXPECT_EQ(again.schema, c.value) << text;
    }
}

TEST(ServerConnect, StoresThePasswordEncipheredAndReadsItBack) {
    kora::test::ScratchDir windir;
    kora::test::ScopedEnv env("KORA62_WINDIR", windir.str());
    ServerAddress address;
    address.host = "127.0.0.1";
    address.database = "kora";
    address.user = "banco";
    // The semicolon and the space would cut or change the password if it were written into the
    // text without care.
    address.password = "segreto;del banco";
    const std::string text = dao::pg::ServerConnectText(address);
    EXPECT_EQ(text.find("segreto"), std::string::npos) << text;
    EXPECT_NE(text.find("PWD=ENC1:"), std::string::npos) << text;
    EXPECT_EQ(dao::pg::ParseServerConnect(text).password, address.password);

    // Another station's key cannot read it: a clear refusal, no garbage password.
    kora::test::ScratchDir other;
    kora::test::ScopedEnv otherEnv("KORA62_WINDIR", other.str());
    // The text itself has not changed, only the folder. The refusal shows that the key is looked
    // up again for this call and not kept from the earlier one.
    EXPECT_EQ(ErrorOf([&] { dao::pg::ParseServerConnect(text); }), 3151);
}

class Server : public ::testing::Test {
protected:
    void SetUp() override {
        KORA_NEED_SERVER();
        // Each test gets a new database, which is why several of them can create a table named t.
        m_database = PgTestServer::Instance().NewDatabase();
        m_session = std::make_unique<Session>(Address());
    }
    // Gives a new copy on each call, so a test can change the password, port or SSL mode without
    // touching the session already open.
    ServerAddress Address() const { return PgTestServer::Instance().Address(m_database); }
    Session& S() { return *m_session; }

    std::string m_database;
    std::unique_ptr<Session> m_session;
};

TEST_F(Server, RefusesAWrongPasswordAndAServerThatAsksNone) {
    auto wrong = Address();
    wrong.password = "sbagliata";
    EXPECT_EQ(ErrorOf([&] { Session s(wrong); }), 3029);
    auto nobody = Address();
    // Nobody listens on this port, so the failure is one of connecting, 3151, and not of the
    // password, 3029.
    nobody.port = std::to_string(dao::pg::FreePort());
    EXPECT_EQ(ErrorOf([&] { Session s(nobody); }), 3151);

    // A login the server lets in without a password.
    S().Exec("CREATE ROLE fidato LOGIN");
    const auto hba = PgTestServer::Instance().Cluster().Folder() / "data" / "pg_hba.conf";
    std::string rules;
    {
        // The inner block closes the file before it is opened again with trunc. The old rules are
        // kept in memory, because they go below the new line now and are put back alone at the
        // end.
        std::ifstream in(hba);
        rules.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(hba, std::ios::trunc);
        // PostgreSQL uses the first line that matches a login, so the new rule must stand above
        // the others; below a general rule that asks a password it would have no effect.
        out << "host all fidato 127.0.0.1/32 trust\n" << rules;
    }
    // Makes the running server read the rules again without a restart, so the open session stays
    // connected.
    S().Exec("SELECT pg_reload_conf()");
    auto trusting = Address();
    trusting.user = "fidato";
    trusting.password.clear();
    int refused = 0;
    try {
        // Here the server would accept the login, and it is Session that refuses it because no
        // password was asked. The text must name the setting that allows it.
        Session s(trusting);
    } catch (const dao::Error& error) {
        refused = error.Number();
        EXPECT_NE(error.Description().find("TRUSTED=YES"), std::string::npos)
            << error.Description();
    }
    EXPECT_EQ(refused, 3151);
    trusting.trusted = true;
    Session accepted(trusting);
    // Shows that the login really is the role without a password and not the user of the usual
    // address.
    EXPECT_EQ(accepted.Run("SELECT current_user").Text(0, 0), "fidato");
    {
        std::ofstream out(hba, std::ios::trunc);
        // The cluster serves other tests too, so its rules go back to what they were.
        out << rules;
    }
    S().Exec("SELECT pg_reload_conf()");
}

TEST_F(Server, AskedForAnEncryptedConnectionRefusesAServerWithout) {
    // The test cluster speaks no SSL: libpq's default quietly goes plain,
    // an SSLMODE that asks for encryption is refused.
    auto plain = Address();
    plain.sslMode = "disable";
    Session s(plain);
    // The server is asked about this very connection, found by its process number, and answers
    // false as "f".
    EXPECT_EQ(s.Run("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").Text(0, 0), "f");
    // The two modes differ in how they check the certificate, but both demand encryption and so
    // must fail here.
    for (const char* mode : {"require", "verify-full"}) {
        auto secure = Address();
        secure.sslMode = mode;
        try {
            Session refused(secure);
            ADD_FAILURE() << mode << ": connected without SSL";
        } catch (const dao::Error& error) {
            EXPECT_EQ(error.Number(), 3151) << mode;
            // 3151 also stands for other failures to connect, so the text has to show that SSL was
            // the reason.
            EXPECT_NE(error.Description().find("SSL"), std::string::npos) << error.Description();
        }
    }
    auto wrong = Address();
    wrong.sslMode = "talvolta";
    EXPECT_EQ(ErrorOf([&] { Session bad(wrong); }), 3151);
}

TEST_F(Server, AnswersWithJetsNumbersAndKeepsTheTransactionAfterAFailedStatement) {
    // Each constraint serves one case below: the key for 3022, NOT NULL for 3314, the length for
    // 3163 and the CHECK for 3317. "troppo" has six letters where five are allowed, while "dieci"
    // just fits.
    S().Exec("CREATE TABLE t (id integer PRIMARY KEY, nome varchar(5) NOT NULL, n integer "
             "CHECK (n >= 0))");
    S().Run("INSERT INTO t VALUES ($1, $2, $3)",
            {vb::Variant(1), vb::Variant("uno"), vb::Variant(1)});
    struct Case {
        const char* sql;
        std::vector<vb::Variant> params;
        int number;
    } cases[] = {
        {"INSERT INTO t VALUES ($1, $2, 0)", {vb::Variant(1), vb::Variant("due")}, 3022},
        {"INSERT INTO t VALUES ($1, $2, 0)", {vb::Variant(2), vb::Variant::Null()}, 3314},
        {"INSERT INTO t VALUES ($1, $2, 0)", {vb::Variant(2), vb::Variant("troppo")}, 3163},
        {"INSERT INTO t VALUES ($1, $2, -1)", {vb::Variant(2), vb::Variant("x")}, 3317},
        {"SELECT * FROM manca", {}, 3078},
        {"SELECT nessuno FROM t", {}, 3070},
        {"SELEC 1", {}, 3075},
    };
    // After an error PostgreSQL refuses every further statement of a transaction until something
    // is rolled back. Row 11 can go in only if the session undoes the failed statement alone and
    // keeps row 10.
    S().Begin();
    S().Run("INSERT INTO t VALUES (10, 'dieci', 10)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ErrorOf([&] { S().Run(c.sql, c.params); }), c.number);
    }
    S().Run("INSERT INTO t VALUES (11, 'undic', 11)");
    S().Commit();
    // The three rows are 1 from before the transaction, and 10 and 11 from within it.
    EXPECT_EQ(S().Run("SELECT count(*) FROM t").Int(0, 0), 3)
        << "a refused statement inside a transaction leaves the others, as on the embedded file";
}

TEST_F(Server, NestedTransactionsUndoOnlyTheirOwnLevel) {
    S().Exec("CREATE TABLE t (id integer)");
    S().Begin();
    S().Run("INSERT INTO t VALUES (1)");
    S().Begin();
    S().Run("INSERT INTO t VALUES (2)");
    S().Begin();
    S().Run("INSERT INTO t VALUES (3)");
    // Committing an inner level only hands its row to the level around it. Row 3 now belongs with
    // row 2, so the Rollback that follows takes both.
    S().Commit();
    S().Rollback(); // 2 and 3
    S().Begin();
    S().Run("INSERT INTO t VALUES (4)");
    S().Commit();
    // Only this outermost Commit makes rows 1 and 4 lasting.
    S().Commit();
    EXPECT_EQ(S().Run("SELECT string_agg(id::text, ',' ORDER BY id) FROM t").Text(0, 0), "1,4");
    // No level is open any more, so one Commit or Rollback too many answers 3034.
    EXPECT_EQ(ErrorOf([&] { S().Commit(); }), 3034);
    EXPECT_EQ(ErrorOf([&] { S().Rollback(); }), 3034);
}

TEST_F(Server, ARowAnotherStationHoldsAnswersBusyAndIsFreeAfterItsCommit) {
    S().Exec("CREATE TABLE t (id integer PRIMARY KEY, n integer); INSERT INTO t VALUES (1, 0)");
    Session other(Address());
    S().Begin();
    // The change is not committed, so the server keeps the row locked for this session.
    S().Run("UPDATE t SET n = 1 WHERE id = 1");
    int number = 0;
    try {
        // This call has to give up by itself. The Commit that frees the row comes later on the
        // same thread, so waiting without a limit would hang the test.
        other.Run("UPDATE t SET n = 2 WHERE id = 1");
    } catch (const dao::Error& error) {
        number = error.Number();
    }
    EXPECT_TRUE(dao::IsBusyError(number)) << number;
    S().Commit();
    // The same statement passes once the lock is gone, and 2 replaces the 1 that was committed.
    other.Run("UPDATE t SET n = 2 WHERE id = 1");
    EXPECT_EQ(S().Run("SELECT n FROM t").Int(0, 0), 2);
}

TEST_F(Server, AStoppedServerAnswersBusyWithAClearTextThenGoesOnWhenBack) {
    S().Exec("CREATE TABLE t (id integer PRIMARY KEY)");
    S().Run("INSERT INTO t VALUES (1)");
    S().Begin();
    // Row 1 is already committed and row 2 is still inside the transaction when the server stops,
    // so only row 1 may be there afterwards.
    S().Run("INSERT INTO t VALUES (2)");
    auto& cluster = PgTestServer::Instance().Cluster();
    cluster.Stop();
    // The destructor brings the server back even if the test ends early, so that later tests find
    // it running.
    struct Restart {
        dao::pg::PrivateCluster& cluster;
        ~Restart() {
            if (!cluster.Running()) cluster.Start();
        }
    } restart{cluster};
    // The first attempt meets the connection as it breaks, the second finds it already lost. Both
    // must give a busy number and the same words.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            S().Run("INSERT INTO t VALUES (3)");
            ADD_FAILURE() << "a stopped server took a statement";
        } catch (const dao::Error& error) {
            EXPECT_TRUE(dao::IsBusyError(error.Number())) << error.Number();
            EXPECT_NE(error.Description().find("non risponde"), std::string::npos)
                << error.Description();
        }
    }
    // Must work with no server there, since an exception here would end the test. It closes the
    // transaction on this side, so the SELECT after it stands outside one.
    S().Rollback();
    EXPECT_TRUE(dao::IsBusyError(ErrorOf([&] { S().Run("SELECT 1"); }))) << "still down";
    cluster.Start();
    EXPECT_EQ(S().Run("SELECT string_agg(id::text, ',') FROM t").Text(0, 0), "1")
        << "the transaction the server lost wrote nothing";
    // The number 2 is free although id is the primary key, which shows again that the lost insert
    // left no trace.
    S().Run("INSERT INTO t VALUES (2)");
    EXPECT_EQ(S().Run("SELECT count(*) FROM t").Int(0, 0), 2);
}

TEST_F(Server, TheTextKeyOrdersAndComparesExactlyAsTheEmbeddedOrder) {
    // Creates jet_key on the server, which the queries below call.
    S().Exec(dao::pg::TextKeyFunction("public"));
    std::vector<std::string> words;
    // Takes every single byte as a word, from 1 on, because a PostgreSQL text cannot hold a zero
    // byte.
    for (int c = 1; c < 256; ++c)
        words.emplace_back(1, static_cast<char>(c));
    for (const char* word : {"zeta",
                             "élan",
                             "Eva",
                             "ebano",
                             "elan",
                             "Èneide",
                             "fico",
                             "ELAN",
                             "élans",
                             "elan ",
                             "El an",
                             "Œuvre",
                             "oeuvre",
                             "straße",
                             "strasse",
                             "",
                             "C:\\KORA\\[62]^-_{x}",
                             "Dell'Orto",
                             "ABC\\",
                             "Abc\x7f",
                             "d'Été"})
        words.push_back(vb::Ansi(word));
    // The fixed seed gives the same words on every run, so a failure can be repeated.
    std::mt19937 random(62);
    // In the ANSI form each letter is one byte, so picking by index takes whole letters; in UTF-8
    // it could cut an accented one in two.
    const std::string alphabet = vb::Ansi("aAeEéÉèiIoOöuUsšßzž -'0192._");
    for (int i = 0; i < 1500; ++i) {
        std::string word;
        // Lengths run from 0 to 5. Words this short often repeat or differ in one letter, where
        // mistakes of order would show.
        for (int n = random() % 6; n > 0; --n)
            word += alphabet[random() % alphabet.size()];
        words.push_back(word);
    }
    S().Exec("CREATE TABLE w (id integer, t text)");
    // One transaction holds all 1776 inserts (255 bytes, 21 chosen words and 1500 random ones),
    // which spares a commit for each.
    S().Begin();
    // The id is the position in words, so sorting by id lets row n be compared with words[n].
    for (std::size_t i = 0; i < words.size(); ++i)
        S().Run("INSERT INTO w VALUES ($1, $2)",
                {vb::Variant(static_cast<std::int32_t>(i)), vb::Variant(words[i])});
    S().Commit();

    // Keys equal to the local computation, word by word.
    auto keys = S().Run("SELECT id, encode(jet_key(t), 'hex') FROM w ORDER BY id");
    // Asserted first because the loop uses the row number as an index into words.
    ASSERT_EQ(keys.Count(), static_cast<int>(words.size()));
    for (int row = 0; row < keys.Count(); ++row) {
        const std::string local = dao::pg::TextKey(words[row]);
        std::string hex;
        // Written as lower-case hex, as encode does on the server: a byte of 74 gives "4a". It
        // must be unsigned, or bytes above 127 could give a negative index into the digits.
        for (unsigned char b : local) {
            static constexpr char kDigits[] = "0123456789abcdef";
            hex += kDigits[b >> 4];
            hex += kDigits[b & 15];
        }
        ASSERT_EQ(keys.Text(row, 1), hex) << vb::AnsiToUtf8(words[row]);
    }
    // Every pair the server compares as the embedded order does.
    auto sorted = S().Run("SELECT t FROM w ORDER BY jet_key(t), id");
    std::vector<std::string> server;
    for (int row = 0; row < sorted.Count(); ++row)
        server.push_back(sorted.Text(row, 0));
    std::vector<std::string> local = words;
    std::stable_sort(local.begin(), local.end(), [](const std::string& a, const std::string& b) {
        return win::CompareCollation(a, b) < 0;
    });
    ASSERT_EQ(server.size(), local.size());
    for (std::size_t i = 0; i < local.size(); ++i)
        ASSERT_EQ(win::CompareCollation(server[i], local[i]), 0)
            << i << ": " << vb::AnsiToUtf8(server[i]) << " / " << vb::AnsiToUtf8(local[i]);
    // Only "élan" may match, so case is ignored but the accent and the length count: "elan",
    // "ELAN" and "élans" stay out. The random letters include no l or n, so they cannot add a
    // match.
    EXPECT_EQ(S().Run("SELECT count(*) FROM w WHERE jet_key(t) = jet_key($1)",
                      {vb::Variant(vb::Ansi("ÉLAN"))})
                  .Int(0, 0),
              1);
}

} // namespace
