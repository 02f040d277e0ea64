/*
 * Checks how loan query templates become SQL and how chained definitions become temporary saved
 * queries. ExpandLoanQuery fills $NAME$ slots from a "#NAME#value#" list, repeats << >> sections
 * while values remain, and asks the operator for the values of filters between @ signs.
 * MakeQueryDefChain first builds the query named after #QUERYDEF#, then puts its temporary name in
 * place of MYQUERYDEF. A faulty template shows a message and gives an empty text, while an error
 * of the database is raised.
 */
#include "circulation/engine/LoanQueries.h"
#include "LoanTestSupport.h"

namespace kora::test {
namespace {

class LoanQueriesTest : public DemoDatabase {
protected:
    // The last message shown, "" when none was.
    std::string Shown() {
        std::string text = LastShownMessage().text;
        return text == m_before ? std::string() : text;
    }
    // Call this before a step whose message matters. The last message shown outlives the step that
    // caused it, so a known "-" is shown first and Shown treats that text as nothing new. Without
    // it, the same error twice in a row would look like no message.
    void Mark() {
        ShowMessage("-", 0);
        m_before = LastShownMessage().text;
    }
    std::string m_before;
};

TEST_F(LoanQueriesTest, SlotsTakeTheirValuesInOrderAndSectionsRepeat) {
    LoanParms().TIPO_MULT = true;
    struct Case {
        const char* templ;
        const char* params;
        const char* expected;
    } cases[] = {
        {"A='$INV$'<< OR A='$$'>>", "#INV#a#INV#b#INV#c#", "A='a' OR A='b' OR A='c'"},
        {"A='$COD$' AND B='$X$'", "#cod#O'Neil#", "A='O''Neil' AND B=''"},
        {"'$TIPO_MULT$' '$QFLAG_SPEDITO$' '$qflag_web$'", "", "'S' 'F' 'W'"},
        {"X@@@ AND Y@@@ Z", "", "X Z"},
        {"($A$,$B$<<;$$,$$>>)", "#A#1#B#2#A#3#B#4#", "(1,2;3,4)"},
    };
    // Inside a section, $$ takes the names of the slots before it in their order. With A=1, B=2,
    // A=3, B=4 the outer slots use 1 and 2 and one repetition uses 3 and 4, giving "(1,2;3,4)".
    // Slot names ignore case, quotes in values are doubled, and a name without a value gives an
    // empty text.
    for (const Case& c : cases)
        EXPECT_EQ(ExpandLoanQuery(c.templ, c.params), c.expected) << c.templ;
    // The last argument decides about text between @@@ marks: dropped by default, kept without its
    // marks when true.
    EXPECT_EQ(ExpandLoanQuery("X@@@ AND Y@@@ Z", "", true), "X AND Y Z");
    LoanParms().TIPO_MULT = false;
    EXPECT_EQ(ExpandLoanQuery("'$TIPO_MULT$'", ""), "'N'");
}

TEST_F(LoanQueriesTest, FaultyTemplatesAreRefusedWithTheirMessage) {
    struct Case {
        const char* templ;
        const char* params;
        const char* message;
    } cases[] = {
        {"A @@@ B", "", "ERRORE: DELIMITATORE @@@ MANCANTE"},
        {"A @ B", "", "ERRORE SUL FILTRO QUERY: TERMINATORE @ MANCANTE"},
        {"A=$INV", "", "ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE"},
        {"A=$INV$<< OR $$", "#INV#1#", "ERRORE COMPOSIZIONE QUERY: TERMINATORE >> MANCANTE"},
        {"$A$<<,$$,$$>>", "#A#1#", "ERRORE COMPOSIZIONE QUERY: INCONGRUENZA"},
        {"$A$,$B$<<;$$,$$>>", "#A#1#A#2#", "ERRORE COMPOSIZIONE QUERY: B MANCANTE"},
        // A section with no slot at all, and a "<<" with no "$" after it:
        // refused, not a run-time error.
        {"$A$<< nothing >>", "#A#1#", "ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE"},
        {"SELECT << X >>", "", "ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE"},
        // Flags and TIPO_MULT never run out: a section led by one would not end.
        {"'$QFLAG_PRENO$'<<,'$$'>>", "", "ERRORE COMPOSIZIONE QUERY: QFLAG_PRENO NON RIPETIBILE"},
        {"'$TIPO_MULT$'<<,'$$'>>", "", "ERRORE COMPOSIZIONE QUERY: TIPO_MULT NON RIPETIBILE"},
    };
    // Every refusal has two signs, an empty result and a message, and a caller that looks only at
    // the result still gets no half-built SQL.
    for (const Case& c : cases) {
        Mark();
        EXPECT_EQ(ExpandLoanQuery(c.templ, c.params), "") << c.templ;
        EXPECT_EQ(Shown(), c.message) << c.templ;
    }
    std::string many;
    // The loop makes MaxSectionRepetitions + 2 values. The outer slot takes the first, which
    // leaves the section one more than its limit.
    for (int i = 0; i <= MaxSectionRepetitions + 1; ++i)
        many += "#A#" + std::to_string(i);
    Mark();
    EXPECT_EQ(ExpandLoanQuery("$A$<<,$$>>", many + "#"), "");
    EXPECT_EQ(Shown(), "ERRORE COMPOSIZIONE QUERY: TROPPE RIPETIZIONI");
}

TEST_F(LoanQueriesTest, FiltersAskTheOperatorAndAnEmptyAnswerEmptiesTheFilter) {
    // Queued inputs are used in the order of the filters. The typed text is put in capitals and
    // its quotes are doubled before it enters the SQL.
    SetNextInput(mb::IdOk, "rossi");
    SetNextInput(mb::IdOk, "x'y");
    EXPECT_EQ(ExpandLoanQuery("WHERE @A=$Autore$@ AND @B=$Titolo$@", ""),
              "WHERE A='ROSSI' AND B='X''Y'");
    SetNextInput(mb::IdOk, "");
    // The whole text between the @ signs goes, including its AND. A connective therefore has to
    // stand inside the filter, or it would be left dangling.
    EXPECT_EQ(ExpandLoanQuery("WHERE X=1 @AND A=$Autore$@", ""), "WHERE X=1 ");
    SetNextInput(mb::IdCancel, "");
    // Cancelling differs from an empty answer: it gives up the whole query, not just the filter.
    EXPECT_EQ(ExpandLoanQuery("WHERE @A=$Autore$@", ""), "");
}

class QueryChainTest : public LoanQueriesTest {
protected:
    // The chain functions need only a DbObj, so the test opens one on the database file without
    // starting the loan service.
    void SetUp() override {
        LoanQueriesTest::SetUp();
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(Mdb());
    }
    bool Exists(int n) {
        // Find looks in the collection held in memory; refreshing it first makes queries just
        // created or deleted count.
        m_db->WorkDb()->QueryDefs().Refresh();
        return m_db->WorkDb()->QueryDefs().Find(TemporaryQueryName(*m_db, n)) != nullptr;
    }
    std::vector<std::string> Codes(const std::string& sql) {
        std::vector<std::string> codes;
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            codes.push_back(rs->Value("U_CODICE").ToString());
        rs->Close();
        return codes;
    }
};

TEST_F(QueryChainTest, ChainsBecomeTemporaryQueriesNumberedFromTheEnd) {
    m_db->MyQuerySql("QUTENTI", "#SQL#SELECT * FROM Q_UTENTI WHERE U_TESSERA=$TESS$");
    m_db->MyQuerySql("QADULTI",
                     "#QUERYDEF#QUTENTI#SQL#SELECT * FROM MYQUERYDEF WHERE U_AUTORIZ='A'");
    // The innermost definition is made first: QUTENTI becomes temporary query 1 and QADULTI query
    // 2. The outermost text is not saved but returned, reading from query 2. The one parameter
    // list serves the whole chain, so $TESS$ is filled two levels down.
    const std::string sql = MakeQueryDefChain(
        *m_db, "#QUERYDEF#QADULTI#SQL#SELECT * FROM MYQUERYDEF ORDER BY U_CODICE", "#TESS#1#");
    EXPECT_EQ(sql, "SELECT * FROM " + TemporaryQueryName(*m_db, 2) + " ORDER BY U_CODICE");
    EXPECT_TRUE(Exists(1));
    EXPECT_TRUE(Exists(2));
    EXPECT_EQ(m_db->WorkDb()->QueryDefs(TemporaryQueryName(*m_db, 2))->SQL(),
              "SELECT * FROM " + TemporaryQueryName(*m_db, 1) + " WHERE U_AUTORIZ='A'");
    EXPECT_EQ(Codes(sql), (std::vector<std::string>{"00000001"}));

    // A plain text makes none and removes the old ones.
    EXPECT_EQ(MakeQueryDefChain(*m_db, "SELECT * FROM Q_UTENTI", ""), "SELECT * FROM Q_UTENTI");
    EXPECT_FALSE(Exists(1));
    EXPECT_FALSE(Exists(2));
}

TEST_F(QueryChainTest, CyclesAndFailuresLeaveNothingBehind) {
    m_db->MyQuerySql("QUNO", "#QUERYDEF#QDUE#SQL#SELECT * FROM MYQUERYDEF");
    // The name is written in small letters here to show that the cycle is found whatever the case.
    m_db->MyQuerySql("QDUE", "#QUERYDEF#quno#SQL#SELECT * FROM MYQUERYDEF");
    Mark();
    EXPECT_EQ(MakeQueryDefChain(*m_db, "#QUERYDEF#QUNO#SQL#SELECT * FROM MYQUERYDEF", ""), "");
    EXPECT_EQ(Shown(), "ERRORE COMPOSIZIONE QUERY: CATENA CIRCOLARE SU QUNO");
    EXPECT_FALSE(Exists(1));

    // The first member is made, the second is refused: the first goes too.
    m_db->MyQuerySql("QBASE", "#SQL#SELECT * FROM Q_UTENTI");
    // The slot $COD lacks its closing $, so expansion fails only after QBASE has already been
    // saved as query 1.
    m_db->MyQuerySql("QROTTA", "#QUERYDEF#QBASE#SQL#SELECT * FROM MYQUERYDEF WHERE U_CODICE='$COD");
    EXPECT_EQ(MakeQueryDefChain(*m_db, "#QUERYDEF#QROTTA#SQL#SELECT * FROM MYQUERYDEF", ""), "");
    EXPECT_FALSE(Exists(1));
    // An invalid statement is the database's error, raised; nothing stays.
    m_db->MyQuerySql("QBAD", "#QUERYDEF#QBASE#SQL#SELECT FROM WHERE MYQUERYDEF");
    // This template expands without fault and fails only when the database is given the statement,
    // hence an exception and not an empty text.
    EXPECT_THROW(MakeQueryDefChain(*m_db, "#QUERYDEF#QBAD#SQL#SELECT * FROM MYQUERYDEF", ""),
                 vb::Error);
    EXPECT_FALSE(Exists(1));
}

TEST_F(QueryChainTest, EveryBuiltInLoanQueryExpandsAndRuns) {
    Exec("INSERT INTO Q_MOVIM (M_NUMRIC, M_CODICE, M_FLAG, M_NINVENT, M_DATA, M_DATARES, M_SOLLE, "
         "M_BIB, M_BIBCON) "
         "VALUES (1, '00000001', '4', 'INV000001', 46000, 46010, '0', 'INV', 'INV')");
    LoanParms().IDBIB = "INV";
    const char* names[] = {
        "QDFLOAN1_1",  "QDFLOAN1_2",  "QDFLOAN3_1",   "QDFLOAN3_2",   "QDFLOAN4_1",  "QDFLOAN4_2",
        "QDFLOAN5_1",  "QDFLOAN5_2",  "QDFLOAN6_1",   "QDFLOAN6_2",   "QDFLOAN7_1",  "QDFLOAN7_2",
        "QDFLOAN8_1",  "QDFLOAN8_2",  "QDFLOAN9_1",   "QDFLOAN9_2",   "QDFLOAN14_1", "QDFLOAN14_2",
        "QDFLOAN16_1", "QDFLOAN16_2", "QDFLOAN116_1", "QDFLOAN116_2", "SQLPRENO",    "SQLSEGNA",
        "SQLPRENOSCA", "SQLPRENOEST", "SQLANOMALIE",  "SQLSOLLECITI"};
    // One list with a value for every slot these queries may use; the loop passes it whole to each
    // of them.
    const std::string params = "#COD#00000001#INV#INV000001#NUM#1#DATE#45000#IDBIB#INV#";
    for (const char* name : names) {
        // Both settings are run because text between @@@ marks is in the SQL in only one of them,
        // and an error there would otherwise go unseen.
        for (bool letters : {false, true}) {
            const std::string definition = BuiltInLoanQuery(name);
            ASSERT_FALSE(definition.empty()) << name;
            const std::string sql = MakeQueryDefChain(*m_db, definition, params, letters);
            ASSERT_FALSE(sql.empty()) << name;
            EXPECT_EQ(sql.find('$'), std::string::npos) << sql;
            // Opening the recordset makes the database check table and column names, which
            // comparing texts would not do.
            EXPECT_NO_THROW(m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot)->Close())
                << name << "\n"
                << sql;
        }
    }
    dao::RecordsetPtr loans = m_db->WorkDb()->OpenRecordset(
        MakeQueryDefChain(*m_db, BuiltInLoanQuery("QDFLOAN5_1"), params), dao::dbOpenSnapshot);
    // Shows that a query also finds data and not only parses: the movement inserted above, with
    // code 4, must come back.
    EXPECT_FALSE(loans->Eof());
    loans->Close();
    // A name without a built-in query gives an empty text and no error, so callers have to check
    // for it.
    EXPECT_EQ(BuiltInLoanQuery("QDFLOAN2_1"), "");
    EXPECT_EQ(BuiltInLoanQuery("NESSUNA"), "");
}

} // namespace
} // namespace kora::test
