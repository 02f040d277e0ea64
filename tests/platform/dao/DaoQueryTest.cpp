// Jet SQL through the object model: dates stored as numbers, Jet's LIKE and
// text order, and the built-in loan queries on tables shaped like the
// circulation tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <set>

#include "DaoTestSupport.h"
#include "platform/vb/Clock.h"
#include "platform/vb/DateTime.h"

using kora::test::ErrorOf;

namespace {

// Ten movements placed around a fixed day, plus one row of loan parameters, form the data of every
// test here. Expand turns a query template into SQL and Unks runs it and returns the counters of
// the rows chosen, so a test can state its result as a set of row numbers. The clock is replaced
// for the life of the fixture, which keeps NOW, and with it the expected sets, the same on any
// day.
class Circulation : public ::testing::Test {
protected:
    void SetUp() override {
        today = vb::DateSerial(2026, 12, 21);
        // Noon, not midnight: NOW then carries a fraction of a day, which DATEVALUE has to drop
        // for the day differences to come out whole.
        clock.SetNow(today + 0.5);
        ws = dao::engine().CreateWorkspace(
            "circ" + std::to_string(reinterpret_cast<std::uintptr_t>(this)), "admin", "");
        db = ws->CreateDatabase(dir.file("loans.mdb"));
        // The tests also read a counter column, UNK, which is not in this list. The rows are added
        // in the order of the array below, so UNK, M_NUMRIC and the numbers in the row comments
        // agree.
        kora::test::MakeTable(db, "Q_MOVIM",
                              {{"M_CODICE", dao::dbText, 8},
                               {"M_NINVENT", dao::dbText, 15},
                               {"M_FLAG", dao::dbText, 1},
                               {"M_DATA", dao::dbDate, 0},
                               {"M_DATASOLL", dao::dbDate, 0},
                               {"M_DATARES", dao::dbDate, 0},
                               {"M_SOLLE", dao::dbText, 1},
                               {"M_BIB", dao::dbText, 5},
                               {"M_BIBCON", dao::dbText, 5},
                               {"M_NUMRIC", dao::dbLong, 0}});
        // The index covers three columns; the Seek calls on it give either the first two or all
        // three.
        kora::test::AddIndex(db, "Q_MOVIM", "INVENTARIO", "M_NINVENT;M_FLAG;M_DATA");
        kora::test::MakeTable(db, "Q_PARPRE",
                              {{"P_GGLEVPR", dao::dbInteger, 0},
                               {"P_FLLEVPR", dao::dbText, 1},
                               {"P_STPPRENOT", dao::dbText, 1},
                               {"GIOSOL", dao::dbInteger, 0},
                               {"GIOPRS", dao::dbInteger, 0}});
        kora::test::MakeTable(db, "Q_SEGNAT",
                              {{"KEYROW", dao::dbText, 20}, {"ISBEGIN", dao::dbBoolean, 0}});
        // There must be exactly one parameter row. The loan queries name this table without a join
        // condition, so a second row would pair with each movement again.
        auto par = db->OpenRecordset("Q_PARPRE");
        par->AddNew();
        par->SetValue("P_GGLEVPR", 3);
        par->SetValue("P_FLLEVPR", "A");
        par->SetValue("P_STPPRENOT", "S");
        par->SetValue("GIOSOL", 10);
        par->SetValue("GIOPRS", 7);
        par->Update();
        // Dates are written as offsets, so a row reads as its distance from the fixed day: -20 in
        // datares is 1 December 2026 and 10 is 31 December.
        struct Movement {
            const char* code;
            const char* inventory;
            const char* flag;
            double data, datasoll, datares; // days from today; NAN for Null
            const char* solle;
        } rows[] = {
            {"A1", "INV1", "1", 0, NAN, NAN, nullptr},   // 1 request of today
            {"A1", "INV2", "2", -1, NAN, NAN, nullptr},  // 2 request of yesterday
            {"A1", "INV3", "7", NAN, -5, NAN, "A"},      // 3 reservation notified 5 days ago
            {"A1", "INV4", "8", NAN, -1, NAN, "A"},      // 4 reservation notified yesterday
            {"B2", "INV5", "4", NAN, NAN, -20, nullptr}, // 5 loan 20 days overdue
            {"B2", "INV6", "4", NAN, NAN, 10, nullptr},  // 6 loan due on 31/12/2026
            {"B2", "INV7", "4", NAN, -8, -30, "1"},      // 7 loan reminded 8 days ago
            {"C3", "INV8", "3", NAN, NAN, -2, nullptr},  // 8 reading past due
            {"C3", "INV9", "0", NAN, NAN, NAN, nullptr}, // 9 returned
            {"C3", "INV10", "8", NAN, NAN, NAN, "N"},    // 10 reservation not notified
        };
        auto rs = db->OpenRecordset("Q_MOVIM", dao::dbOpenDynaset);
        // NAN marks an absent date and becomes Null. It is tested with isnan because NAN compares
        // unequal to everything, itself included.
        auto Day = [&](double offset) {
            return std::isnan(offset) ? vb::Variant::Null() : vb::Variant(vb::Date{today + offset});
        };
        int number = 0;
        for (const auto& row : rows) {
            rs->AddNew();
            rs->SetValue("M_CODICE", row.code);
            rs->SetValue("M_NINVENT", row.inventory);
            rs->SetValue("M_FLAG", row.flag);
            rs->SetValue("M_DATA", Day(row.data));
            rs->SetValue("M_DATASOLL", Day(row.datasoll));
            rs->SetValue("M_DATARES", Day(row.datares));
            rs->SetValue("M_SOLLE", row.solle ? vb::Variant(row.solle) : vb::Variant::Null());
            rs->SetValue("M_BIB", "BIB1");
            rs->SetValue("M_BIBCON", "BIB1");
            rs->SetValue("M_NUMRIC", ++number);
            rs->Update();
        }
        auto seg = db->OpenRecordset("Q_SEGNAT");
        // Added out of order and with one false flag, so a query that sorts and filters must do
        // both to return A and then B.
        for (auto [key, begin] :
             {std::pair{"B", true}, std::pair{"A", true}, std::pair{"C", false}}) {
            seg->AddNew();
            seg->SetValue("KEYROW", key);
            seg->SetValue("ISBEGIN", begin);
            seg->Update();
        }
    }
    void TearDown() override { ws->Close(); }

    // Fills the slots the way the loan engine does; the letters form of
    // the movement flags is absent here, so the marked parts go.
    std::string Expand(std::string text) {
        // Drops each marked part together with its markers, because M_FLAGS is not a column of
        // this table at first. The pattern pairs the markers from left to right and relies on the
        // marked text holding no @ of its own.
        text = std::regex_replace(text, std::regex("@@@[^@]*@@@"), "");
        // Replaces a slot until no occurrence is left. A value must not contain its own slot, or
        // the loop would never end.
        auto Put = [&](const std::string& slot, const std::string& value) {
            for (std::size_t at; (at = text.find(slot)) != std::string::npos;)
                text.replace(at, slot.size(), value);
        };
        Put("$COD$", "A1");
        Put("$INV$", "INV5");
        Put("$NUM$", "4");
        // Yesterday as a whole day number, put into the SQL without quotes or # signs. The
        // comparison with M_DATA works because dates are stored as numbers.
        Put("$DATE$", std::to_string(static_cast<long>(today - 1)));
        Put("$IDBIB$", "BIB1");
        Put("$TIPO_MULT$", "N");
        // Returns what follows the #SQL# marker, whose length is 5. The template must contain the
        // marker.
        return text.substr(text.find("#SQL#") + 5);
    }

    // The query must yield one column named UNK, so a join has to select the columns of one table.
    // The set ignores row order and would also hide a row returned twice.
    std::set<long> Unks(const std::string& sql) {
        std::set<long> unks;
        auto rs = db->OpenRecordset(sql, dao::dbOpenDynaset);
        while (!rs->Eof()) {
            unks.insert(rs->Value("UNK").ToLong());
            rs->MoveNext();
        }
        return unks;
    }

    // Declared first and so destroyed last, after the database and workspace pointers.
    kora::test::ScratchDir dir;
    vb::ManualClock clock;
    // Must follow clock: it refers to that object, so it has to be built after it and destroyed
    // before it.
    vb::ScopedClock useClock{clock};
    double today = 0;
    dao::WorkspacePtr ws;
    dao::DatabasePtr db;
};

TEST_F(Circulation, BuiltInLoanQueriesTranslateAndRun) {
    // Leaves out requests older than today and reservations notified more than P_GGLEVPR days ago.
    // For reader A1, row 2 is 1 day old and goes, row 3 was notified 5 days ago, which is over 3,
    // and goes; row 1 at 0 days and row 4 at 1 day stay.
    const std::string open1278 =
        "NOT ((INSTR('12',M_FLAG)>0 AND (DATEVALUE(NOW)-M_DATA)>0) OR (INSTR('78',M_FLAG)>0 AND "
        "(DATEVALUE(NOW)-M_DATASOLL)>Q_PARPRE.P_GGLEVPR AND M_SOLLE = Q_PARPRE.P_FLLEVPR))";
    // The expected sets also pin the handling of Null. In QDFLOAN8_1, row 10 has no M_DATASOLL, so
    // its day difference is Null, but its M_SOLLE of N differs from A; Null AND false is false,
    // NOT makes it true, and the row is kept.
    struct Case {
        const char* name;
        std::string text;
        // For SQLSOLLECITI, row 5 is 20 days late against a limit of 10 and has no reminder yet.
        // Row 7 already has reminder 1, sent 8 days ago against a limit of 7. Row 6 is not yet
        // due, so the set is 5 and 7.
        std::set<long> unks;
    } cases[] = {
        {"QDFLOAN1_1",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_CODICE='$COD$' AND "
         "INSTR('1278',M_FLAG)>0 AND " +
             open1278 + ")",
         {1, 4}},
        {"QDFLOAN1_2",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_NUMRIC=$NUM$ AND "
         "INSTR('1278',M_FLAG)>0 AND " +
             open1278 + ")",
         {4}},
        {"QDFLOAN3_1",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_CODICE='C3' AND INSTR('345',M_FLAG)>0)",
         {8}},
        {"QDFLOAN5_2",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_NINVENT='$INV$' AND M_FLAG='4')",
         {5}},
        {"QDFLOAN8_1",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_CODICE='C3' AND "
         "INSTR('09',M_FLAG)=0 AND " +
             open1278 + ")",
         {8, 10}},
        {"QDFLOAN14_1",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE M_DATA>=$DATE$ AND "
         "INSTR('1278',M_FLAG)>0 AND NOT "
         "((INSTR('12',M_FLAG)>0 AND (DATEVALUE(NOW)-M_DATA)>0) OR (INSTR('78',M_FLAG)>0 AND "
         "(Q_PARPRE.P_STPPRENOT='N' OR M_SOLLE<>'N'))) AND ((M_BIBCON='$IDBIB$' AND "
         "'$TIPO_MULT$'='S') OR "
         "'$TIPO_MULT$'='N')",
         {1}},
        {"QDFLOAN16_1",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_FLAG='4' AND M_DATARES<DATEVALUE(NOW))",
         {5, 7}},
        {"QDFLOAN116_1",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM WHERE (M_FLAG='4' AND ((M_BIB='$IDBIB$' AND "
         "'$TIPO_MULT$'='S') OR "
         "'$TIPO_MULT$'='N') AND M_DATARES<DATEVALUE(NOW))",
         {5, 7}},
        {"SQLPRENO",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='7' OR M_FLAG='8') AND "
         "(((DATEVALUE(NOW)-M_DATASOLL)<Q_PARPRE.P_GGLEVPR AND M_SOLLE = Q_PARPRE.P_FLLEVPR) OR "
         "M_SOLLE <> "
         "Q_PARPRE.P_FLLEVPR)",
         {4, 10}},
        {"SQLPRENOSCA",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='7' OR M_FLAG='8') AND "
         "((DATEVALUE(NOW)-M_DATASOLL)>=Q_PARPRE.P_GGLEVPR AND M_SOLLE = Q_PARPRE.P_FLLEVPR)",
         {3}},
        {"SQLANOMALIE",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (((M_FLAG='7' OR M_FLAG='8') AND "
         "(DATEVALUE(NOW)-M_DATASOLL)>Q_PARPRE.P_GGLEVPR AND M_SOLLE = Q_PARPRE.P_FLLEVPR) OR "
         "((M_FLAG='3' OR "
         "M_FLAG='5') AND (DATEVALUE(NOW)-M_DATARES)>0)) AND ((M_BIBCON='$IDBIB$' AND "
         "'$TIPO_MULT$'='S') OR "
         "'$TIPO_MULT$'='N')",
         {3, 8}},
        {"SQLSOLLECITI",
         "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='4' AND "
         "(((DATEVALUE(NOW)-M_DATARES)>=Q_PARPRE.GIOSOL AND "
         "(IIF(ISNULL(M_SOLLE),0,VAL(M_SOLLE))=0@@@ OR "
         "INSTR(M_FLAGS,'$QFLAG_SOLLE1$')>0@@@)) OR ((DATEVALUE(NOW)-M_DATASOLL)>=Q_PARPRE.GIOPRS "
         "AND "
         "(IIF(ISNULL(M_SOLLE),0,VAL(M_SOLLE))=1@@@ AND INSTR(M_FLAGS,'$QFLAG_SOLLE1$')=0 OR "
         "INSTR(M_FLAGS,'$QFLAG_SOLLE2$')>0@@@))))",
         {5, 7}},
    };
    for (const auto& c : cases) {
        std::string sql = Expand(c.text);
        std::set<long> got;
        // The error is caught and compared with 0, so a query that does not translate is reported
        // with its SQL and the loop goes on to the others.
        int error = ErrorOf([&] { got = Unks(sql); });
        EXPECT_EQ(error, 0) << c.name << ": " << sql;
        EXPECT_EQ(got, c.unks) << c.name;
    }
    // The movements chosen stay updatable through the join with the parameters.
    auto rs = db->OpenRecordset(Expand(cases[0].text), dao::dbOpenDynaset);
    EXPECT_TRUE(rs->Updatable());
    // The first template yields rows 1 and 4 and the set stands on the first. Changing its flag to
    // 3 must reach Q_MOVIM, where row 8 already has that flag, hence 1 and 8 in the check below.
    rs->Edit();
    rs->SetValue("M_FLAG", "3");
    rs->Update();
    EXPECT_EQ(Unks("SELECT * FROM Q_MOVIM WHERE M_FLAG='3'"), (std::set<long>{1, 8}));
    // A stored query under a built-in name selects from the database's own text.
    db->CreateQueryDef("QDFLOAN5_1", "SELECT Q_MOVIM.* FROM Q_MOVIM WHERE M_FLAG='4'");
    // The stored query is used like a table and filtered again by the outer statement.
    EXPECT_EQ(Unks("SELECT * FROM QDFLOAN5_1 WHERE M_CODICE='B2'"), (std::set<long>{5, 6, 7}));
    // ISBEGIN stands alone as a condition, so a Yes/No column must count as true without a
    // comparison.
    auto segna = db->OpenRecordset("SELECT Q_SEGNAT.* FROM Q_SEGNAT WHERE ISBEGIN ORDER BY KEYROW",
                                   dao::dbOpenSnapshot);
    EXPECT_EQ(segna->Value("KEYROW").ToString(), "A");
    segna->MoveNext();
    EXPECT_EQ(segna->Value("KEYROW").ToString(), "B");
    segna->MoveNext();
    EXPECT_TRUE(segna->Eof());
}

TEST_F(Circulation, LoanQueriesOfTheLettersFormRunWhenTheFlagsColumnIsThere) {
    // The column is added to a table that already has rows. Rows not touched by the updates below
    // keep Null in it, and the queries must cope with that.
    auto movements = db->TableDefs("Q_MOVIM");
    movements->Fields().Append(movements->CreateField("M_FLAGS", dao::dbText, 10));
    // Rows 3 and 10 now differ between M_BIB and M_BIBCON, which the query for several libraries
    // requires.
    db->Execute("UPDATE Q_MOVIM SET M_BIBCON='BIB2', M_FLAGS='F' WHERE M_NUMRIC IN (3, 10)");
    db->Execute("UPDATE Q_MOVIM SET M_FLAGS='H' WHERE M_NUMRIC=7");
    // The marked parts stay (markers dropped) and the flag letters fill their slots.
    auto Letters = [&](std::string text, const char* multi) {
        // The counterpart of Expand: it erases the three-character markers but keeps the text
        // between them, so the conditions on M_FLAGS take part in the query.
        for (std::size_t at; (at = text.find("@@@")) != std::string::npos;)
            text.erase(at, 3);
        for (auto [slot, value] :
             {std::pair{"$QFLAG_SPEDITO$", "F"}, std::pair{"$QFLAG_PRENO$", "C"},
              std::pair{"$QFLAG_SOLLE1$", "G"}, std::pair{"$QFLAG_SOLLE2$", "H"},
              std::pair{"$TIPO_MULT$", multi}, std::pair{"$IDBIB$", "BIB1"}})
            for (std::size_t at; (at = text.find(slot)) != std::string::npos;)
                text.replace(at, std::strlen(slot), value);
        return text;
    };
    // With N the library test is true for every reservation, giving rows 3, 4 and 10. With S, row
    // 4 drops out because its two libraries are equal, and row 3 because its M_SOLLE is A, neither
    // D nor N. Row 10 has N and its flags, F, hold no C, so it stays.
    const std::string prenoEst =
        "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='7' OR M_FLAG='8') AND "
        "('$TIPO_MULT$'='N' OR "
        "('$TIPO_MULT$'='S' AND M_BIB='$IDBIB$' AND M_BIB<>M_BIBCON@@@ AND (M_SOLLE='D' AND "
        "INSTR(M_FLAGS,'$QFLAG_SPEDITO$')=0 OR M_SOLLE = 'N' AND "
        "INSTR(M_FLAGS,'$QFLAG_PRENO$')=0)@@@))";
    // Row 5 has Null flags, but its reminder count of 0 already makes the OR true. Row 7 has H and
    // not G: the first half fails, and the second holds with 8 days against 7.
    const std::string solleciti =
        "SELECT Q_MOVIM.* FROM Q_MOVIM,Q_PARPRE WHERE (M_FLAG='4' AND "
        "(((DATEVALUE(NOW)-M_DATARES)>=Q_PARPRE.GIOSOL AND "
        "(IIF(ISNULL(M_SOLLE),0,VAL(M_SOLLE))=0@@@ OR "
        "INSTR(M_FLAGS,'$QFLAG_SOLLE1$')>0@@@)) OR ((DATEVALUE(NOW)-M_DATASOLL)>=Q_PARPRE.GIOPRS "
        "AND "
        "(IIF(ISNULL(M_SOLLE),0,VAL(M_SOLLE))=1@@@ AND INSTR(M_FLAGS,'$QFLAG_SOLLE1$')=0 OR "
        "INSTR(M_FLAGS,'$QFLAG_SOLLE2$')>0@@@))))";
    struct Case {
        const char* name;
        std::string sql;
        std::set<long> unks;
    } cases[] = {
        {"SQLPRENOEST one library", Letters(prenoEst, "N"), {3, 4, 10}},
        {"SQLPRENOEST several libraries", Letters(prenoEst, "S"), {10}},
        {"SQLSOLLECITI", Letters(solleciti, "N"), {5, 7}},
    };
    for (const auto& c : cases) {
        std::set<long> got;
        EXPECT_EQ(ErrorOf([&] { got = Unks(c.sql); }), 0) << c.name << ": " << c.sql;
        EXPECT_EQ(got, c.unks) << c.name;
    }
}

TEST_F(Circulation, JoinsNameSharedColumnsByTableAndUpdateOnlyFromOneTable) {
    auto both = db->OpenRecordset("SELECT * FROM Q_MOVIM, Q_PARPRE WHERE M_CODICE='B2'",
                                  dao::dbOpenDynaset);
    // Three movements of B2 times the single parameter row.
    EXPECT_EQ(both->RecordCount(), 3);
    // Both tables have a UNK column, so each is reachable by its TABLE.FIELD name and the bare
    // name is refused. GIOSOL exists in one table and keeps its short name.
    EXPECT_EQ(both->Fields("Q_MOVIM.UNK")->Value().ToLong(), 5);
    EXPECT_EQ(both->Fields("Q_PARPRE.UNK")->Value().ToLong(), 1);
    EXPECT_EQ(ErrorOf([&] { both->Fields("UNK"); }), 3265);
    EXPECT_EQ(both->Value("GIOSOL").ToLong(), 10);
    EXPECT_FALSE(both->Updatable()) << "columns of two tables";
    EXPECT_EQ(ErrorOf([&] { both->Edit(); }), 3027);
    // Filter and Sort leave the current set alone; they shape the set opened from it next. Of rows
    // 5, 6 and 7 the filter drops 6, and the descending sort puts 7 before 5.
    both->SetFilter("Q_MOVIM.UNK <> 6");
    both->SetSort("Q_MOVIM.UNK DESC");
    auto sorted = both->OpenRecordset();
    EXPECT_EQ(sorted->Fields("Q_MOVIM.UNK")->Value().ToLong(), 7)
        << "Sort resolves the set's TABLE.FIELD names";
    sorted->MoveNext();
    EXPECT_EQ(sorted->Fields("Q_MOVIM.UNK")->Value().ToLong(), 5);
    // The parameter row has counter 1 and every M_NUMRIC is at least 1, so the join keeps all
    // movements and the flag alone selects 5, 6 and 7.
    auto one = db->OpenRecordset("SELECT Q_MOVIM.* FROM Q_MOVIM INNER JOIN Q_PARPRE ON "
                                 "Q_MOVIM.M_NUMRIC >= Q_PARPRE.UNK WHERE M_FLAG='4'",
                                 dao::dbOpenDynaset);
    EXPECT_TRUE(one->Updatable()) << "every column from Q_MOVIM";
    EXPECT_EQ(one->Fields("M_FLAG")->SourceTable(), "Q_MOVIM");
    // Deletes the first row, 5, from the movements. A join stays writable when its columns come
    // from a single table.
    one->Delete();
    EXPECT_EQ(Unks("SELECT * FROM Q_MOVIM WHERE M_FLAG='4'"), (std::set<long>{6, 7}));
}

TEST_F(Circulation, DatesAreNumbersForArithmeticAndLiterals) {
    // The dates sit on the limits on purpose. Row 6 is due on 31 December, so it is in the <= set
    // and not in the < set. Rows 7 and 4 fall on 13 and 20 December, the two ends of BETWEEN,
    // which includes both. Row 5 falls on 1 December and just misses November.
    struct Case {
        const char* where;
        std::set<long> unks;
    } cases[] = {
        {"DATEVALUE(NOW)-M_DATARES > 7", {5, 7}},
        {"M_DATARES < #12-31-2026#", {5, 7, 8}},
        {"M_DATARES <= #12/31/2026#", {5, 6, 7, 8}},
        {"M_DATARES = DATEVALUE(NOW) + 10", {6}},
        {"M_DATASOLL BETWEEN #12/13/2026# AND #12/20/2026#", {3, 4, 7}},
        {"YEAR(M_DATARES) = 2026 AND MONTH(M_DATARES) = 11", {7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unks(std::string("SELECT * FROM Q_MOVIM WHERE ") + c.where), c.unks) << c.where;
    auto rs = db->OpenRecordset("Q_MOVIM", dao::dbOpenTable);
    // No index is set, so the rows come in insertion order: three steps back from row 10 is row 7.
    rs->MoveLast();
    rs->MovePrevious();
    rs->MovePrevious();
    rs->MovePrevious();
    // The number in storage must come back as a Date, not as a Double.
    EXPECT_EQ(rs->Value("M_DATARES").Type(), vb::VarType::Date);
    EXPECT_DOUBLE_EQ(rs->Value("M_DATARES").ToDate(), today - 30);
    rs->SetIndex("INVENTARIO");
    // Two of the three index columns are enough for an equal match, and the text is compared
    // without regard to case.
    rs->Seek("=", {"inv7", "4"});
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Value("UNK").ToLong(), 7);
    // A Null key matches the empty M_DATA of row 5; in the seek it counts as a value to find.
    rs->Seek("=", {"INV5", "4", vb::Variant::Null()});
    EXPECT_EQ(rs->Value("UNK").ToLong(), 5);
    // Null sorts before every date, so row 5 lies before this key.
    rs->Seek(">=", {"INV5", "4", vb::Variant(vb::Date{today - 100})});
    // The next entry in index order is INV6, since no other row has INV5.
    EXPECT_EQ(rs->Value("UNK").ToLong(), 6);
}

TEST_F(Circulation, ComputedColumnsKeepJetsTypes) {
    kora::test::MakeTable(db, "Q_QUOTE",
                          {{"Q_IMPORTO", dao::dbCurrency, 0}, {"Q_DATA", dao::dbDate, 0}});
    db->Execute("INSERT INTO Q_QUOTE (Q_IMPORTO, Q_DATA) VALUES (1.25, #12/01/2026#)");
    db->Execute("INSERT INTO Q_QUOTE (Q_IMPORTO, Q_DATA) VALUES (2.5, #12/15/2026#)");
    // SQLite has no date or currency type of its own, so the type of a computed column has to be
    // worked out from the expression: a function may fix it, and Max, Min and Sum take it from
    // their argument, even inside extra parentheses.
    struct Case {
        const char* expression;
        vb::VarType type;
    } cases[] = {
        {"Now()", vb::VarType::Date},
        {"Now", vb::VarType::Date},
        {"DateAdd('d', 1, Q_DATA)", vb::VarType::Date},
        {"DateSerial(2026, 12, 31)", vb::VarType::Date},
        {"Max(Q_DATA)", vb::VarType::Date},
        {"Min(M_DATARES)", vb::VarType::Date},
        {"Sum(Q_IMPORTO)", vb::VarType::Currency},
        {"Max(Q_IMPORTO)", vb::VarType::Currency},
        {"(Max(Q_DATA))", vb::VarType::Date},
        {"Count(*)", vb::VarType::Long},
    };
    for (int type : {dao::dbOpenSnapshot, dao::dbOpenDynaset}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.expression);
            // Expressions that mention a column starting with M_ run on the movements and the
            // others on the small table made above.
            const bool loans = std::strstr(c.expression, "M_") != nullptr;
            auto rs = db->OpenRecordset(std::string("SELECT ") + c.expression + " AS X FROM " +
                                            (loans ? "Q_MOVIM" : "Q_QUOTE"),
                                        type);
            ASSERT_FALSE(rs->Eof());
            EXPECT_EQ(rs->Value("X").Type(), c.type);
        }
    }
    auto rs = db->OpenRecordset(
        "SELECT Sum(Q_IMPORTO) AS TOTALE, Max(Q_DATA) AS ULTIMA FROM Q_QUOTE", dao::dbOpenSnapshot);
    EXPECT_DOUBLE_EQ(rs->Value("TOTALE").ToDouble(), 3.75);
    EXPECT_DOUBLE_EQ(rs->Value("ULTIMA").ToDate(), vb::DateSerial(2026, 12, 15));
    EXPECT_EQ(rs->Fields("ULTIMA")->Type(), dao::dbDate);
    EXPECT_EQ(rs->Fields("TOTALE")->Type(), dao::dbCurrency);
    auto query = db->CreateQueryDef(
        "Q_ULTIME", "SELECT Max(Q_DATA) AS ULTIMA, Sum(Q_IMPORTO) AS TOTALE FROM Q_QUOTE");
    // The query definition must know the types of its columns before any recordset is opened from
    // it.
    EXPECT_EQ(query->Fields("ULTIMA")->Type(), dao::dbDate);
    EXPECT_EQ(query->Fields("TOTALE")->Type(), dao::dbCurrency);
}

TEST_F(Circulation, TextComparesWithoutCaseButWithAccentsAndLikeUsesJetWildcards) {
    auto names = db->CreateTableDef("NOMI");
    names->Fields().Append(names->CreateField("NOME", dao::dbText, 20));
    db->TableDefs().Append(names);
    auto rs = db->OpenRecordset("NOMI");
    // Chosen to separate the rules: Rossi and Rossì differ by accent alone, ROSSO by case and last
    // letter, R2D2 has digits, and r*ss holds a wildcard as plain text.
    for (const char* name : {"Rossi", "ROSSO", "Russo", "Bianchi", "R2D2", "Rossì", "r*ss"}) {
        rs->AddNew();
        rs->SetValue("NOME", vb::Ansi(name));
        rs->Update();
    }
    // The condition is converted to 1252 like the stored names; otherwise the accented comparison
    // would never match.
    auto Count = [&](const std::string& where) {
        return db->OpenRecordset("SELECT * FROM NOMI WHERE " + vb::Ansi(where), dao::dbOpenSnapshot)
            ->RecordCount();
    };
    // ross* finds Rossi, ROSSO and Rossì. R?ss? also finds Russo but not r*ss, which is one
    // character short. In r[*]ss the brackets make the star a plain character. Greater than rossi
    // gives Rossì, ROSSO and Russo, so an accented letter sorts just after its plain form.
    struct Case {
        const char* where;
        long count;
    } cases[] = {
        {"NOME = 'rossi'", 1},    {"NOME = 'ROSSÌ'", 1},     {"NOME LIKE 'ross*'", 3},
        {"NOME LIKE 'R?ss?'", 4}, {"NOME LIKE 'R#D#'", 1},   {"NOME LIKE '[a-c]*'", 1},
        {"NOME LIKE '[!r]*'", 1}, {"NOME LIKE 'r[*]ss'", 1}, {"NOME < 'c'", 1},
        {"NOME > 'rossi'", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Count(c.where), c.count) << c.where;
    auto ordered = db->OpenRecordset("SELECT NOME FROM NOMI ORDER BY NOME", dao::dbOpenSnapshot);
    EXPECT_EQ(ordered->Value("NOME").ToString(), "Bianchi");
}

} // namespace
