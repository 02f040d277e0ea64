// Each built-in loan query against one fixture of movements around a fixed
// day: the rows it finds must be exactly the ones its list is meant to show.

#include "CheckTestSupport.h"
#include "circulation/engine/LoanQueries.h"
#include "common/DateTexts.h"
#include "platform/vb/Strings.h"

#include <set>

namespace kora::test {
namespace {

class BuiltInLoanQueriesTest : public MovementFixture {
protected:
    struct Movement {
        int unk;
        const char* cod;
        const char* flag;
        int data = -10;            // days from today
        const char* datares = "";  // "" none, else days from today
        const char* solle = "'N'"; // SQL value
        const char* datasoll = ""; // "" none, else days from today
        const char* flags = "N";
        const char* bib = "INV";    // owning library
        const char* bibcon = "INV"; // delivering library
    };

    static std::string DaySql(const char* offset) {
        return *offset ? DayValue(std::stoi(offset)) : std::string("NULL");
    }

    void SetUp() override {
        MovementFixture::SetUp();
        // A notice stays valid 5 days; a first reminder 3 days after the due
        // date, the next 10 days after the last one.
        Exec("UPDATE Q_PARPRE SET P_GGLEVPR=5, P_FLLEVPR='A', P_STPPRENOT='S', GIOSOL=3, "
             "GIOPRS=10");
        const Movement rows[] = {
            // Patron 1: requests, reservations, readings, loans.
            {.unk = 1, .cod = "00000001", .flag = "1", .data = 0},
            {.unk = 2, .cod = "00000001", .flag = "2", .data = -1},
            {.unk = 3, .cod = "00000001", .flag = "7", .data = 0},
            {.unk = 4, .cod = "00000001", .flag = "8", .data = 0, .solle = "'A'", .datasoll = "-3"},
            {.unk = 5, .cod = "00000001", .flag = "8", .solle = "'A'", .datasoll = "-6"},
            {.unk = 6, .cod = "00000001", .flag = "3", .datares = "-1"},
            {.unk = 7, .cod = "00000001", .flag = "4", .datares = "-3"},
            {.unk = 8, .cod = "00000001", .flag = "4", .datares = "-2"},
            {.unk = 12, .cod = "00000001", .flag = "0", .datares = "-30"},
            {.unk = 13, .cod = "00000001", .flag = "9", .data = 0},
            {.unk = 17, .cod = "00000001", .flag = "6", .datares = "-40"},
            // Patron 2.
            // The same copy reserved by patron 2, notified just 5 days ago.
            {.unk = 50, .cod = "00000002", .flag = "7", .solle = "'A'", .datasoll = "-5"},
            {.unk = 9, .cod = "00000002", .flag = "4", .datares = "5"},
            {.unk = 10, .cod = "00000002", .flag = "5", .datares = "0"},
            {.unk = 11, .cod = "00000002", .flag = "5", .datares = "-2", .bibcon = "ALT"},
            // Reminders: a second one due, a renewed loan after its first
            // reminder, a third one due, a loan with no count at all.
            {.unk = 14,
             .cod = "00000002",
             .flag = "4",
             .datares = "-20",
             .solle = "'1'",
             .datasoll = "-10"},
            {.unk = 15,
             .cod = "00000002",
             .flag = "4",
             .datares = "-20",
             .solle = "'1'",
             .datasoll = "-4",
             .flags = "NG"},
            {.unk = 16,
             .cod = "00000002",
             .flag = "4",
             .datares = "-30",
             .solle = "'2'",
             .datasoll = "-12",
             .flags = "NH"},
            {.unk = 18, .cod = "00000002", .flag = "4", .datares = "-5", .solle = "NULL"},
            // Other libraries: delivered elsewhere, owned elsewhere, and
            // reservations of copies owned here for elsewhere.
            {.unk = 19, .cod = "00000002", .flag = "2", .data = 0, .bibcon = "ALT"},
            {.unk = 20, .cod = "00000002", .flag = "4", .datares = "-1", .bib = "ALT"},
            {.unk = 21, .cod = "00000002", .flag = "8", .bibcon = "ALT"},
            {.unk = 22, .cod = "00000002", .flag = "7", .flags = "NC", .bibcon = "ALT"},
            {.unk = 23,
             .cod = "00000002",
             .flag = "8",
             .solle = "'D'",
             .flags = "NF",
             .bibcon = "ALT"},
            {.unk = 24, .cod = "00000002", .flag = "8", .solle = "'D'", .bibcon = "ALT"},
            // A code with an apostrophe.
            {.unk = 25, .cod = "D'ALEMA1", .flag = "4", .datares = "3"},
        };
        for (const Movement& m : rows)
            Exec("INSERT INTO Q_MOVIM (UNK, M_NUMRIC, M_CODICE, M_FLAG, M_NINVENT, M_DATA, "
                 "M_DATARES, M_SOLLE, M_DATASOLL, M_FLAGS, M_BIB, M_BIBCON, M_NATURA) VALUES (" +
                 std::to_string(m.unk) + ", " + std::to_string(m.unk) + ", '" +
                 vb::Replace(m.cod, "'", "''") + "', '" + m.flag + "', 'INV0000" +
                 std::to_string((m.unk == 50 ? 5 : m.unk) + 10) + "', " + DayValue(m.data) + ", " +
                 DaySql(m.datares) + ", " + m.solle + ", " + DaySql(m.datasoll) + ", '" + m.flags +
                 "', '" + m.bib + "', '" + m.bibcon + "', 'M')");
        Exec("DELETE FROM Q_SEGNAT");
        Exec("INSERT INTO Q_SEGNAT (DISPROW, KEYROW, ISBEGIN) VALUES ('B', 'B', True)");
        Exec("INSERT INTO Q_SEGNAT (DISPROW, KEYROW, ISBEGIN) VALUES ('A.2', 'A.2', False)");
        Exec("INSERT INTO Q_SEGNAT (DISPROW, KEYROW, ISBEGIN) VALUES ('A', 'A', True)");
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(Mdb());
        LoanParms().IDBIB = "INV";
    }

    // The keys of the rows the query finds, in the order it gives them.
    std::vector<std::string> Found(const std::string& name, const std::string& params,
                                   bool letters) {
        const std::string sql = MakeQueryDefChain(*m_db, BuiltInLoanQuery(name), params, letters);
        if (sql.empty()) return {"(refused)"};
        std::vector<std::string> keys;
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        const bool guide = name == "SQLSEGNA";
        for (; !rs->Eof(); rs->MoveNext())
            keys.push_back(guide ? rs->Value("KEYROW").ToString() : rs->Value("UNK").ToString());
        rs->Close();
        return keys;
    }
};

TEST_F(BuiltInLoanQueriesTest, EachQueryFindsExactlyItsRows) {
    const std::string today = NormDate(vb::Variant(vb::Date{Day()}));
    const std::string yesterday = NormDate(vb::Variant(vb::Date{Day() - 1}));
    const std::string patron1 = "#COD#00000001#IDBIB#INV#";
    struct Case {
        std::vector<std::string> names;
        std::string params;
        bool letters;     // M_FLAGS in letters form
        bool several;     // TIPO_MULT
        bool slipsForRes; // P_STPPRENOT
        std::set<std::string> expected;
    } cases[] = {
        // Requests of today and reservations not lapsed.
        {{"QDFLOAN1_1", "QDFLOAN4_1"}, patron1, true, false, true, {"1", "3", "4"}},
        {{"QDFLOAN1_2", "QDFLOAN4_2"}, "#NUM#3#", true, false, true, {"3"}},
        {{"QDFLOAN1_2", "QDFLOAN4_2"}, "#NUM#2#", true, false, true, {}},
        {{"QDFLOAN3_1"}, patron1, true, false, true, {"6", "7", "8"}},
        {{"QDFLOAN3_2"}, "#INV#INV000017#", true, false, true, {"7"}},
        {{"QDFLOAN5_1"}, patron1, true, false, true, {"7", "8"}},
        {{"QDFLOAN5_1"}, "#COD#D'ALEMA1#", true, false, true, {"25"}},
        {{"QDFLOAN5_2"}, "#INV#INV000019#", true, false, true, {"9"}},
        {{"QDFLOAN6_1"}, patron1, true, false, true, {"6"}},
        {{"QDFLOAN6_2"}, "#INV#INV000016#", true, false, true, {"6"}},
        {{"QDFLOAN7_1"}, "#COD#00000002#", true, false, true, {"10", "11"}},
        {{"QDFLOAN7_2"}, "#INV#INV000020#", true, false, true, {"10"}},
        // A patron's situation: all but returned, cancelled, past requests
        // and lapsed reservations; an item's the same by inventory.
        {{"QDFLOAN8_1", "QDFLOAN8_2"},
         patron1,
         true,
         false,
         true,
         {"1", "3", "4", "6", "7", "8", "17"}},
        {{"QDFLOAN9_1", "QDFLOAN9_2"}, "#INV#INV000015#", true, false, true, {"50"}},
        // Slips since yesterday: today's requests, reservations not notified.
        {{"QDFLOAN14_1", "QDFLOAN14_2"},
         "#DATE#" + yesterday + "#IDBIB#INV#",
         true,
         false,
         true,
         {"1", "3", "19"}},
        {{"QDFLOAN14_1"}, "#DATE#" + yesterday + "#IDBIB#INV#", true, true, true, {"1", "3"}},
        {{"QDFLOAN14_2"}, "#DATE#" + yesterday + "#IDBIB#INV#", true, false, false, {"1", "19"}},
        {{"QDFLOAN14_1"}, "#DATE#" + today + "#IDBIB#INV#", true, false, true, {"1", "3", "19"}},
        // Overdue loans; with several libraries only the copies owned here.
        {{"QDFLOAN16_1", "QDFLOAN16_2", "QDFLOAN116_1", "QDFLOAN116_2"},
         "#IDBIB#INV#",
         true,
         false,
         true,
         {"7", "8", "14", "15", "16", "18", "20"}},
        {{"QDFLOAN116_1", "QDFLOAN116_2"},
         "#IDBIB#INV#",
         true,
         true,
         true,
         {"7", "8", "14", "15", "16", "18"}},
        // Valid reservations; lapsed ones (notified 5 days ago or more).
        {{"SQLPRENO"}, "", true, false, true, {"3", "4", "21", "22", "23", "24"}},
        {{"SQLPRENOSCA"}, "", true, false, true, {"5", "50"}},
        // Reservations of copies owned here for elsewhere.
        {{"SQLPRENOEST"},
         "#IDBIB#INV#",
         true,
         false,
         true,
         {"3", "4", "5", "50", "21", "22", "23", "24"}},
        {{"SQLPRENOEST"}, "#IDBIB#INV#", true, true, true, {"21", "24"}},
        {{"SQLPRENOEST"}, "#IDBIB#INV#", false, true, true, {"21", "22", "23", "24"}},
        // Lapsed notices still open, readings and deposits past due.
        {{"SQLANOMALIE"}, "#IDBIB#INV#", true, false, true, {"5", "6", "11"}},
        {{"SQLANOMALIE"}, "#IDBIB#INV#", true, true, true, {"5", "6"}},
        // Reminders due; without the letters form by the count alone.
        {{"SQLSOLLECITI"}, "", true, false, true, {"7", "14", "15", "16", "18"}},
        {{"SQLSOLLECITI"}, "", false, false, true, {"7", "14", "18"}},
    };
    for (const Case& c : cases) {
        LoanParms().TIPO_MULT = c.several;
        m_db->WorkDb()->Execute(std::string("UPDATE Q_PARPRE SET P_STPPRENOT='") +
                                (c.slipsForRes ? "S" : "N") + "'");
        for (const std::string& name : c.names) {
            SCOPED_TRACE(name + " " + c.params + (c.letters ? " letters" : " numeric") +
                         (c.several ? " several" : "") + (c.slipsForRes ? "" : " no slips"));
            const std::vector<std::string> found = Found(name, c.params, c.letters);
            EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), c.expected);
            EXPECT_EQ(found.size(), c.expected.size()) << "a row found twice";
        }
    }
    LoanParms().TIPO_MULT = false;

    // The guide's first rows, in range order.
    EXPECT_EQ(Found("SQLSEGNA", "", true), (std::vector<std::string>{"A", "B"}));
    // The direct loan has no list; an unknown name none either.
    EXPECT_EQ(BuiltInLoanQuery("QDFLOAN2_1"), "");
    EXPECT_EQ(BuiltInLoanQuery("QDFLOAN2_2"), "");
    EXPECT_EQ(BuiltInLoanQuery("QDFLOAN10_1"), "");
}

TEST_F(BuiltInLoanQueriesTest, AQueryStoredInTheDatabaseReplacesTheBuiltInOne) {
    InstallBuiltInLoanQueries();
    EXPECT_EQ(m_db->MyQuerySql("QDFLOAN5_1"), BuiltInLoanQuery("QDFLOAN5_1"));
    const std::string own = "#SQL#SELECT Q_MOVIM.* FROM Q_MOVIM WHERE M_CODICE='$COD$'";
    m_db->MyQuerySql("QDFLOAN5_1", own);
    EXPECT_EQ(m_db->MyQuerySql("QDFLOAN5_1"), own);
    const std::string sql = MakeQueryDefChain(
        *m_db, "#QUERYDEF#QDFLOAN5_1#SQL#SELECT UNK FROM MYQUERYDEF", "#COD#00000001#");
    dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
    int rows = 0;
    for (; !rs->Eof(); rs->MoveNext())
        ++rows;
    rs->Close();
    EXPECT_EQ(rows, 11) << "every movement of the patron, as the stored query says";
}

} // namespace
} // namespace kora::test
