// Jet SQL texts translated and run on small circulation-shaped tables.
#include <algorithm>

#include "JetSqlFixture.h"
#include "platform/vb/Clock.h"

namespace {

using kora::test::ErrorOf;
using kora::test::JetDb;
using kora::test::Joined;
using kora::test::SqliteCatalog;

// The whole-number day serial 46000 is 9 December 2025. The date literals in kSelects are written
// around that day, so changing this number also means rewriting those literals and the row lists
// they expect.
constexpr double kToday = 46000; // DATEVALUE(NOW) in these tests

// GoogleTest builds a new fixture object for each test and runs SetUp on it, so rows changed or
// stored queries added in one test are not there in the next.
class JetSqlTranslate : public ::testing::Test {
protected:
    void SetUp() override {
        // The collation sits on the column, so a plain = or ORDER BY folds case with no help from
        // the SQL text. Row 7 is stored as 'c2' and must still answer M_CODICE='C2' in QDFLOAN3_1.
        const std::string text = std::string(" TEXT COLLATE ") + dao::sql::kTextCollation;
        db.Exec("CREATE TABLE Q_MOVIM (UNK INTEGER PRIMARY KEY, M_NUMRIC INTEGER, M_CODICE" + text +
                ", M_NINVENT" + text + ", M_FLAG" + text +
                ", M_DATA REAL, M_DATASOLL REAL, M_DATARES REAL, M_DATACON REAL, M_SOLLE" + text +
                ", M_BIB" + text + ", M_BIBCON" + text + ", M_SEGNAT" + text + ", M_AUT" + text +
                ", M_TIT" + text + ", M_ANNO" + text + ")");
        // The loan queries join this table with a bare comma and no condition. It must hold
        // exactly one row: with none they would return nothing, and with two each movement would
        // come back twice.
        db.Exec("CREATE TABLE Q_PARPRE (P_GGLEVPR INTEGER, P_FLLEVPR" + text + ", P_STPPRENOT" +
                text + ", GIOSOL INTEGER, GIOPRS INTEGER)");
        db.Exec("CREATE TABLE Q_UTENTI (UNK INTEGER PRIMARY KEY, U_CODICE" + text + ", U_NOME" +
                text + ", U_TELEFONO" + text + ")");
        db.Exec("CREATE TABLE Q_SEGNAT (UNK INTEGER PRIMARY KEY, ISBEGIN INTEGER, KEYROW" + text +
                ")");
        // VALUE is text although it holds record numbers, which is why the queries wrap it in VAL
        // before comparing it with UNK. The three rows inserted below share UNKLNK 6, so a join on
        // that column repeats movement 6 three times.
        db.Exec("CREATE TABLE K_B (UNK INTEGER PRIMARY KEY, UNKLNK INTEGER, TABLELNK" + text +
                ", VALUE" + text + ")");
        // In column order: P_GGLEVPR is 5 days, P_FLLEVPR and P_STPPRENOT are 'S', GIOSOL is 10
        // and GIOPRS is 15. The day counts in the movement rows are chosen to fall on either side
        // of these limits.
        db.Exec("INSERT INTO Q_PARPRE VALUES (5, 'S', 'S', 10, 15)");
        struct Row {
            int unk;
            const char* flag;
            const char* code;
            double data, datasoll, datares;
            const char* solle;
            const char* inv;
        };
        const double T = kToday;
        const double none = -1e9; // stands for Null below
        // Dates are offsets from T, so the age that a query computes can be read from the row: T -
        // 10 in row 3 gives DATEVALUE(NOW)-M_DATASOLL = 10, above the limit of 5, while T - 2 in
        // row 4 gives 2, below it.
        const Row rows[] = {
            {1, "1", "C1", T, none, none, nullptr, "INV1"},     // request of today
            {2, "2", "C1", T - 1, none, none, nullptr, "INV2"}, // request of yesterday
            {3, "7", "C1", T - 30, T - 10, none, "S", "INV3"},  // reservation notified 10 days ago
            {4, "8", "C1", T - 30, T - 2, none, "S", "INV4"},   // reservation notified 2 days ago
            {5, "7", "C1", T, none, none, "N", "INV5"},         // reservation not notified
            {6, "4", "C1", T - 30, none, T - 1, nullptr, "INV6"},   // overdue by one day
            {7, "4", "c2", T - 30, none, T + 5, nullptr, "INV7"},   // loan not due
            {8, "3", "C2", T - 30, none, T - 3, nullptr, "INV8"},   // reading past due
            {9, "0", "C1", T - 30, none, none, nullptr, "INV9"},    // returned
            {10, "4", "C3", T - 60, T - 20, T - 40, "1", "INV10"},  // reminded once, 20 days ago
            {11, "5", "C3", T - 30, none, T + 1, nullptr, "INV11"}, // deposit not due
            {12, "4", "C4", T - 30, none, T - 12, nullptr,
             "INV12"}, // 12 days overdue, never reminded
        };
        for (const auto& r : rows) {
            // Comparing doubles with == is exact here because a missing date is the very same
            // constant, not a computed value. Real dates go through std::to_string, which gives
            // 46000.000000.
            auto num = [&](double v) {
                return v == none ? std::string("NULL") : std::to_string(v);
            };
            auto str = [](const char* s) {
                return s ? "'" + std::string(s) + "'" : std::string("NULL");
            };
            // The remaining columns derive from unk. M_NUMRIC is 100 + unk, so request 105 is row
            // 5; M_BIBCON is 'B1' for odd rows and 'B2' for even ones; M_SEGNAT falls from 'S19'
            // to 'S8', so that sorting on it gives another order than UNK. M_DATACON and M_ANNO
            // are not listed and stay Null.
            db.Exec("INSERT INTO Q_MOVIM (UNK, M_NUMRIC, M_CODICE, M_NINVENT, M_FLAG, M_DATA, "
                    "M_DATASOLL, M_DATARES, "
                    "M_SOLLE, M_BIB, M_BIBCON, M_SEGNAT, M_AUT, M_TIT) VALUES (" +
                    std::to_string(r.unk) + ", " + std::to_string(100 + r.unk) + ", " +
                    str(r.code) + ", " + str(r.inv) + ", " + str(r.flag) + ", " + num(r.data) +
                    ", " + num(r.datasoll) + ", " + num(r.datares) + ", " + str(r.solle) +
                    ", 'B1', " + (r.unk % 2 ? "'B1'" : "'B2'") + ", 'S" +
                    std::to_string(20 - r.unk) + "', 'A', 'T')");
        }
        // Code C4 has no patron, so movement 12 is the one a left join leaves unmatched. The small
        // initial of 'bianchi' shows whether sorting folds case: a byte order would put it after
        // 'Verdi'.
        db.Exec("INSERT INTO Q_UTENTI VALUES (1, 'C1', 'Rossi', '111'), (2, 'C2', 'bianchi', "
                "'222'), (3, 'C3', 'Verdi', NULL)");
        // True is stored as -1, the value Jet gives it, so both the bare test ISBEGIN and the
        // comparison ISBEGIN = True must find rows 1 and 3. Sorted by KEYROW without regard to
        // case, 'a0' comes before 'B', hence the order 3,1 in SQLSEGNA.
        db.Exec("INSERT INTO Q_SEGNAT VALUES (1, -1, 'B'), (2, 0, 'A'), (3, -1, 'a0')");
        db.Exec("INSERT INTO K_B VALUES (1, 6, 'Q_MOVIM', '7'), (2, 6, 'Q_MOVIM', '8'), (3, 6, "
                "'ALTRA', '9')");
    }

    // Values of column UNK of the rows a Jet statement returns, in its order
    // (sorted when the statement has no ORDER BY).
    std::string Unks(const std::string& jet, const std::vector<std::string>& params = {}) {
        const auto t = dao::sql::Translate(jet, catalog);
        // The statement must yield a column called UNK. A query that has none names one itself, as
        // the GROUP BY case does with COUNT(*) AS UNK.
        auto values = db.Column(t.sql, "UNK", params);
        // SQL promises no row order without ORDER BY, so such results are sorted to make the
        // comparison stable. The test looks for the capital letters ORDER BY anywhere in the text;
        // written in small letters, the clause would be missed and its order lost.
        if (jet.find("ORDER BY") == std::string::npos)
            std::sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
                // Compared as numbers, because as text "10" would come before "4" and the expected
                // lists would not read in counting order.
                return std::stoll(a) < std::stoll(b);
            });
        return Joined(values);
    }

    // Half a day past midnight, so NOW carries a fraction that DATEVALUE has to drop. If it
    // stayed, row 1, requested today, would be 0.5 days old and fail the "older than 0 days"
    // tests.
    vb::ManualClock clock{kToday + 0.5};
    // Members are built in the order they are written and destroyed in reverse. This one is built
    // from clock, and catalog from the connection of db, so neither pair may swap places.
    vb::ScopedClock scoped{clock};
    JetDb db;
    SqliteCatalog catalog{db.db()};
};

// One statement and the UNK values it must return, joined by commas. The list is in row order when
// the text has an ORDER BY and in rising number order otherwise, as Unks prepares it.
struct QueryCase {
    const char* name;
    const char* jet;
    const char* unks;
};

// The loan engine's built-in lists, with their slots filled as the engine
// fills them (patron C1 or C2, inventory INV7, request 105, date yesterday,
// library B1, one library only) and the letters-form parts removed.
const QueryCase kLoanQueries[] = {
    {"QDFLOAN1_1",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_CODICE='C1' AND INSTR('1278',M_FLAG)>0 AND "
     "NOT ((INSTR('12',M_FLAG)>0 "
     "AND (DATEVALUE(NOW)-M_DATA)>0) OR (INSTR('78',M_FLAG)>0 AND "
     "(DATEVALUE(NOW)-M_DATASOLL)>Q_PARPRE.P_GGLEVPR AND "
     "M_SOLLE = Q_PARPRE.P_FLLEVPR)))",
     "1,4,5"},
    {"QDFLOAN1_2",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_NUMRIC=105 AND INSTR('1278',M_FLAG)>0 AND "
     "NOT ((INSTR('12',M_FLAG)>0 "
     "AND (DATEVALUE(NOW)-M_DATA)>0) OR (INSTR('78',M_FLAG)>0 AND "
     "(DATEVALUE(NOW)-M_DATASOLL)>Q_PARPRE.P_GGLEVPR AND "
     "M_SOLLE = Q_PARPRE.P_FLLEVPR)))",
     "5"},
    {"QDFLOAN3_1 (code in other case)",
     "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_CODICE='C2' AND INSTR('345',M_FLAG)>0)", "7,8"},
    {"QDFLOAN3_2",
     "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_NINVENT='INV7' AND INSTR('345',M_FLAG)>0)", "7"},
    {"QDFLOAN5_1", "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_CODICE='C1' AND M_FLAG='4')", "6"},
    {"QDFLOAN5_2", "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_NINVENT='inv7' AND M_FLAG='4')", "7"},
    {"QDFLOAN6_1", "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_CODICE='C2' AND M_FLAG='3')", "8"},
    {"QDFLOAN7_1", "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_CODICE='C3' AND M_FLAG='5')", "11"},
    {"QDFLOAN8_1",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_CODICE='C1' AND INSTR('09',M_FLAG)=0 AND NOT "
     "((INSTR('12',M_FLAG)>0 AND "
     "(DATEVALUE(NOW)-M_DATA)>0) OR (INSTR('78',M_FLAG)>0 AND "
     "(DATEVALUE(NOW)-M_DATASOLL)>Q_PARPRE.P_GGLEVPR AND M_SOLLE = "
     "Q_PARPRE.P_FLLEVPR)))",
     "1,4,5,6"},
    {"QDFLOAN9_1",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_NINVENT='INV3' AND INSTR('09',M_FLAG)=0 AND "
     "NOT ((INSTR('12',M_FLAG)>0 AND "
     "(DATEVALUE(NOW)-M_DATA)>0) OR (INSTR('78',M_FLAG)>0 AND "
     "(DATEVALUE(NOW)-M_DATASOLL)>Q_PARPRE.P_GGLEVPR AND M_SOLLE = "
     "Q_PARPRE.P_FLLEVPR)))",
     ""},
    {"QDFLOAN14_1",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE M_DATA>=45999 AND INSTR('1278',M_FLAG)>0 AND "
     "NOT ((INSTR('12',M_FLAG)>0 "
     "AND (DATEVALUE(NOW)-M_DATA)>0) OR (INSTR('78',M_FLAG)>0 AND (Q_PARPRE.P_STPPRENOT='N' OR "
     "M_SOLLE<>'N'))) AND "
     "((M_BIBCON='B1' AND 'N'='S') OR 'N'='N')",
     "1,5"},
    {"QDFLOAN16_1", "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_FLAG='4' AND M_DATARES<DATEVALUE(NOW))",
     "6,10,12"},
    {"QDFLOAN116_1 several libraries",
     "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_FLAG='4' AND ((M_BIB='B1' AND 'S'='S') OR 'S'='N') "
     "AND "
     "M_DATARES<DATEVALUE(NOW))",
     "6,10,12"},
    {"SQLPRENO",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='7' OR M_FLAG='8') AND "
     "(((DATEVALUE(NOW)-M_DATASOLL)<"
     "Q_PARPRE.P_GGLEVPR AND M_SOLLE = Q_PARPRE.P_FLLEVPR) OR M_SOLLE <> Q_PARPRE.P_FLLEVPR)",
     "4,5"},
    {"SQLSEGNA", "SELECT Q_SEGNAT.* FROM Q_SEGNAT WHERE ISBEGIN ORDER BY KEYROW", "3,1"},
    {"SQLPRENOSCA",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='7' OR M_FLAG='8') AND "
     "((DATEVALUE(NOW)-M_DATASOLL)>="
     "Q_PARPRE.P_GGLEVPR AND M_SOLLE = Q_PARPRE.P_FLLEVPR)",
     "3"},
    {"SQLPRENOEST",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='7' OR M_FLAG='8') AND ('S'='N' OR "
     "('S'='S' AND "
     "M_BIB='B1' AND M_BIB<>M_BIBCON))",
     "4"},
    {"SQLANOMALIE",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (((M_FLAG='7' OR M_FLAG='8') AND "
     "(DATEVALUE(NOW)-M_DATASOLL)>"
     "Q_PARPRE.P_GGLEVPR AND M_SOLLE = Q_PARPRE.P_FLLEVPR) OR ((M_FLAG='3' OR M_FLAG='5') AND "
     "(DATEVALUE(NOW)-M_DATARES)>0)) "
     "AND ((M_BIBCON='B1' AND 'N'='S') OR 'N'='N')",
     "3,8"},
    {"SQLSOLLECITI",
     "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='4' AND "
     "(((DATEVALUE(NOW)-M_DATARES)>=Q_PARPRE.GIOSOL AND "
     "(IIF(ISNULL(M_SOLLE),0,VAL(M_SOLLE))=0)) OR ((DATEVALUE(NOW)-M_DATASOLL)>=Q_PARPRE.GIOPRS "
     "AND "
     "(IIF(ISNULL(M_SOLLE),0,VAL(M_SOLLE))=1))))",
     "10,12"},
};

// Null logic decides several of these lists. In QDFLOAN1_1, row 2 goes because it is 1 day old,
// and row 3 because 10 > 5 with M_SOLLE 'S'. Row 5 has no M_DATASOLL, so its day test is Null, but
// 'N' = 'S' is false, Null AND false is false, and NOT keeps the row. Row 4 stays because 2 is not
// above 5.
TEST_F(JetSqlTranslate, BuiltInLoanQueriesReturnTheirRows) {
    for (const auto& c : kLoanQueries) {
        SCOPED_TRACE(c.name);
        // SQLSOLLECITI shows both reminder steps. Row 12 is 12 days late with M_SOLLE Null, read
        // as 0, and 12 >= 10. Row 10 has M_SOLLE '1' and was last reminded 20 days ago, and 20 >=
        // 15. Row 6, one day late, meets neither.
        EXPECT_EQ(Unks(c.jet), c.unks);
        // Each of them opens as an updatable dynaset on the movements table.
        const auto t = dao::sql::Translate(c.jet, catalog);
        EXPECT_EQ(t.kind, dao::sql::StatementKind::Select);
        // A name the translator cannot find becomes a parameter instead of an error, so an empty
        // list proves that the names in the query were matched to real columns.
        EXPECT_TRUE(t.parameters.empty());
        // The check is for some table, not for Q_MOVIM by name, since SQLSEGNA reads Q_SEGNAT.
        // Q_PARPRE in the FROM does not spoil it, because the selected columns come from one table
        // alone.
        EXPECT_FALSE(t.updatableTable.empty());
    }
}

// The month comes first in date literals: #12/09/2025# is 9 December, serial 46000, and gives
// 6,8,10,12. Read day first it would be 12 September, before the earliest M_DATARES of 45960, and
// no row would match. In the GROUP BY case 'c2' and 'C2' fall into one group, so the counts are 7,
// 2 and 2, with C4 dropped by HAVING.
const QueryCase kSelects[] = {
    {"date literal m/d/yyyy", "SELECT * FROM Q_MOVIM WHERE M_DATARES < #12/09/2025#", "6,8,10,12"},
    {"date literal m-d-yyyy", "SELECT * FROM Q_MOVIM WHERE M_DATARES > #12-31-2026#", ""},
    {"date literal with time", "SELECT * FROM Q_MOVIM WHERE M_DATARES >= #12-13-2025 00:00:01#",
     "7"},
    {"date arithmetic", "SELECT * FROM Q_MOVIM WHERE DATEVALUE(NOW)-M_DATA > 7 AND M_FLAG='4'",
     "6,7,10,12"},
    {"between and in", "SELECT * FROM Q_MOVIM WHERE UNK BETWEEN 3 AND 6 AND M_FLAG IN ('7','4')",
     "3,5,6"},
    {"not in, not between",
     "SELECT * FROM Q_MOVIM WHERE UNK NOT BETWEEN 2 AND 11 AND M_FLAG NOT IN ('4')", "1"},
    {"is null and not",
     "SELECT * FROM Q_MOVIM WHERE M_SOLLE IS NULL AND NOT M_FLAG = '4' AND M_DATASOLL IS NOT NULL",
     ""},
    {"like with wildcards", "SELECT * FROM Q_MOVIM WHERE M_NINVENT LIKE 'inv1?'", "10,11,12"},
    {"like with digit and class",
     "SELECT * FROM Q_MOVIM WHERE M_NINVENT LIKE 'INV[!1-5]' OR M_NINVENT LIKE 'INV#2'",
     "6,7,8,9,12"},
    {"bracketed names and alias", "SELECT [M].[UNK] FROM [Q_MOVIM] AS [M] WHERE [M].[M_FLAG] = '3'",
     "8"},
    {"bang qualifier", "SELECT Q_MOVIM!UNK FROM Q_MOVIM WHERE Q_MOVIM!M_FLAG = '3'", "8"},
    {"true and false", "SELECT * FROM Q_SEGNAT WHERE ISBEGIN = True", "1,3"},
    {"mod and integer division", "SELECT * FROM Q_MOVIM WHERE UNK MOD 5 = 0 OR UNK \\ 4 = 3",
     "5,10,12"},
    {"division is real", "SELECT * FROM Q_MOVIM WHERE UNK / 4 = 0.5", "2"},
    {"concatenation with Null", "SELECT * FROM Q_MOVIM WHERE M_SOLLE & 'x' = 'x' AND M_FLAG = '4'",
     "6,7,12"},
    {"distinctrow with inner join",
     "SELECT DISTINCTROW Q_MOVIM.* FROM Q_MOVIM INNER JOIN K_B ON Q_MOVIM.UNK=VAL(K_B.VALUE) WHERE "
     "K_B.TABLELNK='Q_MOVIM' ORDER BY Q_MOVIM.UNK DESC",
     "8,7"},
    {"distinctrow shows each record once",
     "SELECT DISTINCTROW Q_MOVIM.* FROM Q_MOVIM INNER JOIN K_B ON Q_MOVIM.UNK = K_B.UNKLNK ORDER "
     "BY K_B.VALUE",
     "6"},
    {"without distinctrow the join repeats it",
     "SELECT Q_MOVIM.* FROM Q_MOVIM INNER JOIN K_B ON Q_MOVIM.UNK = K_B.UNKLNK", "6,6,6"},
    {"distinctrow over all tables changes nothing",
     "SELECT DISTINCTROW Q_MOVIM.UNK, K_B.VALUE FROM Q_MOVIM INNER JOIN K_B ON Q_MOVIM.UNK = "
     "K_B.UNKLNK",
     "6,6,6"},
    {"nested parenthesised joins",
     "SELECT Q_MOVIM.UNK FROM K_B INNER JOIN (Q_MOVIM INNER JOIN Q_UTENTI ON Q_MOVIM.M_CODICE = "
     "Q_UTENTI.U_CODICE) ON "
     "(K_B.UNKLNK = Q_MOVIM.UNK) ORDER BY K_B.UNK",
     "6,6,6"},
    {"left join keeps unmatched",
     "SELECT Q_MOVIM.UNK FROM Q_MOVIM LEFT JOIN Q_UTENTI ON Q_MOVIM.M_CODICE = Q_UTENTI.U_CODICE "
     "WHERE Q_UTENTI.UNK IS NULL",
     "12"},
    {"right join",
     "SELECT Q_UTENTI.UNK FROM Q_MOVIM RIGHT JOIN Q_UTENTI ON Q_MOVIM.M_CODICE = Q_UTENTI.U_CODICE "
     "AND "
     "Q_MOVIM.M_FLAG = '3'",
     "1,2,3"},
    {"sub-query in",
     "SELECT * FROM Q_MOVIM WHERE Q_MOVIM.UNK IN (SELECT VAL(VALUE) FROM K_B WHERE "
     "K_B.TABLELNK='Q_MOVIM')",
     "7,8"},
    {"correlated exists",
     "SELECT * FROM Q_UTENTI WHERE EXISTS (SELECT * FROM Q_MOVIM WHERE M_CODICE = "
     "Q_UTENTI.U_CODICE AND M_FLAG='5')",
     "3"},
    {"top n", "SELECT TOP 2 * FROM Q_MOVIM ORDER BY M_DATARES DESC", "7,11"},
    {"order by text ignores case", "SELECT * FROM Q_UTENTI ORDER BY U_NOME", "2,1,3"},
    {"group by having",
     "SELECT M_CODICE, COUNT(*) AS UNK FROM Q_MOVIM GROUP BY M_CODICE HAVING COUNT(*) > 1 ORDER BY "
     "M_CODICE",
     "7,2,2"},
    {"statement end and owner access",
     "SELECT * FROM Q_SEGNAT WHERE UNK = 2 WITH OWNERACCESS OPTION;", "2"},
};

TEST_F(JetSqlTranslate, SelectsReturnTheRowsJetReturns) {
    for (const auto& c : kSelects) {
        SCOPED_TRACE(c.name);
        // Caught inside the loop so that one statement that fails to translate or run is reported
        // under its trace name and the remaining cases still run. Left uncaught, the exception
        // would end the test at the first bad case.
        try {
            EXPECT_EQ(Unks(c.jet), c.unks);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(JetSqlTranslate, StoredQueriesAreInlinedAndChained) {
    // The query is picked by position, so a row inserted earlier in kLoanQueries silently changes
    // what is stored here and with it the expected numbers below.
    catalog.SetQuery("MYQUERYDEF_1", kLoanQueries[8].jet); // QDFLOAN8_1: 1,4,5,6
    // Drops row 6, the one loan with flag '4', from 1,4,5,6. It reads from another stored query,
    // so translating it means expanding two levels of text before the real table is reached.
    catalog.SetQuery("MYQUERYDEF_2", "SELECT MYQUERYDEF_1.* FROM MYQUERYDEF_1 WHERE M_FLAG <> '4'");
    const std::string outer =
        "SELECT "
        "MYQUERYDEF_2.*,Q_UTENTI.U_NOME,Q_UTENTI.U_TELEFONO,IIF(M_DATACON=DATEVALUE(NOW),'*',' ') "
        "AS DIOGGI FROM "
        "MYQUERYDEF_2 LEFT JOIN Q_UTENTI ON MYQUERYDEF_2.M_CODICE=Q_UTENTI.U_CODICE ORDER BY "
        "M_SEGNAT,M_FLAG,M_AUT,M_TIT,M_ANNO";
    // The order comes from M_SEGNAT, where rows 5, 4 and 1 hold 'S15', 'S16' and 'S19'. M_DATACON
    // is Null in these rows, and the IIF in the column list must cope with that without losing
    // them.
    EXPECT_EQ(Unks(outer), "5,4,1");
    const auto t = dao::sql::Translate(outer, catalog);
    EXPECT_TRUE(t.updatableTable.empty()) << "columns of two tables and an expression";
    EXPECT_EQ(t.columns.back(), "DIOGGI");
    EXPECT_EQ(db.Column(t.sql, "U_NOME"), (std::vector<std::string>{"Rossi", "Rossi", "Rossi"}));

    // A query over a query over the table still updates the table.
    const auto chained = dao::sql::Translate("SELECT * FROM MYQUERYDEF_2", catalog);
    EXPECT_EQ(chained.updatableTable, "Q_MOVIM");
    // keyedSql adds the column __jetrowid, which ties a result row to its record. UNK is an
    // INTEGER PRIMARY KEY, which SQLite uses as the row id, so the ids equal the UNK values. The
    // text must end where an ORDER BY can still be appended.
    EXPECT_EQ(Joined(db.Column(chained.keyedSql + " ORDER BY 1", "__jetrowid")), "1,4,5");

    // Changing a stored query changes what its users return.
    catalog.SetQuery("MYQUERYDEF_2", "SELECT MYQUERYDEF_1.* FROM MYQUERYDEF_1 WHERE M_FLAG = '4'");
    // The stored text is read when the outer statement is translated, so a statement translated
    // earlier keeps the old definition and has to be translated again to see the new one.
    EXPECT_EQ(Unks("SELECT * FROM MYQUERYDEF_2"), "6");

    // A stored query that names itself would expand without end. The translator has to notice it
    // and raise 3075, the same number as for a syntax error.
    catalog.SetQuery("LOOP", "SELECT * FROM LOOP");
    EXPECT_EQ(ErrorOf([&] { dao::sql::Translate("SELECT * FROM LOOP", catalog); }), 3075);
}

TEST_F(JetSqlTranslate, ParametersComeFromTheClauseAndFromUnknownNames) {
    const auto t = dao::sql::Translate("PARAMETERS [Codice utente] Text(10), Giorni Long; SELECT * "
                                       "FROM Q_MOVIM WHERE M_CODICE = [Codice utente] AND "
                                       "DATEVALUE(NOW) - M_DATA > [Giorni] AND M_FLAG <> [Stato "
                                       "escluso] AND M_CODICE = [codice UTENTE]",
                                       catalog);
    // Three and not four: [codice UTENTE] is the declared [Codice utente] in other letters.
    // Declared parameters come first in the order of the clause, then the undeclared names, and
    // the values are bound in that same order.
    ASSERT_EQ(t.parameters.size(), 3u);
    EXPECT_EQ(t.parameters[0].name, "Codice utente");
    // The types are DAO's field type numbers, 10 for Text and 4 for Long. An undeclared name such
    // as [Stato escluso] has none and reports 0.
    EXPECT_EQ(t.parameters[0].type, 10);
    EXPECT_EQ(t.parameters[1].type, 4);
    EXPECT_EQ(t.parameters[2].name, "Stato escluso");
    EXPECT_EQ(t.parameters[2].type, 0);
    // The values are given as text, yet the 7 must count as a number. SQLite ranks a number below
    // text, so an age of 30 would not be greater than the text '7' and no row would come back. Row
    // 9 is old enough but has flag '0', which the third value excludes.
    EXPECT_EQ(Joined(db.Column(t.sql, "UNK", {"c1", "7", "0"})), "3,4,6");

    // A value never becomes SQL text: a quote inside a parameter is data.
    EXPECT_EQ(Joined(db.Column(t.sql, "UNK", {"C1' OR 'a'='a", "0", "0"})), "");
}

// A result can be edited when its columns are plain columns of one table. A second table is
// allowed in the join as long as it shows no column. DISTINCT, GROUP BY, a total or a computed
// column leave no single record behind a row, so there is no table to write to. An alias does not
// hide the table: X reports Q_MOVIM.
TEST_F(JetSqlTranslate, UpdatableOnlyFromOneTable) {
    struct Case {
        const char* jet;
        const char* table;
    } cases[] = {
        {"SELECT * FROM Q_MOVIM", "Q_MOVIM"},
        {"SELECT M_CODICE, M_FLAG FROM Q_MOVIM AS X", "Q_MOVIM"},
        {"SELECT Q_UTENTI.* FROM Q_MOVIM INNER JOIN Q_UTENTI ON Q_MOVIM.M_CODICE = "
         "Q_UTENTI.U_CODICE",
         "Q_UTENTI"},
        {"SELECT DISTINCTROW Q_MOVIM.* FROM Q_MOVIM INNER JOIN K_B ON Q_MOVIM.UNK = K_B.UNKLNK",
         "Q_MOVIM"},
        {"SELECT DISTINCT M_CODICE FROM Q_MOVIM", ""},
        {"SELECT * FROM Q_MOVIM, Q_PARPRE", ""},
        {"SELECT M_CODICE, U_NOME FROM Q_MOVIM, Q_UTENTI", ""},
        {"SELECT COUNT(*) FROM Q_MOVIM", ""},
        {"SELECT M_CODICE & 'x' FROM Q_MOVIM", ""},
        {"SELECT M_FLAG FROM Q_MOVIM GROUP BY M_FLAG", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jet);
        const auto t = dao::sql::Translate(c.jet, catalog);
        EXPECT_EQ(t.updatableTable, c.table);
        // updatableTable and keyedSql go together, both filled or both empty, so a caller may test
        // either one. Where there is keyed SQL it is also run, to prove that SQLite accepts it.
        EXPECT_EQ(t.keyedSql.empty(), std::string(c.table).empty());
        if (!t.keyedSql.empty()) {
            EXPECT_NO_THROW(db.Rows(t.keyedSql));
        }
    }
}

TEST_F(JetSqlTranslate, JoinColumnsSharingANameAreQualified) {
    const auto t = dao::sql::Translate("SELECT * FROM Q_MOVIM INNER JOIN Q_UTENTI ON "
                                       "Q_MOVIM.M_CODICE = Q_UTENTI.U_CODICE WHERE Q_MOVIM.UNK = 4",
                                       catalog);
    ASSERT_FALSE(t.columns.empty());
    // Q_MOVIM and Q_UTENTI both have UNK, so each is named with its table, dot included, as one
    // column name. U_NOME occurs in one table and keeps its short name.
    EXPECT_EQ(t.columns.front(), "Q_MOVIM.UNK");
    EXPECT_NE(std::find(t.columns.begin(), t.columns.end(), "Q_UTENTI.UNK"), t.columns.end());
    EXPECT_NE(std::find(t.columns.begin(), t.columns.end(), "U_NOME"), t.columns.end());
    EXPECT_EQ(Joined(db.Column(t.sql, "Q_UTENTI.UNK")), "1");
    const auto count =
        dao::sql::Translate("SELECT COUNT(*), SUM(UNK) AS [^TOTAL] FROM Q_MOVIM", catalog);
    // An unnamed expression gets a made-up name starting at Expr1000, while the brackets around
    // [^TOTAL] are quoting and not part of the name. The sum 78 is 1 + 2 + ... + 12.
    EXPECT_EQ(count.columns, (std::vector<std::string>{"Expr1000", "^TOTAL"}));
    EXPECT_EQ(db.Rows(count.sql).front(), "12|78");
}

// The check statements go straight to SQLite, so they do not depend on the translator under test.
// In the last case the SELECT lists KEYROW, UNK and ISBEGIN in another order than the table, and
// the rows 21B and 22A come out right only if columns are matched by name and not by place.
TEST_F(JetSqlTranslate, ActionQueriesChangeTheRightRows) {
    struct Case {
        const char* jet;
        dao::sql::StatementKind kind;
        const char* check; // plain SQLite, after the statement
        const char* expected;
    } cases[] = {
        {"DELETE * FROM K_B WHERE (UNKLNK=6 OR UNKLNK=7) AND TABLELNK='altra'",
         dao::sql::StatementKind::Delete, "SELECT group_concat(UNK) FROM K_B", "1,2"},
        {"DELETE K_B.* FROM K_B INNER JOIN Q_MOVIM ON K_B.UNKLNK = Q_MOVIM.UNK WHERE "
         "Q_MOVIM.M_FLAG = '4'",
         dao::sql::StatementKind::Delete, "SELECT count(*) FROM K_B", "0"},
        {"UPDATE Q_PARPRE SET GIOSOL=GIOPRS, P_FLLEVPR = 'X' & P_FLLEVPR",
         dao::sql::StatementKind::Update, "SELECT GIOSOL || P_FLLEVPR FROM Q_PARPRE", "15XS"},
        {"UPDATE Q_MOVIM INNER JOIN K_B ON Q_MOVIM.UNK = VAL(K_B.VALUE) SET Q_MOVIM.M_SOLLE = 'J'",
         dao::sql::StatementKind::Update,
         "SELECT group_concat(UNK) FROM Q_MOVIM WHERE M_SOLLE = 'J'", "7,8,9"},
        {"INSERT INTO Q_SEGNAT (UNK, ISBEGIN, KEYROW) VALUES (9, True, 'Z' & 'Z')",
         dao::sql::StatementKind::Insert, "SELECT ISBEGIN || KEYROW FROM Q_SEGNAT WHERE UNK = 9",
         "-1ZZ"},
        {"INSERT INTO Q_SEGNAT SELECT KEYROW, UNK + 20 AS UNK, ISBEGIN FROM Q_SEGNAT WHERE UNK < 3",
         dao::sql::StatementKind::Insert,
         "SELECT group_concat(UNK || KEYROW) FROM Q_SEGNAT WHERE UNK > 20", "21B,22A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jet);
        // Each case on the fixture's data, rolled back after it.
        const auto t = dao::sql::Translate(c.jet, catalog);
        EXPECT_EQ(t.kind, c.kind);
        db.Exec("SAVEPOINT s");
        try {
            db.Exec(t.sql);
            EXPECT_EQ(db.Rows(c.check).front(), c.expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        // In SQLite, ROLLBACK TO undoes the changes but leaves the savepoint open. The RELEASE
        // after it closes it, so that savepoints do not pile up from case to case. Both stand
        // after the catch, so a failed statement is undone too.
        db.Exec("ROLLBACK TO s");
        db.Exec("RELEASE s");
    }
    // Translated but not run: the file named after IN comes back as an attachment with its path as
    // written, and targetTable holds the bare table name. Opening the file is left to the caller.
    const auto into =
        dao::sql::Translate("SELECT M_CODICE INTO NUOVA IN 'altro.mdb' FROM Q_MOVIM", catalog);
    EXPECT_EQ(into.kind, dao::sql::StatementKind::SelectInto);
    EXPECT_EQ(into.targetTable, "NUOVA");
    ASSERT_EQ(into.attachments.size(), 1u);
    EXPECT_EQ(into.attachments[0].path, "altro.mdb");
}

TEST_F(JetSqlTranslate, InFileSourcesAreAttached) {
    kora::test::ScratchDir dir;
    const std::string other = dir.file("altro.mdb");
    {
        // The braces close this second database before db attaches the same file below. The table
        // gets the text collation as well, without which 'DUE' would not find 'due'.
        JetDb scratch;
        scratch.Exec("ATTACH DATABASE '" + other + "' AS x");
        scratch.Exec(
            std::string("CREATE TABLE x.ESTERNA (UNK INTEGER PRIMARY KEY, NOME TEXT COLLATE ") +
            dao::sql::kTextCollation + ")");
        scratch.Exec("INSERT INTO x.ESTERNA VALUES (1, 'uno'), (2, 'due')");
    }
    const auto t =
        dao::sql::Translate("SELECT * FROM ESTERNA IN '" + other + "' WHERE NOME = 'DUE'", catalog);
    ASSERT_EQ(t.attachments.size(), 1u);
    EXPECT_EQ(t.attachments[0].path, other);
    // The translated text refers to the outside file by a schema name that Translate picks. The
    // caller has to attach the file under exactly that name before running the statement, or
    // SQLite will not find the table.
    db.Exec("ATTACH DATABASE '" + other + "' AS " + t.attachments[0].schema);
    EXPECT_EQ(Joined(db.Column(t.sql, "UNK")), "2");
    // The IN clause may stand before or after the column list of an INSERT; both spellings must
    // give the same single attachment.
    for (const char* jet : {"INSERT INTO ESTERNA IN 'altro.mdb' (NOME) VALUES ('tre')",
                            "INSERT INTO ESTERNA (NOME) IN 'altro.mdb' VALUES ('tre')"}) {
        const auto insert = dao::sql::Translate(jet, catalog);
        ASSERT_EQ(insert.attachments.size(), 1u) << jet;
        EXPECT_EQ(insert.attachments[0].path, "altro.mdb") << jet;
        EXPECT_NE(insert.sql.find(insert.attachments[0].schema), std::string::npos) << insert.sql;
    }
    // The bracketed text is split in two: what follows DATABASE= becomes the path, and the rest,
    // "dBASE III;", stays as the connect text that says how to read the folder.
    const auto dbf =
        dao::sql::Translate("SELECT * FROM CLIENTI IN '' [dBASE III;DATABASE=/dati/dbf]", catalog);
    ASSERT_EQ(dbf.attachments.size(), 1u);
    EXPECT_EQ(dbf.attachments[0].path, "/dati/dbf");
    EXPECT_EQ(dbf.attachments[0].connect, "dBASE III;");
}

// An unknown table is 3078, text left over after a complete statement 3142, a faulty join 3131,
// and the other failures 3075. A name found in two tables, such as UNK over Q_MOVIM and Q_UTENTI,
// is an error too and not a parameter.
TEST_F(JetSqlTranslate, BadSqlRaisesItsNumberNamingTheConstruct) {
    struct Case {
        const char* jet;
        int number;
        const char* named; // part of the error text
    } cases[] = {
        {"SELECT * FROM NESSUNA", 3078, "NESSUNA"},
        {"SELECT * FROM Q_MOVIM WHERE", 3075, ""},
        {"SELECT * FROM Q_MOVIM WHERE M_FLAG = '4", 3075, ""},
        {"SELECT * FROM Q_MOVIM WHERE M_DATA > #31/31/2020#", 3075, "#31/31/2020#"},
        {"SELECT * FROM Q_MOVIM WHERE NONESISTE(M_FLAG) = 1", 3075, "NONESISTE"},
        {"SELECT * FROM Q_MOVIM WHERE LEFT(M_FLAG) = 1", 3075, "LEFT"},
        {"SELECT * FROM Q_MOVIM ORDER BY UNK extra", 3142, "extra"},
        {"SELECT * FROM Q_MOVIM UNION SELECT * FROM Q_MOVIM", 3075, "UNION"},
        {"TRANSFORM COUNT(*) SELECT M_FLAG FROM Q_MOVIM GROUP BY M_FLAG PIVOT M_CODICE", 3075,
         "TRANSFORM"},
        {"SELECT TOP 10 PERCENT * FROM Q_MOVIM", 3075, "PERCENT"},
        {"SELECT * FROM Q_MOVIM FULL JOIN Q_UTENTI ON 1=1", 3131, "FULL"},
        {"SELECT * FROM Q_MOVIM INNER JOIN Q_UTENTI", 3131, ""},
        {"SELECT * FROM Q_MOVIM WHERE M_FLAG = ANY (SELECT M_FLAG FROM Q_MOVIM)", 3075, "ANY"},
        {"CREATE TABLE X (A TEXT)", 3075, "CREATE"},
        {"", 3075, ""},
        {"SELECT * FROM Q_MOVIM, Q_UTENTI WHERE UNK = 1", 3075, "UNK"},
        {"SELECT * FROM Q_MOVIM WHERE M_FLAG = '1'; DROP TABLE Q_MOVIM", 3142, "DROP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jet);
        try {
            dao::sql::Translate(c.jet, catalog);
            // Reached when Translate accepts a text it should refuse. The failure it records is
            // not an exception, so the loop goes on to the next case.
            ADD_FAILURE() << "no error";
        } catch (const dao::Error& e) {
            EXPECT_EQ(e.Number(), c.number);
            EXPECT_EQ(e.Source(), "DAO.Database");
            EXPECT_NE(e.Description().find(c.named), std::string::npos) << e.Description();
        }
    }
    EXPECT_EQ(db.Rows("SELECT count(*) FROM Q_MOVIM").front(), "12");

    // Texts nested or chained beyond reason are refused, not a crash.
    const std::string deep =
        "SELECT * FROM Q_MOVIM WHERE " + std::string(100000, '(') + "1" + std::string(100000, ')');
    // A parser that calls itself for each parenthesis would use up the stack at 100000 levels, so
    // nesting has to be counted and stopped with an ordinary error. The sum below tests the same
    // limit without parentheses, since each + makes the expression tree one level deeper.
    EXPECT_EQ(ErrorOf([&] { dao::sql::Translate(deep, catalog); }), 3075);
    std::string sum = "SELECT * FROM Q_MOVIM WHERE UNK = 1";
    for (int i = 0; i < 20000; ++i)
        sum += " + 1";
    EXPECT_EQ(ErrorOf([&] { dao::sql::Translate(sum, catalog); }), 3075);
}

TEST_F(JetSqlTranslate, LongCriteriaChainsRun) {
    // One condition per selected record, as the merge deletes candidates.
    std::string chain = "DELETE * FROM K_B WHERE (UNKLNK=1";
    // The loop brings the chain to 4999 conditions. SQLite limits the depth of an expression to
    // 1000 by default, and ORs nested one inside the other would go far past that, so a long flat
    // chain needs other treatment than the sum that is refused above.
    for (int i = 2; i < 5000; ++i)
        chain += " OR UNKLNK=" + std::to_string(i);
    chain += ") AND TABLELNK='Q_MOVIM'";
    const auto t = dao::sql::Translate(chain, catalog);
    db.Exec(t.sql);
    // The three rows have UNKLNK 6 and so meet the OR chain. Row 3 survives because its TABLELNK
    // is 'ALTRA', which also shows that the AND applies to the whole parenthesis.
    EXPECT_EQ(db.Rows("SELECT group_concat(UNK) FROM K_B").front(), "3");
}

TEST_F(JetSqlTranslate, CriteriaAndSortForFindAndFilter) {
    const std::vector<std::string> columns{"UNK", "M_CODICE", "Q_UTENTI.UNK"};
    // The column list names the columns of a finished result, so Q_UTENTI.UNK is one quoted name
    // with a dot in it and not a table with a column. [Minimo] is not in the list and becomes the
    // single parameter.
    const auto e = dao::sql::TranslateExpression(
        "M_CODICE = 'c1' AND Q_UTENTI.UNK > [Minimo] AND UNK < 5", catalog, columns);
    EXPECT_EQ(e.parameters.size(), 1u);
    EXPECT_EQ(Joined(db.Column(
                  "SELECT * FROM Q_MOVIM AS X WHERE " +
                      std::string(dao::sql::TranslateExpression("M_CODICE = 'c1' AND UNK < 5",
                                                                catalog, {"UNK", "M_CODICE"})
                                      .sql),
                  "UNK")),
              "1,2,3,4");
    EXPECT_NE(e.sql.find("\"Q_UTENTI.UNK\""), std::string::npos);
    const std::string order = dao::sql::TranslateOrderBy("U_NOME DESC, UNK", catalog);
    EXPECT_EQ(Joined(db.Column("SELECT * FROM Q_UTENTI ORDER BY " + order, "UNK")), "3,1,2");
    EXPECT_EQ(ErrorOf([&] { dao::sql::TranslateExpression("M_CODICE = ", catalog); }), 3075);
    // A qualified name is first looked up whole. Q_UTENTI.UNK is in the list and keeps its table,
    // while Q_MOVIM.M_CODICE is not, so it falls back to the plain M_CODICE that is.
    EXPECT_EQ(dao::sql::TranslateOrderBy("Q_UTENTI.UNK DESC, Q_MOVIM.M_CODICE", catalog, columns),
              "\"Q_UTENTI.UNK\" DESC, \"M_CODICE\"");
    // When sorting over a given column list an unknown name is an error, unlike in criteria, where
    // it would turn into a parameter.
    EXPECT_EQ(ErrorOf([&] { dao::sql::TranslateOrderBy("NESSUNO", catalog, columns); }), 3075);
}

} // namespace
