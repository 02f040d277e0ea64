// A catalogue on the server through the engine's own objects, as the layers
// above use it: made from definitions, opened by its connect text, table
// sets, dynasets, snapshots, SQL, transactions; each answer compared with
// the same catalogue in a file.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DaoTestSupport.h"
#include "platform/dao/Database.h"
#include "platform/dao/ServerConnect.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerSession.h"
#include "platform/dao/ServerTextKey.h"
#include "platform/dao/sql/DaoError.h"
#include "support/PgTestServer.h"

namespace {

using kora::test::PgTestServer;

// Turns the outcome of an action into a number that a test can compare: 0 when nothing is thrown,
// otherwise the number in the dao::Error. An exception of another type is not caught here, so it
// fails the test instead of passing for an answer.
int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const dao::Error& error) {
        return error.Number();
    }
    return 0;
}

// Flattens one field of a whole set into text, with "|" after each value, so that order, count and
// content are compared at once. Null is spelled out to keep it apart from an empty string. The set
// is left at its end.
std::string Listed(const dao::RecordsetPtr& rs, const char* field) {
    std::string out;
    // An empty set has both ends true and no row to move to, so it answers "" before MoveFirst is
    // tried.
    if (rs->Bof() && rs->Eof()) return out;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const vb::Variant value = rs->Value(field);
        out += (value.IsNull() ? std::string("Null") : vb::AnsiToUtf8(value.ToString())) + "|";
    }
    return out;
}

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since that would match at each position
// without end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The key function as an earlier build made it: the same keys through
// convert_to(), which the server never inlines.
std::string EarlierKeyFunction(const std::string& schema) {
    const std::string body = dao::pg::TextKeyBody();
    // The 6 is the length of " ELSE ", so the cut starts at the key expression itself and runs to
    // the last " END", leaving out the condition around it.
    const auto from = body.find(" ELSE ") + 6;
    std::string keys = body.substr(from, body.rfind(" END") - from);
    // The two replacements are a pair. This one takes away one opening bracket and the next one
    // closing bracket, so if only one of them matched, the SQL would be unbalanced. The doubling
    // of backslashes goes with decode's 'escape' format; convert_to needs none.
    ReplaceAll(keys, "decode(replace(translate(", "convert_to(translate(");
    ReplaceAll(keys, "), '\\', '\\\\'), 'escape')", "), 'UTF8')");
    // CREATE OR REPLACE changes the body in place, so indexes built on the function stay. For that
    // the argument and return types must remain the same. The $k$ quoting lets the quotes inside
    // the keys stand as they are.
    return "CREATE OR REPLACE FUNCTION \"" + schema +
           "\".jet_key(text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $k$ "
           "SELECT " +
           keys + " $k$";
}

// Gives each test the same seven books twice, in a file and on the server. Most tests run the same
// calls on both and take the file's answer as the expected one, so a change to these rows must
// reach both sides.
class ServerCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        KORA_NEED_SERVER();
        auto& server = PgTestServer::Instance();
        // A new database for each test lets the schema name stay fixed without one test meeting
        // another's tables.
        auto address = server.Address(server.NewDatabase());
        address.schema = "BIBLIO";
        serverAddress = address;
        connect = dao::pg::ServerConnectText(address);
        // The counter outlives the fixture object, so tests run in one process get distinct
        // workspace names: "server1", "server2" and so on.
        static int counter = 0;
        ws = dao::engine().CreateWorkspace("server" + std::to_string(++counter), "admin", "");
        dbs[0] = file.db;
        dbs[1] = ws->CreateDatabase(connect);
        for (auto& db : dbs) {
            kora::test::MakeTable(db, "LIBRI",
                                  {{"AUTORE", dao::dbText, 30},
                                   {"ANNO", dao::dbInteger, 0},
                                   {"PREZZO", dao::dbCurrency, 0},
                                   {"TITOLO", dao::dbText, 60}});
            // The minus sign makes the year descend within an author, the order that the queries
            // ask for with AUTORE, ANNO DESC.
            kora::test::AddIndex(db, "LIBRI", "AUTOREANNO", "AUTORE;-ANNO");
            // The last argument makes the index unique; the test of error 3022 depends on it.
            kora::test::AddIndex(db, "LIBRI", "TITOLO", "TITOLO", true);
            auto rs = db->OpenRecordset("LIBRI", dao::dbOpenTable);
            // A null author is stored as Null. The other authors include names differing only in
            // case or accent, such as "Eco" and "eco" or "élan" and "Elan", to try the text
            // comparison on both sides.
            struct Row {
                const char* author;
                int year;
                double price;
                const char* title;
            } rows[] = {{"Eco", 1980, 12.5, "Il nome della rosa"},
                        {"élan", 1990, 3.25, "Uno"},
                        {"Elan", 1990, 0, "Due"},
                        {nullptr, 1970, 1, "Anonimo"},
                        {"eco", 1988, 20, "Il pendolo"},
                        {"Ébano", 2001, 7.1, "Tre"},
                        {"Zeno", 1923, 9.99, "Coscienza"}};
            for (const auto& row : rows) {
                rs->AddNew();
                // The accented literals pass through vb::Ansi, the counterpart of the AnsiToUtf8
                // in Listed. The titles are plain ASCII and need no conversion.
                rs->SetValue("AUTORE",
                             row.author ? vb::Variant(vb::Ansi(row.author)) : vb::Variant::Null());
                rs->SetValue("ANNO", vb::Variant(row.year));
                rs->SetValue("PREZZO", vb::Variant(row.price));
                rs->SetValue("TITOLO", vb::Variant(row.title));
                rs->Update();
            }
        }
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, and then there is no workspace to close.
        if (ws) ws->Close();
    }

    kora::test::ScratchDatabase file;
    dao::WorkspacePtr ws;
    // Kept for the tests that open a raw session on the same schema, beside the engine's own
    // connection.
    dao::pg::ServerAddress serverAddress;
    std::string connect;
    // Index 0 is the file and index 1 the server, in every test.
    dao::DatabasePtr dbs[2];
};

TEST_F(ServerCatalogue, OpensByItsConnectTextWithTheDefinitionsItWasMadeWith) {
    auto other = dao::engine().CreateWorkspace("reader", "admin", "");
    auto db = other->OpenDatabase("BIBLIO", false, false, connect);
    auto table = db->TableDefs("LIBRI");
    // SetUp names four fields; the fifth is UNK, which the queries below sort and filter by.
    EXPECT_EQ(table->Fields().Count(), 5);
    EXPECT_EQ(table->Fields("PREZZO")->Type(), dao::dbCurrency);
    EXPECT_EQ(table->Fields("TITOLO")->Size(), 60);
    EXPECT_TRUE(table->Indexes("TITOLO")->Unique());
    EXPECT_EQ(db->OpenRecordset("LIBRI", dao::dbOpenTable)->RecordCount(), 7);
    other->Close();
    // The catalogue exists already, so making it again must be refused with 3204, database already
    // exists.
    EXPECT_EQ(ErrorOf([&] { ws->CreateDatabase(connect); }), 3204);
}

TEST_F(ServerCatalogue, QueriesAnswerAsOnTheFile) {
    // Each pair is a query and the field to list from it. For example, only 1990 occurs twice, so
    // the HAVING query gives "2|", and TOP 2 by price gives the books at 20 and 12.5.
    const char* queries[][2] = {
        {"SELECT TITOLO FROM LIBRI ORDER BY AUTORE, ANNO DESC", "TITOLO"},
        {"SELECT TITOLO FROM LIBRI WHERE AUTORE = 'ECO' ORDER BY TITOLO", "TITOLO"},
        {"SELECT TITOLO FROM LIBRI WHERE AUTORE BETWEEN 'e' AND 'f' ORDER BY AUTORE, TITOLO",
         "TITOLO"},
        {"SELECT TITOLO FROM LIBRI WHERE AUTORE Like 'e*' ORDER BY TITOLO", "TITOLO"},
        {"SELECT Count(*) AS N FROM LIBRI WHERE AUTORE Is Null", "N"},
        {"SELECT AUTORE & ' ' & ANNO AS X FROM LIBRI ORDER BY UNK", "X"},
        {"SELECT Sum(PREZZO) AS S FROM LIBRI WHERE ANNO > 1950", "S"},
        {"SELECT TOP 2 TITOLO FROM LIBRI ORDER BY PREZZO DESC", "TITOLO"},
        {"SELECT ANNO, Count(*) AS N FROM LIBRI GROUP BY ANNO HAVING Count(*) > 1", "N"},
        {"SELECT TITOLO FROM LIBRI WHERE UNK = 3", "TITOLO"},
        {"SELECT UCase(Left(TITOLO, 3)) AS T FROM LIBRI WHERE ANNO >= 1988 ORDER BY TITOLO", "T"},
    };
    for (const auto& query : queries) {
        SCOPED_TRACE(query[0]);
        for (int type : {dao::dbOpenDynaset, dao::dbOpenSnapshot})
            EXPECT_EQ(Listed(dbs[1]->OpenRecordset(query[0], type), query[1]),
                      Listed(dbs[0]->OpenRecordset(query[0], type), query[1]));
    }
}

TEST_F(ServerCatalogue, TableSetsSeekAndEditAsOnTheFile) {
    for (auto& db : dbs) {
        auto rs = db->OpenRecordset("LIBRI", dao::dbOpenTable);
        rs->SetIndex("AUTOREANNO");
        // No book has the key eco, 1985: it falls between the years 1988 and 1980, so the row
        // found depends on the descending year. Both sides must land on the same one, or the edit
        // and the delete touch different books.
        rs->Seek(">=", {vb::Variant("eco"), vb::Variant(1985)});
        ASSERT_FALSE(rs->NoMatch());
        rs->Edit();
        rs->SetValue("PREZZO", vb::Variant(99));
        rs->Update();
        rs->MoveNext();
        rs->Delete();
    }
    // Walking by the index shows the edited price, the missing row and the key order in one
    // string.
    auto walk = [](const dao::DatabasePtr& db) {
        auto rs = db->OpenRecordset("LIBRI", dao::dbOpenTable);
        rs->SetIndex("AUTOREANNO");
        std::string out;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            out += rs->Value("TITOLO").ToString() + "=" + rs->Value("PREZZO").ToString() + "|";
        return out;
    };
    EXPECT_EQ(walk(dbs[1]), walk(dbs[0]));
}

// A station's seek and a join through the other table's key fetch the rows
// they need from the server, not whole tables: the indexes it reads from the
// catalogue steer the joins, and a table set's first row is asked with a LIMIT.
TEST_F(ServerCatalogue, SeeksAndJoinsFetchOnlyTheRowsTheyNeed) {
    kora::test::MakeTable(dbs[1], "SCHEDE", {{"TITOLOSORT", dao::dbText, 40}});
    kora::test::AddIndex(dbs[1], "SCHEDE", "TITOLO", "TITOLOSORT");
    kora::test::MakeTable(dbs[1], "K_NOMI",
                          {{"VALUE", dao::dbText, 40}, {"UNKLNK", dao::dbLong, 0}});
    // The index has two fields, but the seek below gives only VALUE, so "=" has to match on the
    // leading part of the key.
    kora::test::AddIndex(dbs[1], "K_NOMI", "VALUE", "VALUE;UNKLNK");
    kora::test::AddIndex(dbs[1], "K_NOMI", "LEGAME", "UNKLNK");
    {
        dao::pg::Session raw(serverAddress);
        // K_NOMI gets 6000 rows, two for each number: a 'NOME' shared by six numbers (3000 / 500)
        // and a 'PROPRIO' of its own. ANALYZE gives the server's planner statistics on the new
        // rows.
        raw.Exec("SET search_path TO \"BIBLIO\"; INSERT INTO \"SCHEDE\" (\"TITOLOSORT\") SELECT "
                 "'T ' || lpad(i::text, 5, '0') FROM generate_series(1, 3000) i; INSERT INTO "
                 "\"K_NOMI\" (\"VALUE\", \"UNKLNK\") SELECT 'NOME ' || (i % 500), i FROM "
                 "generate_series(1, 3000) i; INSERT INTO \"K_NOMI\" (\"VALUE\", \"UNKLNK\") "
                 "SELECT 'PROPRIO ' || i, i FROM generate_series(1, 3000) i; ANALYZE");
    }
    // Another station, which knows the tables only from what the server keeps.
    auto station = dao::engine().CreateWorkspace("station", "admin", "");
    auto db = station->OpenDatabase("BIBLIO", false, false, connect);
    // Takes the difference of a running count, so only rows received during the body are counted.
    // The station's database is opened beforehand and stays out of the figure, while opening the
    // recordset is part of it.
    auto fetched = [](const std::function<void()>& body) {
        const std::uint64_t before = dao::pg::RowsReceived();
        body();
        return dao::pg::RowsReceived() - before;
    };
    long found = 0;
    const auto bySeek = fetched([&] {
        auto rs = db->OpenRecordset("K_NOMI", dao::dbOpenTable);
        rs->SetIndex("VALUE");
        rs->Seek("=", {vb::Variant("PROPRIO 1234")});
        // Without a match there is no row to read, so 0 stands in and the check for 1234 fails
        // plainly.
        found = rs->NoMatch() ? 0 : rs->Value("UNKLNK").ToLong();
    });
    EXPECT_EQ(found, 1234);
    EXPECT_LT(bySeek, 20u) << "rows fetched for a table set's seek";
    const auto byJoin = fetched([&] {
        auto rs = db->OpenRecordset(
            "SELECT SCHEDE.UNK, K_NOMI.VALUE FROM SCHEDE INNER JOIN K_NOMI ON K_NOMI.UNKLNK = "
            "SCHEDE.UNK WHERE SCHEDE.TITOLOSORT BETWEEN 'T 00100' AND 'T 00109'",
            dao::dbOpenSnapshot);
        // RecordCount is complete only once the last row has been reached.
        rs->MoveLast();
        found = rs->RecordCount();
    });
    // Titles 'T 00100' to 'T 00109' are ten, each with two names. The limit of 200 is far below
    // the 9000 rows in the two tables.
    EXPECT_EQ(found, 20);
    EXPECT_LT(byJoin, 200u) << "rows fetched for ten titles and their names";
    station->Close();
}

// A catalogue made by an earlier build keeps its indexes: the open makes its
// key function anew, or where it cannot (another station holds it) goes on
// with the earlier one; the answers are the file's either way.
TEST_F(ServerCatalogue, ACatalogueOfAnEarlierKeyFunctionAnswersAsTheFileBeforeAndAfterItsOpen) {
    const std::string earlier = EarlierKeyFunction("BIBLIO");
    // If the replacements had matched nothing, the test would install the present function and
    // prove nothing, so it stops here.
    ASSERT_EQ(earlier.find("decode"), std::string::npos);
    ASSERT_NE(earlier.find("convert_to(translate("), std::string::npos);
    dao::pg::Session raw(serverAddress);
    raw.Exec(earlier);
    // prosrc holds the text between the $k$ marks, so it can be compared directly with
    // TextKeyBody.
    auto keyBody = [&] {
        return std::string(raw.Run("SELECT p.prosrc FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                                   "p.pronamespace WHERE n.nspname = 'BIBLIO' AND p.proname = "
                                   "'jet_key'")
                               .Raw(0, 0));
    };
    const std::string made = keyBody();
    ASSERT_NE(made, dao::pg::TextKeyBody());

    // Gathers sorting, equality, range and Like, then seeks by author alone with the year left
    // open. In the choice of field, sql[7] is the first letter after "SELECT ", so 'T' means
    // TITOLO and otherwise AUTORE is listed.
    auto answers = [](const dao::DatabasePtr& db) {
        std::string out;
        for (const char* sql :
             {"SELECT TITOLO FROM LIBRI ORDER BY AUTORE, ANNO DESC",
              "SELECT TITOLO FROM LIBRI WHERE AUTORE = 'ELAN' ORDER BY TITOLO",
              "SELECT TITOLO FROM LIBRI WHERE AUTORE >= 'ebano' ORDER BY TITOLO",
              "SELECT AUTORE FROM LIBRI WHERE TITOLO Like 'il*' ORDER BY 1, ANNO"})
            out += Listed(db->OpenRecordset(sql, dao::dbOpenSnapshot),
                          sql[7] == 'T' ? "TITOLO" : "AUTORE") +
                   "\n";
        auto rs = db->OpenRecordset("LIBRI", dao::dbOpenTable);
        rs->SetIndex("AUTOREANNO");
        for (const char* author : {"ÉLAN", "ebano", "ECO", "f"}) {
            rs->Seek(">=", {vb::Variant(vb::Ansi(author))});
            out += rs->NoMatch() ? std::string("-") : rs->Value("TITOLO").ToString();
            out += "|";
        }
        return out;
    };
    const std::string onFile = answers(dbs[0]);
    // Opens and closes a workspace of its own at each call, because it is the open that may renew
    // the key function.
    auto station = [&](const char* name) {
        auto workspace = dao::engine().CreateWorkspace(name, "admin", "");
        auto db = workspace->OpenDatabase("BIBLIO", false, false, connect);
        const std::string got = answers(db);
        workspace->Close();
        return got;
    };
    // The uncommitted replacement keeps the function locked while the station opens. All of this
    // runs on one thread, so an open that waited for the lock without limit would never reach the
    // Rollback.
    dao::pg::Session rival(serverAddress);
    rival.Begin();
    rival.Exec(earlier);
    EXPECT_EQ(station("held"), onFile);
    rival.Rollback();
    EXPECT_EQ(keyBody(), made) << "left as it was while another station held it";

    // The lock is gone, so this open succeeds in replacing the function, which the next check
    // confirms.
    EXPECT_EQ(station("migrating"), onFile);
    EXPECT_EQ(keyBody(), dao::pg::TextKeyBody());
    // Keys written through the new function meet those the earlier one indexed.
    for (auto& db : dbs)
        db->Execute(vb::Ansi("INSERT INTO LIBRI (AUTORE, ANNO, TITOLO) VALUES ('ébano', 2002, "
                             "'Quattro')"));
    // Both sides now hold an eighth book, so onFile no longer applies and the file is asked again.
    EXPECT_EQ(answers(dbs[1]), answers(dbs[0]));
    EXPECT_EQ(station("after"), answers(dbs[0]));
}

TEST_F(ServerCatalogue, ATableAnotherStationMakesIsSeenOnceItsTransactionCommits) {
    dao::pg::Session rival(serverAddress);
    // Makes unqualified names in this session resolve to the catalogue's schema.
    rival.Exec("SET search_path TO \"BIBLIO\"");
    dao::TableInfo table;
    table.name = "NUOVA";
    table.fields.push_back({});
    table.fields.back().name = "NOME";
    rival.Begin();
    dao::pg::CreateServerTable(rival, table);
    // Read while the change is still open: the definitions are those before it.
    EXPECT_EQ(ErrorOf([&] { dbs[1]->OpenRecordset("LIBRI", dao::dbOpenSnapshot); }), 0);
    // 3078 is the error for a table that cannot be found.
    EXPECT_EQ(ErrorOf([&] { dbs[1]->OpenRecordset("NUOVA", dao::dbOpenTable); }), 3078);
    rival.Commit();
    int answer = -1;
    // The new table may take a moment to be noticed, so up to 100 tries are made 20 ms apart,
    // about two seconds of waiting. The starting -1 differs from 0, so at least one try is made.
    for (int tries = 0; tries < 100 && answer != 0; ++tries) {
        answer = ErrorOf([&] { dbs[1]->OpenRecordset("NUOVA", dao::dbOpenTable); });
        if (answer != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(answer, 0) << "the committed table is found";
}

TEST_F(ServerCatalogue, ARolledBackTransactionLeavesNothingAndDuplicatesAnswer3022) {
    std::string sums[2];
    for (int side = 0; side < 2; ++side) {
        auto& db = dbs[side];
        SCOPED_TRACE(side == 0 ? "file" : "server");
        // The file's database was not opened from ws, so the transaction must be begun on the
        // workspace that owns each database.
        auto workspace = db->OwnerWorkspace();
        const std::string before = Listed(
            db->OpenRecordset("SELECT Sum(PREZZO) AS S FROM LIBRI", dao::dbOpenSnapshot), "S");
        workspace->BeginTrans();
        db->Execute("UPDATE LIBRI SET PREZZO = 0");
        // The count covers every row matched, including "Due", whose price was 0 already.
        EXPECT_EQ(db->RecordsAffected(), 7);
        auto rs = db->OpenRecordset("LIBRI", dao::dbOpenDynaset);
        rs->AddNew();
        rs->SetValue("TITOLO", vb::Variant("Uno"));
        // "Uno" is already in the unique index on TITOLO. CancelUpdate then drops the pending new
        // row.
        EXPECT_EQ(ErrorOf([&] { rs->Update(); }), 3022);
        rs->CancelUpdate();
        // Two books are from 1990, and both titles may become Null because Nulls do not clash in
        // the unique index. PostgreSQL refuses further statements after an error unless a
        // savepoint is restored, so the 0 also shows that the failed insert left the transaction
        // usable.
        EXPECT_EQ(ErrorOf([&] { db->Execute("UPDATE LIBRI SET TITOLO = Null WHERE ANNO = 1990"); }),
                  0);
        // AUTORE holds 30 characters, so 31 are refused with 3163 and not cut short.
        EXPECT_EQ(ErrorOf([&] { db->Execute("UPDATE LIBRI SET AUTORE = String(31, 'x')"); }), 3163);
        workspace->Rollback();
        sums[side] = Listed(
            db->OpenRecordset("SELECT Sum(PREZZO) AS S FROM LIBRI", dao::dbOpenSnapshot), "S");
        EXPECT_EQ(sums[side], before);
        // Shows that the titles set to Null are back too, which the sum of prices could not tell.
        EXPECT_EQ(Listed(db->OpenRecordset("SELECT TITOLO FROM LIBRI WHERE ANNO = 1990 ORDER BY "
                                           "TITOLO",
                                           dao::dbOpenSnapshot),
                         "TITOLO"),
                  "Due|Uno|");
    }
    EXPECT_EQ(sums[1], sums[0]);
}

TEST_F(ServerCatalogue, AnotherStationsEditSinceEditAnswers3197) {
    auto other = dao::engine().CreateWorkspace("rival", "admin", "");
    auto rivalDb = other->OpenDatabase("BIBLIO", false, false, connect);
    auto mine =
        dbs[1]->OpenRecordset("SELECT * FROM LIBRI WHERE TITOLO = 'Uno'", dao::dbOpenDynaset);
    auto theirs =
        rivalDb->OpenRecordset("SELECT * FROM LIBRI WHERE TITOLO = 'Uno'", dao::dbOpenDynaset);
    // Both stations must call Edit before either updates. The other's 1991 is then saved between
    // this Edit and its Update, and writing 1992 over it has to be refused.
    mine->Edit();
    theirs->Edit();
    theirs->SetValue("ANNO", vb::Variant(1991));
    theirs->Update();
    mine->SetValue("ANNO", vb::Variant(1992));
    EXPECT_EQ(ErrorOf([&] { mine->Update(); }), 3197);
    other->Close();
}

} // namespace
