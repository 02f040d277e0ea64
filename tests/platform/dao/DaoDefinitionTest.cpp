// Definitions and rules: field rules with Jet's numbers, unique indexes,
// fields and indexes changed on tables that hold rows, user properties,
// stored queries, whole-file operations, and bad input that changes nothing.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "DaoTestSupport.h"
#include "platform/dao/Connection.h"

using kora::test::ErrorOf;

namespace {

// Fixture for the tests below: each test starts on a new file in its own scratch folder, with
// Q_UTENTI holding ROSSI and BIANCHI. Those two rows get UNK 1 and 2, and counts such as 2, 3 or 4
// in the tests build on them. Changing the rows or fields made here changes expected numbers
// across the tests.
class Catalogue : public ::testing::Test {
protected:
    // The rules are set while the table is still empty, and the two rows go in last through Add,
    // so they pass the same checks as later writes. The unique index on U_CODICE is the one the
    // duplicate tests rely on.
    void SetUp() override {
        path = dir.file("cat.mdb");
        // The fixture's address goes into the workspace name, so two fixtures alive at once don't
        // share one.
        ws = dao::engine().CreateWorkspace(
            "cat" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), "admin", "");
        db = ws->CreateDatabase(path);
        auto table = kora::test::MakeTable(db, "Q_UTENTI",
                                           {{"U_CODICE", dao::dbText, 8},
                                            {"U_NOME", dao::dbText, 30},
                                            {"U_NOTE", dao::dbMemo, 0},
                                            {"U_MAX", dao::dbByte, 0},
                                            {"U_ATTIVO", dao::dbBoolean, 0},
                                            {"U_CASSA", dao::dbCurrency, 0}});
        // U_NOME becomes required but keeps refusing zero length, while U_NOTE takes an empty
        // text. The rule tests need this contrast: '' gives 3315 in U_NOME and no error in U_NOTE.
        table->Fields("U_NOME")->SetRequired(true);
        table->Fields("U_NOTE")->SetAllowZeroLength(true);
        kora::test::AddIndex(db, "Q_UTENTI", "CODICE", "U_CODICE", true);
        Add("ROSSI", "Mario Rossi");
        Add("BIANCHI", "Anna Bianchi");
    }
    void TearDown() override { ws->Close(); }

    // Takes Variants so that a test can pass Null as the code. Errors from SetValue or Update go
    // through to the caller, which wraps the call in ErrorOf when it expects one.
    void Add(const vb::Variant& code, const vb::Variant& name) {
        auto rs = db->OpenRecordset("Q_UTENTI", dao::dbOpenDynaset);
        rs->AddNew();
        rs->SetValue("U_CODICE", code);
        rs->SetValue("U_NOME", name);
        rs->Update();
    }
    // Opens a new recordset at each call, so the count comes from the table as it stands and not
    // from a set opened earlier.
    long Count(const std::string& table = "Q_UTENTI") {
        return db->OpenRecordset(table)->RecordCount();
    }
    // Closes and opens the file again in the same workspace, so what a test reads next comes from
    // what was stored. Objects taken from the old db, such as a TableDef, must be fetched again
    // afterwards.
    void Reopen() {
        db->Close();
        db = ws->OpenDatabase(path);
    }

    kora::test::ScratchDir dir;
    std::string path;
    dao::WorkspacePtr ws;
    dao::DatabasePtr db;
};

// Writes one field per case through a recordset and compares the error number and the row count.
// The limits are inclusive: with Size 8 the eight characters of "12345678" pass and the nine of
// "123456789" raise 3163.
TEST_F(Catalogue, WritesCheckWhatSQLiteDoesNot) {
    struct Case {
        const char* field;
        vb::Variant value;
        int error;
    } cases[] = {
        {"U_CODICE", "123456789", 3163}, // longer than Size 8
        {"U_CODICE", "12345678", 0},
        {"U_NOME", vb::Variant::Null(), 3314}, // Required
        {"U_NOME", "", 3315},                  // zero length not allowed
        {"U_NOTE", "", 0},                     // allowed on this one
        {"U_MAX", 300, 3421},                  // Byte out of range
        {"U_MAX", "abc", 3421},
        {"U_MAX", "12", 0},
        {"U_ATTIVO", "forse", 3421},
        {"U_CASSA", 12.34567, 0},
        {"UNK", 5, 3164},
    };
    // Rows that succeed stay for the later cases, so the count is taken anew each round. All but
    // one of them leave U_CODICE Null, which the unique index admits more than once.
    for (const auto& c : cases) {
        long before = Count();
        auto rs = db->OpenRecordset("Q_UTENTI", dao::dbOpenDynaset);
        // One lambda covers the whole write, because the test doesn't care whether SetValue or
        // Update raises the error. U_NOME is filled first so that the required rule doesn't hide
        // the error under test; the cases on U_NOME itself overwrite it.
        int error = ErrorOf([&] {
            rs->AddNew();
            rs->SetValue("U_NOME", "Nome");
            rs->SetValue(c.field, c.value);
            rs->Update();
        });
        EXPECT_EQ(error, c.error) << c.field;
        EXPECT_EQ(Count(), before + (c.error ? 0 : 1)) << c.field;
        // The failing write runs a second time on the same recordset, now to look at the error
        // object, since ErrorOf gives back only the number. It also shows that AddNew can start
        // over after a failed one.
        if (c.error) {
            try {
                rs->AddNew();
                rs->SetValue("U_NOME", "Nome");
                rs->SetValue(c.field, c.value);
                rs->Update();
            } catch (const vb::Error& e) {
                EXPECT_FALSE(e.Description().empty());
                EXPECT_EQ(e.Source().rfind("DAO.", 0), 0u) << e.Source();
            }
        }
    }
    // Only the U_CASSA case filled this field, so the filter leaves its single row. Currency keeps
    // four decimals: 12.34567 is read back as 12.3457.
    auto rs =
        db->OpenRecordset("SELECT * FROM Q_UTENTI WHERE U_CASSA IS NOT NULL", dao::dbOpenDynaset);
    EXPECT_EQ(rs->Value("U_CASSA").Type(), vb::VarType::Currency);
    EXPECT_DOUBLE_EQ(rs->Value("U_CASSA").ToDouble(), 12.3457);
    auto bools = db->OpenRecordset("SELECT U_ATTIVO FROM Q_UTENTI", dao::dbOpenSnapshot);
}

// Follows each value twice: as the Variant type a recordset gives back, and as the literal SQLite
// holds. The second check catches a wrong storage form that the layer would hide by converting it
// on reading, such as a Boolean kept as 1 instead of -1.
TEST_F(Catalogue, EveryTypeReadsBackAsItsVariantAndStoresAsJetDoes) {
    struct Case {
        const char* field;
        int type;
        vb::Variant value;
        vb::VarType read;
        const char* stored; // the value SQLite holds, as quote() shows it
    } cases[] = {
        {"F_BOOL", dao::dbBoolean, true, vb::VarType::Boolean, "-1"},
        {"F_BYTE", dao::dbByte, 200, vb::VarType::Byte, "200"},
        {"F_INT", dao::dbInteger, -32768, vb::VarType::Integer, "-32768"},
        {"F_LONG", dao::dbLong, 2147483647, vb::VarType::Long, "2147483647"},
        {"F_CUR", dao::dbCurrency, 1.23456, vb::VarType::Currency, "1.2346"},
        {"F_SNG", dao::dbSingle, 0.5, vb::VarType::Single, "0.5"},
        {"F_DBL", dao::dbDouble, 1e300, vb::VarType::Double, "1.0e+300"},
        {"F_DATE", dao::dbDate, vb::Variant(vb::Date{46387.5}), vb::VarType::Date, "46387.5"},
        {"F_BIN", dao::dbLongBinary, vb::Variant(vb::Bytes{0, 1, 255}), vb::VarType::ByteArray,
         "X'0001FF'"},
    };
    // The table is built in memory and reaches the file only when it is appended to TableDefs, so
    // the fields have to be added before that.
    auto table = db->CreateTableDef("TIPI");
    for (const auto& c : cases)
        table->Fields().Append(table->CreateField(c.field, c.type));
    db->TableDefs().Append(table);
    auto rs = db->OpenRecordset("TIPI", dao::dbOpenDynaset);
    rs->AddNew();
    for (const auto& c : cases)
        rs->SetValue(c.field, c.value);
    rs->Update();
    // After reopening, the field types must come from the stored definitions, not from the
    // TableDef built above.
    Reopen();
    rs = db->OpenRecordset("TIPI", dao::dbOpenTable);
    for (const auto& c : cases) {
        EXPECT_EQ(rs->Value(c.field).Type(), c.read) << c.field;
        // Reads through the connection itself, past the recordset's conversions. quote() keeps
        // text, number and blob apart: a number stored as text would show in quotes.
        auto raw = db->Conn().Prepare(std::string("SELECT quote(") + c.field + ") FROM TIPI");
        ASSERT_TRUE(raw.Step());
        EXPECT_EQ(raw.Text(0), c.stored) << c.field;
    }
    EXPECT_EQ(rs->Value("F_BIN").ToBytes(), (vb::Bytes{0, 1, 255}));
    // Without Edit, SetValue would raise 3020 instead of the 3421 wanted here. The values are
    // refused at SetValue, before any Update: 256 is one over a Byte, and 40000 is over an
    // Integer's 32767.
    rs->Edit();
    for (const auto& [field, value] :
         {std::pair{"F_BYTE", vb::Variant(256)}, std::pair{"F_INT", vb::Variant(40000)},
          std::pair{"F_DATE", vb::Variant("non una data")}})
        EXPECT_EQ(ErrorOf([&] { rs->SetValue(field, value); }), 3421) << field;
}

// The same field rules, now reached through SQL. The cases run in order on the same rows and the
// final counts depend on that order: U_MAX becomes 1 in both first rows, then VERDI is added and
// gets 2 and at last 7.
TEST_F(Catalogue, ActionQueriesKeepTheFieldRules) {
    db->Execute("UPDATE Q_UTENTI SET U_NOTE='' WHERE U_CODICE='ROSSI'");
    struct Case {
        const char* sql;
        int error;
    } cases[] = {
        {"INSERT INTO Q_UTENTI (U_CODICE, U_NOME) VALUES ('123456789', 'Nome')", 3163},
        {"INSERT INTO Q_UTENTI (U_CODICE) VALUES ('VERDI')", 3314},
        {"INSERT INTO Q_UTENTI (U_CODICE, U_NOME) VALUES ('VERDI', '')", 3315},
        {"INSERT INTO Q_UTENTI (U_CODICE, U_NOME) SELECT U_CODICE & 'XX', U_NOME FROM Q_UTENTI",
         3163},
        {"UPDATE Q_UTENTI SET U_NOME=Null WHERE U_CODICE='BIANCHI'", 3314},
        {"UPDATE Q_UTENTI SET U_NOME=U_NOME & 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'", 3163},
        {"UPDATE Q_UTENTI SET U_CODICE='', U_MAX=1 WHERE U_CODICE='ROSSI'", 3315},
        {"UPDATE Q_UTENTI SET U_MAX=1", 0},
        {"INSERT INTO Q_UTENTI (U_CODICE, U_NOME, U_NOTE) VALUES ('VERDI', 'Luca Verdi', '')", 0},
        {"UPDATE Q_UTENTI SET U_MAX=2 WHERE U_CODICE='VERDI'", 0},
        // A text that reads as no number in a number field.
        {"UPDATE Q_UTENTI SET U_MAX='abc' WHERE U_CODICE='ROSSI'", 3421},
        {"UPDATE Q_UTENTI SET U_CASSA='12,5x'", 3421},
        {"INSERT INTO Q_UTENTI (U_CODICE, U_NOME, U_MAX) VALUES ('NERI', 'Neri', 'tre')", 3421},
        {"UPDATE Q_UTENTI SET U_MAX='7' WHERE U_CODICE='VERDI'", 0},
    };
    // A statement that touches several rows must fail as a whole. In the INSERT that adds 'XX',
    // ROSSIXX has seven characters and fits, but BIANCHIXX has nine and raises 3163; the unchanged
    // count shows that ROSSIXX was not kept.
    for (const auto& c : cases) {
        const long before = Count();
        const int error = ErrorOf([&] { db->Execute(c.sql, dao::dbFailOnError); });
        EXPECT_EQ(error, c.error) << c.sql;
        if (c.error) {
            EXPECT_EQ(Count(), before) << c.sql;
        }
    }
    // ROSSI and BIANCHI still have 1: the later attempt to put 'abc' in ROSSI's U_MAX left the old
    // value in place.
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM Q_UTENTI WHERE U_MAX=1")->RecordCount(), 2)
        << "a failed action query changes nothing";
    // SQLite sorts text after numbers, so a row with 'abc' left in U_MAX would fail the comparison
    // and bring the count below three.
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM Q_UTENTI WHERE U_MAX < 100")->RecordCount(), 3)
        << "every number field still holds a number";
    // The text '7' reads as a number and is accepted where 'abc' and 'tre' are not.
    EXPECT_EQ(db->OpenRecordset("SELECT U_MAX FROM Q_UTENTI WHERE U_CODICE='VERDI'")
                  ->Value("U_MAX")
                  .ToLong(),
              7);
}

// The index treats "rossi" and "ROSSI" as one key, but two Nulls as different. The final four rows
// are the fixture's two plus the two without a code.
TEST_F(Catalogue, UniqueIndexRefusesDuplicatesButAdmitsNulls) {
    EXPECT_EQ(ErrorOf([&] { Add("rossi", "Altro Rossi"); }), 3022)
        << "duplicates compare without case";
    EXPECT_EQ(ErrorOf([&] { Add(vb::Variant::Null(), "Senza codice 1"); }), 0);
    EXPECT_EQ(ErrorOf([&] { Add(vb::Variant::Null(), "Senza codice 2"); }), 0);
    EXPECT_EQ(Count(), 4);
    // Setting the same code in all four rows must collide. The query after it finds one ROSSI, so
    // rows changed before the collision went back to their old value.
    EXPECT_EQ(
        ErrorOf([&] { db->Execute("UPDATE Q_UTENTI SET U_CODICE='ROSSI'", dao::dbFailOnError); }),
        3022);
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM Q_UTENTI WHERE U_CODICE='ROSSI'")->RecordCount(), 1)
        << "a failed action query changes nothing";
}

// Changes the definition of a table that already has rows and checks that data, row numbers,
// counter and remaining index come through. The order of the steps matters: a field can go only
// after the index that uses it.
TEST_F(Catalogue, FieldsAndIndexesChangeOnATableThatHoldsRows) {
    // Collects the row numbers with a new table set at each call, so the lists before and after
    // the changes can be compared directly.
    auto Unks = [&] {
        std::vector<long> unks;
        auto rs = db->OpenRecordset("Q_UTENTI", dao::dbOpenTable);
        while (!rs->Eof()) {
            unks.push_back(rs->Value("UNK").ToLong());
            rs->MoveNext();
        }
        return unks;
    };
    // Deleting row 1 leaves UNK 2 and 3. Without the gap, a rebuild that numbered the rows again
    // from 1 would give the same list and go unnoticed.
    db->Execute("DELETE FROM Q_UTENTI WHERE U_CODICE='ROSSI'"); // a gap in UNK
    Add("VERDI", "Luca Verdi");
    std::vector<long> unks = Unks();
    ASSERT_EQ(unks, (std::vector<long>{2, 3}));
    auto table = db->TableDefs("Q_UTENTI");
    table->Fields().Append(table->CreateField("U_EMAIL", dao::dbText, 60));
    // This index is made only to block the deletion of U_NOME: the first attempt raises 3280, and
    // the same call works once NOME is deleted.
    kora::test::AddIndex(db, "Q_UTENTI", "NOME", "U_NOME");
    table->Fields().Delete("U_NOTE");
    EXPECT_EQ(ErrorOf([&] { table->Fields().Delete("U_NOME"); }), 3280)
        << "a field of an index stays";
    table->Indexes().Delete("NOME");
    table->Fields().Delete("U_NOME");
    EXPECT_EQ(Unks(), unks);
    EXPECT_FALSE(table->Fields().Contains("U_NOTE"));
    EXPECT_TRUE(table->Fields().Contains("U_EMAIL"));
    EXPECT_EQ(table->Fields("U_EMAIL")->Size(), 60);
    EXPECT_TRUE(table->Indexes().Contains("CODICE"));
    EXPECT_EQ(ErrorOf([&] { table->Indexes("NOME"); }), 3265);
    auto rs = db->OpenRecordset("Q_UTENTI", dao::dbOpenTable);
    // Seek needs a current index and a table set. Finding VERDI from "verdi" shows that CODICE
    // still compares without case, and UNK 3 that it points at the right row.
    rs->SetIndex("CODICE");
    rs->Seek("=", {"verdi"});
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Value("UNK").ToLong(), 3);
    // The fixture's Add can't be used here, since it sets U_NOME and that field is gone by now.
    auto AddCode = [&](const char* code) {
        auto added = db->OpenRecordset("Q_UTENTI", dao::dbOpenDynaset);
        added->AddNew();
        added->SetValue("U_CODICE", code);
        added->Update();
    };
    AddCode("NERI");
    EXPECT_EQ(Unks().back(), 4) << "UNK keeps counting after a rebuild";
    EXPECT_EQ(ErrorOf([&] { AddCode("neri"); }), 3022) << "the unique index survived";

    // Both renames are checked only after a reopen, so the new names must have been written to the
    // file. The old table name then gives 3078, like a table that never existed.
    table->Fields("U_EMAIL")->SetName("U_POSTA");
    table->SetName("Q_PERSONE");
    Reopen();
    EXPECT_TRUE(db->TableDefs("Q_PERSONE")->Fields().Contains("U_POSTA"));
    EXPECT_EQ(ErrorOf([&] { db->OpenRecordset("Q_UTENTI"); }), 3078);
}

// Adds user properties to a database, table, field, index and stored query, then reads all five
// back after a reopen. User and built-in properties share one collection, but only the user's can
// be deleted.
TEST_F(Catalogue, UserPropertiesOfAnyLengthSurviveReopen) {
    // Far longer than a page of the file and ending in a letter outside ASCII, so both a cut and a
    // change of encoding would show in the comparison.
    std::string longText(100000, 'x');
    longText += vb::Ansi("/VERSION=2.0 è");
    db->Properties().Append(db->CreateProperty("General", dao::dbMemo, longText));
    auto table = db->TableDefs("Q_UTENTI");
    table->Properties().Append(table->CreateProperty("MASK1", dao::dbText, "riga"));
    table->Fields("U_NOME")->Properties().Append(
        std::make_shared<dao::Property>("Caption", dao::dbText, vb::Variant("Nome")));
    table->Indexes("CODICE")->Properties().Append(
        std::make_shared<dao::Property>("Nota", dao::dbLong, vb::Variant(7)));
    auto query = db->CreateQueryDef("QATTIVI", "SELECT * FROM Q_UTENTI WHERE U_ATTIVO");
    query->Properties().Append(query->CreateProperty("Descr", dao::dbText, "attivi"));
    // A name can be used once per collection, whatever the type: General exists as a memo, so a
    // text property of that name is refused with 3367. An empty name gives 3125.
    EXPECT_EQ(
        ErrorOf([&] { db->Properties().Append(db->CreateProperty("General", dao::dbText, "x")); }),
        3367);
    EXPECT_EQ(ErrorOf([&] { db->Properties().Append(db->CreateProperty("", dao::dbText, "x")); }),
              3125);
    Reopen();
    EXPECT_EQ(db->Properties("General")->Value().ToString(), longText);
    // The earlier TableDef belongs to the closed database, so it is fetched again before its
    // properties are read.
    table = db->TableDefs("Q_UTENTI");
    EXPECT_EQ(table->Properties("mask1")->Value().ToString(), "riga");
    EXPECT_EQ(table->Properties("Name")->Value().ToString(), "Q_UTENTI")
        << "built-ins in the same collection";
    EXPECT_EQ(table->Fields("U_NOME")->Properties()("Caption")->Value().ToString(), "Nome");
    EXPECT_EQ(table->Fields("U_NOME")->Properties()("Size")->Value().ToLong(), 30);
    EXPECT_EQ(table->Indexes("CODICE")->Properties()("Nota")->Value().ToLong(), 7);
    EXPECT_EQ(db->QueryDefs("QATTIVI")->Properties()("Descr")->Value().ToString(), "attivi");
    // A missing property has its own number, 3270, while a missing field, index or table gives
    // 3265. Deleting one that is already gone also gives 3270.
    EXPECT_EQ(ErrorOf([&] { table->Properties("MISSING"); }), 3270);
    table->Properties("MASK1")->SetValue("nuova");
    table->Properties().Delete("MASK1");
    EXPECT_EQ(ErrorOf([&] { table->Properties().Delete("MASK1"); }), 3270);
    // Name is built in, so deleting it gives 3384, which differs from the 3270 of a property that
    // isn't there.
    EXPECT_EQ(ErrorOf([&] { table->Properties().Delete("Name"); }), 3384);
    Reopen();
    EXPECT_FALSE(db->TableDefs("Q_UTENTI")->Properties().Contains("MASK1"));
}

// Covers a query that reads another query, parameters both declared and undeclared, and what is
// left of them after a reopen.
TEST_F(Catalogue, StoredQueriesSelectFromStoredQueriesAndTakeParameters) {
    db->CreateQueryDef("QNOMI", "SELECT U_CODICE, U_NOME FROM Q_UTENTI");
    // QROSSI reads QNOMI as if it were a table, and its LIKE uses Jet's * where SQLite would want
    // %.
    db->CreateQueryDef("QROSSI", "SELECT * FROM QNOMI WHERE U_CODICE LIKE 'R*'");
    auto rs = db->OpenRecordset("QROSSI", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Value("U_NOME").ToString(), "Mario Rossi");
    auto byCode = db->CreateQueryDef(
        "QCODICE", "PARAMETERS [Codice] Text; SELECT * FROM Q_UTENTI WHERE U_CODICE=[Codice]");
    // A parameter without a value stops the query with 3061. Once it has one, "bianchi" finds
    // BIANCHI, as text compares without case.
    EXPECT_EQ(ErrorOf([&] { byCode->OpenRecordset(); }), 3061);
    byCode->Parameters("Codice")->SetValue("bianchi");
    auto found = byCode->OpenRecordset(dao::dbOpenDynaset);
    EXPECT_EQ(found->Value("U_NOME").ToString(), "Anna Bianchi");
    EXPECT_TRUE(found->Updatable());
    // [Chi] is not declared in a PARAMETERS clause and matches no field, so it becomes a parameter
    // by itself.
    auto action = db->CreateQueryDef("", "UPDATE Q_UTENTI SET U_MAX=3 WHERE U_CODICE=[Chi]");
    action->Parameters("Chi")->SetValue("ROSSI");
    action->Execute();
    EXPECT_EQ(action->RecordsAffected(), 1);
    EXPECT_FALSE(db->QueryDefs().Contains("")) << "a query named \"\" is temporary";
    // The three are QNOMI, QROSSI and QCODICE.
    EXPECT_EQ(db->QueryDefs().Count(), 3);
    Reopen();
    // The text comes back as it was given, with Jet's 'R*', and not as a form translated for
    // SQLite.
    EXPECT_EQ(db->QueryDefs("QROSSI")->SQL(), "SELECT * FROM QNOMI WHERE U_CODICE LIKE 'R*'");
    auto stored = db->QueryDefs("QCODICE");
    ASSERT_EQ(stored->Parameters().Count(), 1) << "a stored query read back knows its parameters";
    stored->Parameters("codice")->SetValue("ROSSI");
    EXPECT_EQ(stored->OpenRecordset(dao::dbOpenSnapshot)->Value("U_NOME").ToString(),
              "Mario Rossi");
    db->QueryDefs().Delete("QROSSI");
    EXPECT_EQ(ErrorOf([&] { db->OpenRecordset("QROSSI"); }), 3078);
}

// An IN clause names another file for one statement, either after the table or after the column
// list. Reading and writing through it both work, but a set opened this way can't be updated.
TEST_F(Catalogue, StatementsReachTablesOfAnotherFile) {
    std::string other = dir.file("altro.mdb");
    auto otherDb = ws->CreateDatabase(other);
    kora::test::MakeTable(otherDb, "ESTERNI",
                          {{"U_CODICE", dao::dbText, 8}, {"U_NOME", dao::dbText, 30}});
    otherDb->Close();
    db->Execute("INSERT INTO ESTERNI IN '" + other +
                "' (U_CODICE, U_NOME) SELECT U_CODICE, U_NOME FROM Q_UTENTI");
    EXPECT_EQ(db->RecordsAffected(), 2);
    db->Execute("INSERT INTO ESTERNI (U_CODICE, U_NOME) IN '" + other +
                "' SELECT U_CODICE, U_NOME FROM Q_UTENTI");
    EXPECT_EQ(db->RecordsAffected(), 2) << "the file may follow the column list";
    auto rs = db->OpenRecordset("SELECT * FROM ESTERNI IN '" + other + "' WHERE U_CODICE='ROSSI'",
                                dao::dbOpenDynaset);
    // Both INSERTs copied the same two rows, so ESTERNI holds four and ROSSI appears twice.
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Value("U_NOME").ToString(), "Mario Rossi");
    EXPECT_FALSE(rs->Updatable());
    const std::string missing = dir.file("manca.mdb");
    // Tries a read and a write, because opening a missing path for writing is where SQLite could
    // create an empty file.
    for (const std::string& jet :
         {"SELECT * FROM ESTERNI IN '" + missing + "'",
          "INSERT INTO ESTERNI (U_CODICE) IN '" + missing + "' VALUES ('X')"}) {
        EXPECT_EQ(ErrorOf([&] {
                      if (jet.starts_with("SELECT"))
                          db->OpenRecordset(jet);
                      else
                          db->Execute(jet);
                  }),
                  3024)
            << jet;
        EXPECT_FALSE(std::filesystem::exists(missing))
            << "a mistyped path creates no file: " << jet;
    }
    // Characters that mean something in a file URI stay part of the name.
    const std::string odd = dir.file("altro 100% #1?.mdb");
    auto oddDb = ws->CreateDatabase(odd);
    kora::test::MakeTable(oddDb, "ESTERNI", {{"U_CODICE", dao::dbText, 8}});
    oddDb->Close();
    db->Execute("INSERT INTO ESTERNI (U_CODICE) IN '" + odd + "' SELECT U_CODICE FROM Q_UTENTI");
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM ESTERNI IN '" + odd + "'", dao::dbOpenSnapshot)
                  ->RecordCount(),
              2);
    db->Execute("DELETE FROM Q_UTENTI"); // the file is no longer attached
    EXPECT_EQ(Count(), 0);
}

// The file on disk is cat.mdb. It must be found both by a name in other case and by a path with a
// drive letter and backslashes, and Name must then give the real path, not the one asked for.
TEST_F(Catalogue, StoredPathsFindTheFileAsWindowsWould) {
    std::string windows = "C:" + dir.file("CAT.MDB");
    for (auto& c : windows)
        if (c == '/') c = '\\';
    for (const std::string& given : {dir.file("CAT.MDB"), windows}) {
        auto other = dao::engine().CreateWorkspace("paths", "admin", "");
        auto opened = other->OpenDatabase(given);
        EXPECT_EQ(opened->Name(), path) << given;
        EXPECT_EQ(opened->OpenRecordset("Q_UTENTI")->RecordCount(), 2) << given;
        other->Close();
    }
}

// A table made by SELECT INTO takes type and size from the source fields, so later writes to it
// are checked as well. An existing destination is refused with 3010 and not replaced.
TEST_F(Catalogue, MakeTableQueriesGetADescriptionFromTheirSource) {
    db->Execute("SELECT U_CODICE, U_NOME INTO COPIA FROM Q_UTENTI WHERE U_CODICE='ROSSI'");
    EXPECT_EQ(db->RecordsAffected(), 1);
    auto copy = db->TableDefs("COPIA");
    EXPECT_EQ(copy->Fields("U_CODICE")->Size(), 8) << "the description comes from the source field";
    EXPECT_EQ(copy->Fields("U_NOME")->Type(), dao::dbText);
    EXPECT_EQ(ErrorOf([&] { db->Execute("SELECT U_CODICE INTO COPIA FROM Q_UTENTI"); }), 3010);
    // VERDI goes in without a U_NOME, which Q_UTENTI would refuse with 3314, so the required rule
    // is not carried over to the copy.
    auto rs = db->OpenRecordset("COPIA", dao::dbOpenTable);
    rs->AddNew();
    rs->SetValue("U_CODICE", "VERDI");
    rs->Update();
    // The twelve characters exceed the copied Size 8 and are refused at SetValue. The new row is
    // still pending then, so CancelUpdate drops it and the count is two: ROSSI and VERDI.
    EXPECT_EQ(ErrorOf([&] {
                  rs->AddNew();
                  rs->SetValue("U_CODICE", "TROPPO LUNGO");
              }),
              3163);
    rs->CancelUpdate();
    EXPECT_EQ(Count("COPIA"), 2);
}

TEST_F(Catalogue, TableDefsShowSystemTablesAsSystemObjects) {
    bool sawSystem = false;
    for (const auto& table : db->TableDefs()) {
        // Compares with the whole mask, since dbSystemObject has more than one bit and a plain
        // non-zero test would accept a table with just one of them.
        bool system = (table->Attributes() & dao::dbSystemObject) == dao::dbSystemObject;
        EXPECT_EQ(system, table->Name().rfind("MSys", 0) == 0) << table->Name();
        // Without this flag the loop would also pass if no system table were listed at all.
        sawSystem = sawSystem || system;
    }
    EXPECT_TRUE(sawSystem);
    EXPECT_EQ(db->TableDefs("q_utenti")->Name(), "Q_UTENTI");
    EXPECT_EQ(db->TableDefs("Q_UTENTI")->RecordCount(), 2);
}

// Runs many wrong calls on one database. After each one the error must be in the case's list,
// carry a description and leave two rows. Malformed SQL lists several numbers because any of them
// is an acceptable answer.
TEST_F(Catalogue, BadInputRaisesItsErrorAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> body;
        std::vector<int> errors;
    } cases[] = {
        {"malformed SQL",
         [&] { db->Execute("UPDATE Q_UTENTI SET WHERE"); },
         {3075, 3131, 3142, 3144}},
        {"unknown table", [&] { db->OpenRecordset("NESSUNA"); }, {3078}},
        {"unknown table in SQL", [&] { db->OpenRecordset("SELECT * FROM NESSUNA"); }, {3078}},
        {"unknown field", [&] { db->OpenRecordset("Q_UTENTI")->Value("NESSUNO"); }, {3265}},
        {"unknown index", [&] { db->OpenRecordset("Q_UTENTI")->SetIndex("NESSUNO"); }, {3015}},
        {"wrong type",
         [&] {
             auto rs = db->OpenRecordset("Q_UTENTI");
             rs->Edit();
             rs->SetValue("U_ATTIVO", "boh");
         },
         {3421}},
        {"edit without Edit",
         [&] { db->OpenRecordset("Q_UTENTI")->SetValue("U_NOME", "x"); },
         {3020}},
        {"existing database", [&] { ws->CreateDatabase(path); }, {3204}},
        {"missing database", [&] { ws->OpenDatabase(dir.file("nessuno.mdb")); }, {3024}},
        {"no table definition fields",
         [&] { db->TableDefs().Append(db->CreateTableDef("VUOTA")); },
         {3264}},
        {"duplicate table", [&] { kora::test::MakeTable(db, "Q_UTENTI", {}); }, {3010}},
        {"missing table def", [&] { db->TableDefs("NESSUNA"); }, {3265}},
        {"missing query def", [&] { db->QueryDefs(5); }, {3265}},
        {"bad recordset type", [&] { db->OpenRecordset("Q_UTENTI", 3); }, {3001}},
        {"table set on SQL",
         [&] { db->OpenRecordset("SELECT * FROM Q_UTENTI", dao::dbOpenTable); },
         {3219}},
        {"key of the wrong type",
         [&] {
             // The key of PRIMARY is a number and "dieci" doesn't read as one. Seek must raise
             // 3464 and not just report that nothing matched.
             auto rs = db->OpenRecordset("Q_UTENTI");
             rs->SetIndex("PRIMARY");
             rs->Seek("=", {vb::Variant("dieci")});
         },
         {3464}},
        {"unknown field in criteria",
         [&] { db->OpenRecordset("Q_UTENTI", dao::dbOpenDynaset)->FindFirst("NESSUNO = 1"); },
         {3070}},
        {"unknown name in SQL", [&] { db->OpenRecordset("SELECT NESSUNO FROM Q_UTENTI"); }, {3061}},
        {"bookmark of another set",
         [&] {
             // A bookmark belongs to the set that gave it: even a second set on the same table
             // refuses it with 3159.
             auto one = db->OpenRecordset("Q_UTENTI", dao::dbOpenDynaset);
             db->OpenRecordset("Q_UTENTI", dao::dbOpenDynaset)->SetBookmark(one->Bookmark());
         },
         {3159}},
    };
    for (const auto& c : cases) {
        // Stays 0 when the body raises nothing. No list contains 0, so a call that wrongly
        // succeeds fails the test.
        int error = 0;
        std::string description;
        try {
            c.body();
        } catch (const vb::Error& e) {
            error = e.Number();
            description = e.Description();
        }
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), error), c.errors.end())
            << c.what << ": " << error;
        EXPECT_FALSE(description.empty()) << c.what;
        EXPECT_EQ(Count(), 2) << c.what;
    }
    // The refused "boh" left U_ATTIVO as Null. The seven fields are the fixture's six plus UNK.
    auto rs = db->OpenRecordset("Q_UTENTI");
    EXPECT_EQ(rs->Value("U_ATTIVO").IsNull(), true);
    EXPECT_EQ(db->TableDefs("Q_UTENTI")->Fields().Count(), 7);
}

// Compacts to a new file, repairs that copy in place and checks that rows and field rules are
// still there. The database is closed first because an open one is refused with 3045, as the later
// attempt on the open copy shows.
TEST_F(Catalogue, CompactAndRepairKeepTheData) {
    db->Close();
    std::string copy = dir.file("copy.mdb");
    dao::engine().CompactDatabase(path, copy);
    EXPECT_EQ(ErrorOf([&] { dao::engine().CompactDatabase(path, copy); }), 3204);
    dao::engine().RepairDatabase(copy);
    auto other = ws->OpenDatabase(copy);
    EXPECT_EQ(other->OpenRecordset("Q_UTENTI")->RecordCount(), 2);
    EXPECT_TRUE(other->TableDefs("Q_UTENTI")->Fields("U_NOME")->Required());
    EXPECT_EQ(ErrorOf([&] { dao::engine().CompactDatabase(copy, dir.file("third.mdb")); }), 3045)
        << "an open database cannot be compacted";
    other->Close();
    std::string junk = dir.file("junk.mdb");
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("this is no database at all, just text that fills a page or so", f);
    std::fclose(f);
    EXPECT_EQ(ErrorOf([&] { ws->OpenDatabase(junk); }), 3343);
    // Gives the fixture its open database back, and shows that the source still opens after being
    // compacted.
    db = ws->OpenDatabase(path);
}

// Lists the names that start with "~", the mark of a copy still in progress; the next test uses it
// to see whether one was left.
std::vector<std::string> WorkFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("~"))
            names.push_back(entry.path().filename().string());
    return names;
}

// Stops a compaction in a child process with SIGKILL, which leaves it no chance to clean up. The
// destination name must stay unused, and the next compaction to it must succeed and remove what
// the dead child left.
TEST_F(Catalogue, ACompactionKilledHalfWayLeavesNoFileUnderTheDestinationName) {
    // Enough pages that the copy is well under way when the child stops.
    for (int t = 0; t < 30; ++t)
        db->Execute("SELECT U_CODICE, U_NOME, U_NOTE INTO COPIA" + std::to_string(t) +
                    " FROM Q_UTENTI");
    // Closed before the fork, since compaction needs the file free and an open SQLite connection
    // must not be carried into a child process.
    db->Close();
    const std::string copy = dir.file("COPIA.MDB");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        int calls = 0;
        // Set in the child only: after the fork it has its own copy of the engine, so the parent's
        // later compaction runs without this pause. The first 19 calls return at once; the 20th
        // sends one byte to the parent and then waits there.
        dao::engine().SetCompactProgress([&] {
            if (++calls < 20) return;
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(2);
            for (;;)
                pause(); // half-way: wait for SIGKILL
        });
        try {
            dao::engine().CompactDatabase(path, copy);
        } catch (...) {
        }
        // _exit ends the child without running the exit handlers and destructors it inherited from
        // the test program.
        _exit(1); // finished without pausing
    }
    // The parent must give up its write end. Otherwise, if the child ended without sending the
    // byte, read would wait forever instead of returning 0 and failing the check.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child compacted without reaching the pause";
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that the signal ended the child and that it didn't exit by itself, so the files
    // checked next are those of an interrupted copy.
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(std::filesystem::exists(copy)) << "no file under the destination's name";
    EXPECT_FALSE(WorkFiles(dir.path()).empty()) << "the partial copy lies under its work name";
    EXPECT_EQ(ErrorOf([&] { dao::engine().CompactDatabase(path, copy); }), 0) << "not 3204";
    EXPECT_TRUE(WorkFiles(dir.path()).empty()) << "the dead child's copy is removed";
    auto other = ws->OpenDatabase(copy);
    // COPIA29 is the last of the thirty tables made above, so finding its two rows shows that the
    // second compaction went through to the end.
    EXPECT_EQ(other->TableDefs("COPIA29")->RecordCount(), 2);
    EXPECT_EQ(other->OpenRecordset("Q_UTENTI")->RecordCount(), 2);
    other->Close();
    db = ws->OpenDatabase(path);
}

} // namespace
