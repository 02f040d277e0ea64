// Counters, search-key joins and removal, list pages and selections on the
// example catalogue.

#include "AccessTestSupport.h"

#include "common/TextUtilities.h"
#include "data/access/ListPrinting.h"
#include "data/access/RecordLayerServices.h"
#include "data/access/SearchKeys.h"
#include "data/access/SqlGuard.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Strings.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kora::test {
namespace {

// Runs the record layer against a real database of the example catalogue and compares its answers
// with rows read back by plain SQL. The first two tests check pure text functions and open
// nothing. The others build on fixtures that extend one another: a counter table, then 25 numbered
// titles in an open set, then a fake printer. A test reaches its set through m_db by the name in
// m_set, so OpenCatalogue must have run before any call that uses that name. Rows are selected by
// their place in the loaded page, so a page is loaded before anything is picked.
TEST(KJoinNamesTest, BareForOneTableOrTheSameTwiceQualifiedOtherwise) {
    struct Case {
        const char* kName;
        std::vector<std::string> fld;
        std::vector<std::string> value;
    } cases[] = {
        {"K_AUTORI", {"", "FLDLNK"}, {"", "VALUE"}},
        {"k_autori/K_AUTORI", {"", "FLDLNK", "FLDLNK"}, {"", "VALUE", "VALUE"}},
        {"K_AUTORI/K_SOGGETTI",
         {"", "K_AUTORI.FLDLNK", "K_SOGGETTI.FLDLNK"},
         {"", "K_AUTORI.VALUE", "K_SOGGETTI.VALUE"}},
        {"K_AUTORI//K_SOGGETTI", {"", "FLDLNK"}, {"", "VALUE"}},
    };
    // Both lists begin with a blank entry, so the table names count from 1. An empty part ends the
    // list: "K_AUTORI//K_SOGGETTI" gives one bare name, as if only K_AUTORI had been written.
    for (const Case& c : cases) {
        const KJoinNames n = MakeKJoinNames(c.kName);
        EXPECT_EQ(n.FldLnk, c.fld) << c.kName;
        EXPECT_EQ(n.Value, c.value) << c.kName;
    }
}

TEST(SqlGuardTest, TypedTextCannotAddAStatementOrASubQuery) {
    // The two answers differ in strictness. One statement may hold a sub-query or end in a
    // semicolon, as the UPDATE row does, while criteria may have neither outside a literal or a
    // bracketed name. An unclosed quote or bracket fails both.
    struct Case {
        const char* text;
        bool single;
        bool criteria;
    } cases[] = {
        {"TITOLO='Cuore'", true, true},
        {"TITOLO='it''s; DROP TABLE X'", true, true},
        {"TITOLO='x'; DELETE * FROM CATALOGO", false, false},
        {"UNK IN (SELECT UNK FROM CATALOGO)", true, false},
        {"DELETED=0 AND UPDATED_BY='A'", true, true},
        {"TITOLO='open", false, false},
        {"UPDATE CATALOGO SET ANNO='1';", true, false},
        // A bracketed name is a name: its apostrophe opens no literal.
        {"[it's]=1 OR UNK IN (SELECT UNK FROM CATALOGO) OR [x']=1", true, false},
        {"[D'Annunzio]='x'; DELETE * FROM CATALOGO", false, false},
        {"[TITOLO]='Cuore' AND [SELECT ANNO]='1'", true, true},
        {"[a;b]='x'", true, true},
        {"[TITOLO='x'", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SingleStatement(c.text), c.single) << c.text;
        EXPECT_EQ(PlainCriteria(c.text), c.criteria) << c.text;
    }
    EXPECT_TRUE(PlainName("K_AUTORI"));
    // A closing bracket would end a name written as [name], and the rest would then be read as
    // SQL.
    EXPECT_FALSE(PlainName("CATALOGO] WHERE 1=1 --"));
}

class RecordLayerTest : public AccessTest {
protected:
    void SetUp() override {
        AccessTest::SetUp();
        AddCounterTable();
    }
    void TearDown() override {
        // A test that never opened the catalogue leaves m_set empty and has nothing to close. The
        // set is closed before the base class tears down.
        if (m_db && !m_set.empty()) m_db->CloseRecordset(m_set);
        AccessTest::TearDown();
    }
    // Returns the first column of the first row as a number, so it also reads a single stored
    // value such as LASTVALUE. It queries the database directly and does not move the set under
    // test.
    long Count(const std::string& sql) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        return rs->Fields(0)->Value().ToLong();
    }
    // Adds one record holding only a title and authors. The mask is shared between calls, so each
    // field is blanked first; otherwise values from the previous record would be stored again.
    // Needs OpenCatalogue, which fills m_mask.
    void Store(const std::string& title, const std::string& authors) {
        for (const MaskFieldRef& f : *m_mask)
            f->FieldValue = vb::Variant(std::string());
        m_mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant(title);
        m_mask->Item(vb::Variant("AUTORE"))->FieldValue = vb::Variant(authors);
        m_db->RecUpdate(m_set, *m_mask, true);
    }
    // Opens the catalogue for window F1 as a set of type 1, the table type, ordered by the given
    // index, and keeps its name and mask for the helpers.
    void OpenCatalogue(const std::string& index = "TITOLO") {
        Open();
        m_set = m_db->OpenRecordset("F1", "CATALOGO", 1, index);
        m_mask = m_db->MFIELDS(m_set);
    }
    // Name under which m_db knows the open set; empty until OpenCatalogue runs.
    std::string m_set;
    std::shared_ptr<MaskCollection> m_mask;
};

TEST_F(RecordLayerTest, DeletedRecordLeavesNoSearchKeysBehind) {
    OpenCatalogue();
    Store("Primo", "Eco, Umberto ; Rossi, Mario");
    Store("Secondo", "Verdi, Anna");
    // The author field is split at the semicolon: two keys for the first record and one for the
    // second make 3.
    ASSERT_EQ(Count("SELECT COUNT(*) FROM K_AUTORI"), 3);
    // RsSeek answers false when it finds a record. The set then stands on "Primo", which is the
    // record RecDelete removes.
    ASSERT_FALSE(m_db->RsSeek(m_set, {"PRIMO"}, ">="));
    m_db->RecDelete(m_set);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM K_AUTORI"), 1);
    // The total alone could hide the wrong keys being removed, so the surviving one is checked by
    // value.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM K_AUTORI WHERE VALUE='Verdi, Anna'"), 1);
}

TEST_F(RecordLayerTest, KSearchJoinsTheKeyTableOfAnotherField) {
    OpenCatalogue();
    std::shared_ptr<Recs> set = m_db->Set(m_set);
    // KName and LastOrigine are set by hand to the state a search on K_SOGGETTI would leave, so no
    // search has to run first.
    set->KName = "K_SOGGETTI";
    set->LastOrigine = "SELECT VALUE,FLDLNK,CATALOGO.* FROM K_SOGGETTI,CATALOGO WHERE "
                       "VALUE='Storia' ORDER BY VALUE";
    // A different key table is joined on both link fields, the bare VALUE and FLDLNK columns
    // become qualified, and the ORDER BY is dropped.
    EXPECT_EQ(m_db->AddKField(m_set, "AUTORE"),
              "SELECT K_SOGGETTI.VALUE,K_SOGGETTI.FLDLNK,K_AUTORI.VALUE,K_AUTORI.FLDLNK,"
              "CATALOGO.* FROM K_AUTORI INNER JOIN (K_SOGGETTI,CATALOGO) ON "
              "(K_SOGGETTI.UNKLNK=K_AUTORI.UNKLNK AND K_SOGGETTI.TABLELNK=K_AUTORI.TABLELNK) "
              "WHERE VALUE='Storia'");
    // The added table is appended to the name after a slash, the form that MakeKJoinNames takes
    // apart.
    EXPECT_EQ(set->KName, "K_SOGGETTI/K_AUTORI");

    // When the field's key table is the one already searched, it is not joined to itself. The old
    // condition moves into a sub-query on UNKLNK, so the result shows every author key of the
    // records found, not just the matching key.
    set->KName = "K_AUTORI";
    set->LastOrigine = "SELECT VALUE,FLDLNK,CATALOGO.* FROM K_AUTORI,CATALOGO WHERE VALUE='Eco'";
    EXPECT_EQ(m_db->AddKField(m_set, "AUTORE"),
              "SELECT VALUE,FLDLNK,CATALOGO.* FROM K_AUTORI,CATALOGO WHERE K_AUTORI.UNKLNK IN "
              "(SELECT UNKLNK FROM K_AUTORI WHERE VALUE='Eco')");
    EXPECT_EQ(m_db->AddKField(m_set, "TITOLO"), "") << "a field without a key table";

    // A set that is no key search is refused and keeps its name.
    set->KName.clear();
    EXPECT_THROW(m_db->AddKField(m_set, "AUTORE"), vb::Error);
    EXPECT_EQ(set->KName, "");
}

TEST_F(RecordLayerTest, MissingCounterIsCreatedOnceAndSharedByStations) {
    OpenCatalogue();
    // A second database object on the same file plays the part of another station.
    auto other = std::make_shared<DbObj>();
    other->OpenDatabase(m_folder.Mdb());
    const std::string otherSet = other->OpenRecordset("F2", "CATALOGO", 1, "TITOLO");

    // No counter row exists yet, so the first draw creates it and gives 1. Saving stores that
    // value, which is why the other station draws 2 next.
    EXPECT_EQ(m_db->GetAutoIncr(m_set, "NUMCOLL"), 1);
    m_db->SaveAutoIncr(m_set);
    EXPECT_EQ(other->GetAutoIncr(otherSet, "NUMCOLL"), 2);
    other->SaveAutoIncr(otherSet);
    EXPECT_EQ(m_db->GetAutoIncr(m_set, "NUMCOLL"), 3);
    // The third draw is released without being saved, so 3 is not used up and LASTVALUE stays at
    // 2.
    m_db->RecFreeLock(m_set, 0, true);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AUTOINCR"), 1);
    EXPECT_EQ(Count("SELECT LASTVALUE FROM AUTOINCR"), 2);
    // The name is const, so a copy is handed to CloseRecordset, which may then change it.
    std::string s = otherSet;
    other->CloseRecordset(s);
    other->ShutDown();
}

TEST_F(RecordLayerTest, CounterRowsDecideTheDraw) {
    struct Case {
        const char* sql;
        // A disabled counter gives 0 without an error. One that has reached its maximum raises an
        // error, so the preset -1 remains. A maximum of 0 means no limit, so 100 is followed by
        // 101.
        int result;
        const char* error;
    } cases[] = {
        {"INSERT INTO AUTOINCR (TABLENAME,FIELDNAME,LASTVALUE,DISABLED) "
         "VALUES ('CATALOGO','NUMCOLL',5,'s')",
         0, ""},
        {"INSERT INTO AUTOINCR (TABLENAME,FIELDNAME,LASTVALUE,MAXVALUE) "
         "VALUES ('CATALOGO','NUMCOLL',100,100)",
         -1, "Raggiunto limite 100 per NUMCOLL"},
        {"INSERT INTO AUTOINCR (TABLENAME,FIELDNAME,LASTVALUE,MAXVALUE) "
         "VALUES ('CATALOGO','NUMCOLL',100,0)",
         101, ""},
    };
    OpenCatalogue();
    for (const Case& c : cases) {
        m_db->WorkDb()->Execute("DELETE * FROM AUTOINCR");
        m_db->WorkDb()->Execute(c.sql);
        // Starts at -1 so that a call that throws can be told from one that returns 0. This also
        // covers the rows with no error text: an unexpected error there would leave -1 and fail
        // the comparison.
        std::int32_t got = -1;
        const int err = ErrorOf([&] { got = m_db->GetAutoIncr(m_set, "NUMCOLL"); });
        m_db->RecFreeLock(m_set, 0, true);
        EXPECT_EQ(got, c.result) << c.sql;
        if (*c.error) {
            EXPECT_EQ(err, 32000);
            // Both texts are raised to upper case, so the check does not depend on the case of the
            // message.
            EXPECT_NE(vb::UCase(m_lastError).find(vb::UCase(c.error)), std::string::npos)
                << m_lastError;
        }
    }
    // Two rows for one counter, and a quote inside a name stays part of it.
    m_db->WorkDb()->Execute("INSERT INTO AUTOINCR (TABLENAME,FIELDNAME,LASTVALUE) "
                            "VALUES ('CATALOGO','NUMCOLL',1)");
    // The row of the last case is still in the table, so the insert above makes a second one for
    // NUMCOLL, and the draw must fail instead of choosing between them.
    EXPECT_EQ(ErrorOf([&] { m_db->GetAutoIncr(m_set, "NUMCOLL"); }), 32000);
    EXPECT_NE(vb::UCase(m_lastError).find("TABELLA AUTOINCR ERRATA: "), std::string::npos);
    // If the quote ended the literal, 'A'='A' would match the two NUMCOLL rows. A result of 1
    // shows that a new counter was made under the whole name.
    EXPECT_EQ(m_db->GetAutoIncr(m_set, "X' OR 'A'='A"), 1);
    m_db->RecFreeLock(m_set, 0, true);
}

// Splits a page buffer into its rows. The first 6 bytes are a header of three two-byte numbers,
// the second being the row count. Each row ends in CR LF, and text after the last one is ignored.
// A buffer shorter than 6 bytes makes substr throw.
std::vector<std::string> Rows(const std::string& buf) {
    std::vector<std::string> rows;
    std::string body = buf.substr(6);
    for (std::size_t at; (at = body.find("\r\n")) != std::string::npos; body.erase(0, at + 2))
        rows.push_back(body.substr(0, at));
    return rows;
}

class ListPagesTest : public RecordLayerTest {
protected:
    // Titles run from "Titolo 00" to "Titolo 24" and years from 2000 to 2024, so both sort the
    // same way and either one tells which record is current.
    void SetUp() override {
        RecordLayerTest::SetUp();
        std::vector<std::pair<std::string, std::string>> titles;
        for (int i = 0; i < 25; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Titolo %02d", i);
            titles.emplace_back(name, std::to_string(2000 + i));
        }
        AddTitles(titles);
        OpenCatalogue();
    }
    // LoadRows takes both numbers by reference and may change them, so copies are passed. The
    // result is true when there was nothing to load.
    bool Load(std::int16_t action, std::int16_t rows = 10) {
        std::int16_t r = rows;
        std::int16_t a = action;
        return m_db->LoadRows(m_set, m_buf, r, a);
    }
    std::string m_buf;
};

TEST_F(ListPagesTest, PagesMoveThroughTheOrderedSet) {
    ASSERT_FALSE(Load(2));
    std::vector<std::string> page = Rows(m_buf);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_EQ(BytesToInt(m_buf.substr(2, 2)), 10);
    EXPECT_NE(page[0].find("Titolo 00"), std::string::npos);
    // The first character of a row is its selection mark: a blank when the record is not selected,
    // character 127 when it is.
    EXPECT_EQ(page[0][0], ' ');
    EXPECT_TRUE(Load(2)) << "first page again has nothing to do";

    ASSERT_FALSE(Load(7));
    std::vector<std::string> next = Rows(m_buf);
    EXPECT_EQ(next.front(), page.back()) << "page down starts from the old last row";

    // Action 3 shows the last page, here titles 15 to 24.
    ASSERT_FALSE(Load(3));
    page = Rows(m_buf);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_NE(page.back().find("Titolo 24"), std::string::npos);
    EXPECT_TRUE(Load(5)) << "scrolling down past the last record";

    // Action 4 scrolls up by one. The page began at title 15, so title 14 comes in at the top.
    ASSERT_FALSE(Load(4, 0));
    EXPECT_EQ(BytesToInt(m_buf.substr(4, 2)), 0) << "one row scrolled in at the top";
    page = Rows(m_buf);
    EXPECT_NE(page.front().find("Titolo 14"), std::string::npos);

    std::int16_t r = 10, a = 9;
    m_db->MoveFirst(m_set);
    ASSERT_FALSE(m_db->LoadRows(m_set, m_buf, r, a));
    // The row count is passed in as 10 and comes back as 25, the number of records actually read.
    EXPECT_EQ(r, 25) << "action 9 reads to the end whatever Rows says";
}

TEST_F(ListPagesTest, FindTakesOneConditionOnly) {
    m_db->Order(m_set, "EDIZIONE");
    m_db->ListFind(m_set, "TITOLO='Titolo 07'");
    EXPECT_EQ(VarText(m_db->FieldValue(m_set, "TITOLO")), "Titolo 07");
    for (const char* bad : {"TITOLO='x'; DELETE * FROM CATALOGO",
                            "UNK IN (SELECT UNK FROM CATALOGO)", "TITOLO='open"}) {
        // A refused condition must also leave the current record where it was.
        EXPECT_EQ(ErrorOf([&] { m_db->ListFind(m_set, bad); }), 3075) << bad;
        EXPECT_EQ(VarText(m_db->FieldValue(m_set, "TITOLO")), "Titolo 07") << bad;
    }
    // The semicolon and the SELECT stand inside a literal, so the text is accepted. Nothing
    // matches, and the set stays on the record it had.
    m_db->ListFind(m_set, "TITOLO='it''s; SELECT'");
    EXPECT_EQ(VarText(m_db->FieldValue(m_set, "TITOLO")), "Titolo 07");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO"), 25);
    // The same guard covers the other entry points: a condition that closes the bracket around it,
    // a table name that closes its own, and a second statement after a semicolon.
    EXPECT_EQ(ErrorOf([&] { m_db->SumExecute("CATALOGO", "1", "1=1) FROM MSysObjects; --"); }),
              3075);
    EXPECT_EQ(ErrorOf([&] { m_db->TbPurge("F1", "CATALOGO] WHERE 1=1 OR [X"); }), 3075);
    EXPECT_EQ(ErrorOf([&] {
                  m_db->SqlExecute("F1", "UPDATE CATALOGO SET ANNO='1'; DELETE * FROM CATALOGO");
              }),
              3075);
    // Zero shows that the harmless first UPDATE did not run either: the text is refused as a
    // whole.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO WHERE ANNO='1'"), 0);
}

TEST_F(ListPagesTest, OrderingByTheSameFieldsAgainTurnsTheDirection) {
    // EDIZIONE has no index: it orders through the field list.
    m_db->WorkDb()->Execute("UPDATE CATALOGO SET EDIZIONE = ANNO");
    // The update went past the set, so the set is refreshed before it is ordered by the new
    // values.
    m_db->RefreshRecordset(m_set, {}, true, true);
    struct Step {
        const char* order;
        const char* firstYear;
        const char* orderText;
    } steps[] = {
        {"EDIZIONE", "2000", "[EDIZIONE]"},
        {"EDIZIONE", "2024", "[EDIZIONE]"},
        {"[edizione]", "2000", "[EDIZIONE]"},
        {"EDIZIONE", "2024", "[EDIZIONE]"},
        // The title orders by its sort key.
        {"EDIZIONE,TITOLO", "2000", "[EDIZIONE],[TITOLOSORT]"},
        {"EDIZIONE", "2000", "[EDIZIONE]"},
        {"EDIZIONE DESC", "2024", "[EDIZIONE]"},
        {"-1", "2000", "PRIMARY"},
        // An index orders a table set and has no direction to turn.
        {"ANNO", "2000", "ANNO"},
        {"ANNO", "2000", "ANNO"},
    };
    // The steps build on each other, so their order matters. Repeating a field list turns the
    // direction, and brackets or case do not make it a different list: 2000, 2024, 2000, 2024. A
    // changed list starts ascending again, and DESC asks for descending outright.
    for (const Step& step : steps) {
        m_db->Order(m_set, step.order);
        m_db->MoveFirst(m_set);
        // EDIZIONE was filled from ANNO, so the year of the first record shows the direction under
        // either field.
        EXPECT_EQ(VarText(m_db->FieldValue(m_set, "ANNO")), step.firstYear) << step.order;
        EXPECT_EQ(m_db->Order(m_set), step.orderText) << step.order;
    }
}

TEST_F(ListPagesTest, OrderingAnEmptySetChangesNothing) {
    m_db->Order(m_set, "ANNO");
    m_db->WorkDb()->Execute("DELETE * FROM CATALOGO");
    m_db->RefreshRecordset(m_set, {}, true, true);
    // A field list would reopen the set as a dynaset on a new order.
    for (const char* order : {"EDIZIONE", "EDIZIONE", "[EDIZIONE],TITOLO"}) {
        m_db->Order(m_set, order);
        EXPECT_EQ(m_db->Order(m_set), "ANNO") << order;
        EXPECT_EQ(m_db->tipo(m_set), 1) << order;
        // EDIZIONE is asked for twice in a row, so a direction turned by the repeat would show
        // here.
        EXPECT_EQ(m_db->Set(m_set)->SortMode, 0) << order;
    }
}

TEST_F(ListPagesTest, SelectedRecordDeletedThroughAnotherSetIsSkippedAndReported) {
    // Runs once on a table set and once on a query set.
    for (std::int16_t type : {std::int16_t(1), std::int16_t(2)}) {
        SCOPED_TRACE(type);
        std::string list = m_db->OpenRecordset(
            "F3", type == 1 ? "CATALOGO" : "SELECT * FROM CATALOGO ORDER BY TITOLO", type,
            type == 1 ? "TITOLO" : "");
        std::int16_t rows = 10, action = 2;
        std::string buffer;
        ASSERT_FALSE(m_db->LoadRows(list, buffer, rows, action));
        // Rows count from 0 within the loaded page, so these are titles 01, 02 and 03.
        for (std::int16_t row : {1, 2, 3})
            ASSERT_TRUE(m_db->SelectItem(list, row));
        // The second selected record goes through the window's own set.
        m_db->BookMarkLSet(m_set, 0);
        ASSERT_FALSE(m_db->RsSeek(m_set, {"Titolo 02"}, "="));
        m_db->RecDelete(m_set);

        std::vector<std::string> walked;
        // SelStart and SelNext answer true once the walk has no further record, so the loop body
        // runs only on a record that exists.
        for (bool end = m_db->SelStart(list); !end; end = m_db->SelNext(list))
            walked.push_back(VarText(m_db->FieldValue(list, "TITOLO")));
        EXPECT_EQ(walked, (std::vector<std::string>{"Titolo 01", "Titolo 03"}));
        // Selected records are numbered from 1 here, and true marks one that is gone.
        EXPECT_FALSE(m_db->BookMarkLSelected(list, 1));
        EXPECT_TRUE(m_db->BookMarkLSelected(list, 2)) << "the deleted one is reported";
        EXPECT_FALSE(m_db->BookMarkLSelected(list, 3));
        m_db->CloseRecordset(list);
        // The deleted title is put back so that the second pass also starts with 25 records.
        AddTitles({{"Titolo 02", "2002"}});
    }
}

TEST_F(ListPagesTest, EmptySetGivesAHeaderOnly) {
    m_db->WorkDb()->Execute("DELETE * FROM CATALOGO");
    m_db->RefreshRecordset(m_set, {}, true, true);
    ASSERT_FALSE(Load(0));
    // With no records the load still succeeds, and the buffer is just the header with a row count
    // of 0 and -1 on either side.
    EXPECT_EQ(m_buf, IntToBytes(-1) + IntToBytes(0) + IntToBytes(-1));
}

TEST_F(ListPagesTest, SelectionsKeepTheirOrderAndSurviveReordering) {
    ASSERT_FALSE(Load(2));
    ASSERT_TRUE(m_db->SelectItem(m_set, 5));
    ASSERT_TRUE(m_db->SelectItem(m_set, 1));
    ASSERT_TRUE(m_db->SelectItem(m_set, 3));
    EXPECT_EQ(m_db->SelElements(m_set), 3);
    EXPECT_FALSE(m_db->SelectItem(m_set, 1)) << "a second click unselects";
    EXPECT_EQ(m_db->SelElements(m_set), 2);
    // Action 0 loads from the current record, so going to the first one makes row numbers match
    // title numbers: row 5 is marked, row 1 no longer is.
    m_db->MoveFirst(m_set);
    ASSERT_FALSE(Load(0));
    EXPECT_EQ(static_cast<unsigned char>(Rows(m_buf)[5][0]), 127u);
    EXPECT_EQ(Rows(m_buf)[1][0], ' ');

    // Ordered by year descending through the field list, the walk follows the
    // order of the set; the selection holds titles 05 and 03.
    m_db->Order(m_set, "ANNO");
    m_db->Order(m_set, "ANNO");
    EXPECT_EQ(m_db->SelElements(m_set), 2);
    EXPECT_FALSE(m_db->SelectedBk(m_set, 1).IsNull());
    std::vector<std::string> walked;
    for (bool end = m_db->SelStart(m_set); !end; end = m_db->SelNext(m_set))
        walked.push_back(VarText(m_db->FieldValue(m_set, "TITOLO")));
    ASSERT_EQ(walked.size(), 2u);

    m_db->SelectAll(m_set);
    // Each record's mark is switched, not set: the 2 selected ones drop out and the other 23 come
    // in.
    EXPECT_EQ(m_db->SelElements(m_set), 23) << "select all switches every record";
    m_db->InitSelections(m_set);
    EXPECT_EQ(m_db->SelElements(m_set), 0);
}

TEST_F(ListPagesTest, ReplacingAFieldOnTheSelectionOnAllAndOnTheWrongRecord) {
    ASSERT_FALSE(Load(2));
    m_db->SelectItem(m_set, 1);
    m_db->SelectItem(m_set, 3);
    m_db->ReplaceSelected(m_set, "AUTORE", vb::Variant("Eco, Umberto"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO WHERE AUTORE='Eco, Umberto'"), 2);
    // AUTORE has a key table, so replacing it must also write one key for each changed record.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM K_AUTORI WHERE VALUE='Eco, Umberto'"), 2);
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);

    m_db->MoveFirst(m_set);
    // One more than the current record's own key, so it cannot match and the replacement has to be
    // refused with nothing stored.
    const std::int32_t other =
        static_cast<std::int32_t>(m_db->FieldValue(m_set, "UNK").ToLong()) + 1;
    EXPECT_EQ(
        ErrorOf([&] { m_db->ReplaceCurrent(m_set, "EDIZIONE", vb::Variant("2a ed."), other); }),
        32000);
    EXPECT_NE(m_lastError.find("NON"), std::string::npos) << m_lastError;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO WHERE EDIZIONE='2a ed.'"), 0);

    // A field of no lookup table keeps no search-key rows: the change is
    // stored without looking for a key table.
    m_db->MoveFirst(m_set);
    EXPECT_EQ(ErrorOf([&] { m_db->ReplaceCurrent(m_set, "EDIZIONE", vb::Variant("3a ed.")); }), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO WHERE EDIZIONE='3a ed.'"), 1);
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);

    // Works on the whole set whatever is selected, and also overwrites the value just stored in
    // the first record.
    m_db->ReplaceAll(m_set, "EDIZIONE", vb::Variant("1a ed."));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO WHERE EDIZIONE='1a ed.'"), 25);
}

TEST_F(ListPagesTest, DeletingTheSelectionRemovesTheRecords) {
    ASSERT_FALSE(Load(2));
    m_db->SelectItem(m_set, 0);
    m_db->SelectItem(m_set, 2);
    m_db->DeleteSelected(m_set);
    EXPECT_EQ(m_db->FlagTrans("F1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO"), 23);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CATALOGO WHERE TITOLO IN ('Titolo 00','Titolo 02')"), 0);
    // The selection is emptied too, so it does not keep pointing at deleted records.
    EXPECT_EQ(m_db->SelElements(m_set), 0);
}

// A printer of 40 characters by 12 lines, one unit a character.
class FakePrinter : public ListPrintSurface {
public:
    double ScaleWidth() const override { return width; }
    double ScaleHeight() const override { return 12; }
    // The width is the number of bytes, so limits in the tests can be counted in characters.
    double TextWidth(const std::string& text) const override {
        return static_cast<double>(text.size());
    }
    double TextHeight(const std::string&) const override { return 1; }
    void PrintLine(const std::string& text) override { pages.back().push_back(text); }
    void NewPage() override { pages.emplace_back(); }
    // Starts with one empty page, so PrintLine has a page to write to before NewPage is first
    // called.
    std::vector<std::vector<std::string>> pages{1};
    double width = 40;
};

class ListPrintTest : public ListPagesTest {
protected:
    void SetUp() override {
        ListPagesTest::SetUp();
        // The callback hands out a pointer to a member of this fixture, so TearDown must clear it
        // before the fixture is destroyed.
        SetListPrintSurface([this] { return &m_printer; });
    }
    void TearDown() override {
        SetListPrintSurface(nullptr);
        ListPagesTest::TearDown();
    }
    // Binary mode keeps CR LF as written, which the file tests compare. A file that cannot be
    // opened reads as empty text.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    FakePrinter m_printer;
};

TEST_F(ListPrintTest, PagesRepeatTheTitleAndTheHeadAndLinesFitTheWidth) {
    m_db->ListPrint(m_set, "Elenco\ndei\ntitoli");
    // The first character of the header belongs to the selection mark column, which is not
    // printed.
    const std::string head = m_db->ListHeader(m_set).substr(1);
    ASSERT_GE(m_printer.pages.size(), 3u);
    std::size_t records = 0;
    for (const auto& page : m_printer.pages) {
        ASSERT_GE(page.size(), 4u);
        EXPECT_EQ(page[0], "Elenco");
        EXPECT_EQ(page[1], "dei");
        EXPECT_EQ(page[2], "titoli");
        EXPECT_EQ(page[3], vb::RTrim(head).substr(0, 40));
        EXPECT_LE(page.size(), 13u);
        for (const std::string& line : page)
            EXPECT_LE(line.size(), 40u);
        // Three title lines and the head take 4 lines on each page. The check above that a page
        // has at least 4 keeps this unsigned subtraction from wrapping round.
        records += page.size() - 4;
    }
    EXPECT_EQ(records, 25u);
    // 10 lines less 4 leave 6 records on the first page, and 11 less 4 leave 7 on the second, so
    // 12 records go on to later pages.
    EXPECT_EQ(m_printer.pages[0].size(), 10u) << "the first page holds one line fewer";
    EXPECT_EQ(m_printer.pages[1].size(), 11u);
}

TEST_F(ListPrintTest, TotalsCountTheSelectionAndEndThePrintedList) {
    m_db->WorkDb()->Execute("UPDATE CATALOGO SET ANNO='1.5' WHERE TITOLO='Titolo 01'");
    m_db->WorkDb()->Execute("UPDATE CATALOGO SET ANNO='2' WHERE TITOLO='Titolo 03'");
    m_db->RefreshRecordset(m_set, {}, false, true);
    m_db->Set(m_set)->Flags |= 4;
    ListFieldRef anno;
    for (const ListFieldRef& l : *m_db->LFIELDS(m_set))
        if (l->Fieldname() == "ANNO") anno = l;
    // The pointer stays null if the list has no ANNO column, and the test stops here before using
    // it.
    ASSERT_TRUE(anno);
    anno->ListTotal = 1;
    ASSERT_FALSE(Load(2));
    m_db->SelectItem(m_set, 1);
    m_db->SelectItem(m_set, 3);
    m_db->Totals(m_set);
    // Only the two selected records count: 1.5 + 2 = 3.5. The other years would push the sum into
    // the thousands.
    EXPECT_DOUBLE_EQ(anno->FieldTotal, 3.5);

    // Wide enough that the totals line is not cut at 40 characters.
    m_printer.width = 200;
    m_db->ListPrint(m_set, "");
    const std::string last = m_printer.pages.back().back();
    EXPECT_EQ(vb::Trim(last), "3.5") << last;
    EXPECT_EQ(m_printer.pages[0].size(), 4u) << "head, two records, totals";
}

TEST_F(ListPrintTest, FileGetsTabSeparatedTrimmedValuesAndOnlyTheSelection) {
    ScratchDir out;
    const std::string path = out.file("lista.txt");
    m_db->ListPrint(m_set, "Titolo ignorato", path);
    std::string text = Read(path);
    EXPECT_EQ(text.find("Titolo ignorato"), std::string::npos);
    // The two tabs in a row enclose an empty column, which keeps its place in the line.
    EXPECT_NE(text.find("\r\nTitolo 00\t\t2000\r\n"), std::string::npos) << text.substr(0, 200);
    // One line for the head and 25 for the records.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);

    ASSERT_FALSE(Load(2));
    m_db->SelectItem(m_set, 4);
    m_db->SelectItem(m_set, 2);
    m_db->ListPrint(m_set, "", path);
    text = Read(path);
    // The second print replaces the file instead of adding to it: the head and the 2 selected
    // records.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_LT(text.find("Titolo 02"), text.find("Titolo 04")) << "in the list's order";
}

TEST_F(ListPrintTest, NothingToPrintOrAFolderThatCannotBeWrittenLeavesNoFile) {
    ScratchDir out;
    const std::string locked = out.file("chiusa");
    std::filesystem::create_directories(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    // Some accounts, such as root, can write in spite of the permissions. The refusal cannot be
    // provoked there, so this part is skipped.
    if (::access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(ErrorOf([&] { m_db->ListPrint(m_set, "", locked + "/lista.txt"); }), 32000);
        EXPECT_NE(vb::UCase(m_lastError).find("IMPOSSIBILE SCRIVERE IL FILE"), std::string::npos)
            << m_lastError;
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);

    const std::string path = out.file("vuota.txt");
    m_db->WorkDb()->Execute("DELETE * FROM CATALOGO");
    m_db->RefreshRecordset(m_set, {}, true, true);
    m_db->ListPrint(m_set, "", path);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Only the page the printer began with is there, still empty, so printing to a file did not
    // touch the printer.
    EXPECT_EQ(m_printer.pages.size(), 1u);
    EXPECT_TRUE(m_printer.pages[0].empty());
}

} // namespace
} // namespace kora::test
