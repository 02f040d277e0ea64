// The copy a scan names: found in the database's own catalogue, in the
// loan-book table of provisional works, or nowhere; and the Enter a scanner
// sends after a full-length reading.
#include "DeskFixture.h"
#include "circulation/desk/LocalCatalogue.h"
#include "common/Hook.h"

namespace kora::test {
namespace {

using desk::KeyEnter;

// Follows a scanned inventory number from the loan desk to the place where the copy is found. The
// desk's catalogue search hook is replaced by a function that records each question and answers
// it. A named database plays a server that holds one copy, while an empty name leads to a search
// of the local catalogue. The tests type a card, an inventory number and Enter, then look at the
// panel, the loan's fields and the questions asked.
class DeskCatalogueTest : public DeskTest {
protected:
    using SearchHook = ScopedHook<std::remove_reference_t<decltype(desk::CatalogueSearchHook())>>;
    void SetUp() override {
        DeskTest::SetUp();
        // Installed after the base fixture is ready, since the function uses its loan database.
        // TearDown removes it first for the same reason.
        m_search = std::make_unique<SearchHook>(
            desk::CatalogueSearchHook(),
            [this](const std::string& db, const std::string& q, const std::string& source) {
                // Recorded before it is answered, so misses count too and the order of the
                // questions can be checked.
                m_asked.push_back(db + "|" + source + "|" + q);
                if (!db.empty()) {
                    // A server database that holds one copy.
                    desk::CatalogueHit hit;
                    // Both the database and the exact query line must match. Any other question to
                    // a named database returns an empty hit and does not fall back to the local
                    // holdings.
                    if (db == m_serverDb && q == desk::InventoryQueryLine(m_serverCopy)) {
                        hit.Count = 1;
                        hit.Fields = {{"TIT", "Il sentiero dei nidi di ragno"},
                                      {"AUT", "Calvino, Italo"},
                                      {"COLL", "S.1.1"},
                                      {"NAT", "M"},
                                      {"BID", "IT\\ICCU\\0009"}};
                    }
                    return hit;
                }
                return source == "MAIN" ? desk::SearchLocalCatalogue(*LoanDb(), q)
                                        : desk::CatalogueHit{};
            });
    }
    void TearDown() override {
        m_search.reset();
        DeskTest::TearDown();
    }
    // A title of the catalogue with one holding.
    void Catalogue(const std::string& title, const std::string& author, const std::string& inv,
                   const std::string& shelf) {
        // The values are pasted between quotes, so the arguments must not contain an apostrophe.
        LoanDb()->WorkDb()->Execute("INSERT INTO CATALOGO (TITOLO, AUTORE, ANNO) VALUES ('" +
                                    title + "', '" + author + "', '1990')");
        // The new title has the highest UNK, because the counter just assigned it. The holding is
        // then tied to it through MAINUNK.
        const long unk = Value("SELECT MAX(UNK) FROM CATALOGO").ToLong();
        LoanDb()->WorkDb()->Execute("INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, MAINUNK) VALUES ('" +
                                    inv + "', '" + shelf + "', " + std::to_string(unk) + ")");
    }
    // Upper case makes the comparison independent of how the message is written. Without an OPERA
    // message the result is empty.
    std::string Work() const {
        const desk::DeskMessage* m = m_view.messages.Find("OPERA");
        return m ? vb::UCase(m->Text) : std::string();
    }
    std::unique_ptr<SearchHook> m_search;
    std::vector<std::string> m_asked;
    std::string m_serverDb, m_serverCopy;
};

TEST_F(DeskCatalogueTest, AScannedCopyIsFoundWhereItIsCatalogued) {
    // The number 5 matches the holding INV000005 added below, 1 is known only as a provisional
    // work, and 9 is found nowhere.
    struct Case {
        const char* number;
        const char* work;
        const char* title;
        const char* shelf;
    } cases[] = {
        {"5", "OPERA PRESENTE NEL CATALOGO ELETTRONICO", "Il barone rampante", "B.2.7"},
        {"1", "OPERA PRESENTE NEL CATALOGO ELETTRONICO PROVVISORIO", "Guida alla biblioteca",
         "A.1.1"},
        {"9", "OPERA NON PRESENTE NEL CATALOGO ELETTRONICO", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Each case gets a new desk. The framework's own SetUp and TearDown enclose the loop, so
        // these two calls close the previous case and open the next.
        TearDown();
        SetUp();
        desk::LoanDesk& d = Open("LOAN2");
        Catalogue("Il barone rampante", "Calvino, Italo", "INV000005", "B.2.7");
        d.TypeCard("00000001");
        d.TypeInventory(0, c.number);
        Key(KeyEnter);
        ASSERT_EQ(m_view.Panel(), "SCHEDA");
        EXPECT_EQ(Work(), c.work);
        EXPECT_EQ(d.Vars().Tit, c.title);
        EXPECT_EQ(d.Vars().Coll, c.shelf);
        // A provisional work has a title and a shelf but does not count as being in the catalogue.
        EXPECT_EQ(d.Vars().FlagInCatalogo, std::string(c.number) == "5");
    }
}

TEST_F(DeskCatalogueTest, WithACatalogueServerTheCopyIsSoughtDatabaseByDatabase) {
    // The library's catalogue server has two databases; the copy is in the
    // second, under the library's other code.
    struct Case {
        // The databases come as one comma-separated text. The last member lists the expected
        // questions in order, each as database, source and query line.
        const char* navoDb;
        const char* altCode;
        const char* serverCopy;
        bool catalogued;
        std::vector<std::string> asked;
    } cases[] = {
        // No server: the database's own holdings, once.
        {"", "", "INV000007", false, {"|MAIN|OR\tINVENTARIO\t=\tINV000007\r\n"}},
        {"DB1, DB2",
         "",
         "INV000007",
         true,
         {"DB1|MAIN|OR\tINVENTARIO\t=\tINV000007\r\n",
          "DB2|MAIN|OR\tINVENTARIO\t=\tINV000007\r\n"}},
        {"DB1,DB2",
         "ALT",
         "ALT000007",
         true,
         {"DB1|MAIN|OR\tINVENTARIO\t=\tINV000007\r\n", "DB2|MAIN|OR\tINVENTARIO\t=\tINV000007\r\n",
          "DB1|MAIN|OR\tINVENTARIO\t=\tALT000007\r\n",
          "DB2|MAIN|OR\tINVENTARIO\t=\tALT000007\r\n"}},
        // Nowhere on the server: not the local holdings either.
        {"DB1", "", "INV000099", false, {"DB1|MAIN|OR\tINVENTARIO\t=\tINV000007\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.navoDb + std::string("/") + c.altCode);
        TearDown();
        SetUp();
        // The server's copy is always in DB2. The last case names only DB1 and must end without a
        // hit.
        m_serverDb = "DB2";
        m_serverCopy = c.serverCopy;
        desk::LoanDesk& d = Open("LOAN2");
        // Set after the desk is opened and before the inventory number is typed, because that
        // number starts the search. A typed 7 becomes INV000007.
        LoanParms().NAVODB = c.navoDb;
        LoanParms().CODBIB = "INV";
        LoanParms().CODBIBALT = c.altCode;
        d.TypeCard("00000001");
        // Drops anything asked up to now, so only the search for the inventory number is compared.
        m_asked.clear();
        d.TypeInventory(0, "7");
        Key(KeyEnter);
        // With a second code, every database is asked for INV000007 before any is asked for
        // ALT000007.
        EXPECT_EQ(m_asked, c.asked);
        EXPECT_EQ(d.Vars().FlagInCatalogo, c.catalogued);
        if (c.catalogued) {
            EXPECT_EQ(d.Vars().Tit, "Il sentiero dei nidi di ragno");
            EXPECT_EQ(d.Vars().Coll, "S.1.1");
        }
        // Cleared because the parameters outlive the case, and a leftover server name would turn
        // later local searches into server ones.
        LoanParms().NAVODB.clear();
        LoanParms().CODBIBALT.clear();
    }
}

TEST(DeskHooks, TheOtherLibraryCodeTakesThePlaceOfTheOne) {
    // The code at the front is exchanged for the other one, in both directions. With the codes A
    // and AB, the number AB12 fits both; the longer one counts, which gives A12. The result is
    // empty when neither code fits, when there is no second code, or when no number follows the
    // code.
    struct Case {
        const char *inv, *code, *alt, *other;
    } cases[] = {
        {"INV000007", "INV", "ALT", "ALT000007"},
        {"ALT000007", "INV", "ALT", "INV000007"},
        {"XYZ000007", "INV", "ALT", ""},
        {"INV000007", "INV", "", ""},
        {"AB12", "A", "AB", "A12"},
        {"INV", "INV", "ALT", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desk::OtherLibraryInventory(c.inv, c.code, c.alt), c.other) << c.inv;
    // Blanks around a name are trimmed and empty entries are dropped.
    EXPECT_EQ(desk::ServerDatabases(" DB1, ,DB2 "), (std::vector<std::string>{"DB1", "DB2"}));
    EXPECT_TRUE(desk::ServerDatabases("").empty());
}

TEST_F(DeskCatalogueTest, TheLocalSearchAnswersOnlyAnInventoryItHolds) {
    Open("LOAN2");
    Catalogue("Il barone rampante", "Calvino, Italo", "INV000005", "B.2.7");
    // Only a well-formed inventory line can match. A query by title gives nothing although the
    // title exists, and a tab inside the value breaks the line's own division into fields.
    struct Case {
        std::string query;
        int count;
    } cases[] = {
        {desk::InventoryQueryLine("INV000005"), 1},
        {desk::InventoryQueryLine("INV000006"), 0},
        // An apostrophe stays a character of the value.
        {desk::InventoryQueryLine("INV' OR ''='"), 0},
        {"OR\tTITOLO\t=\tIl barone rampante\r\n", 0},
        {desk::InventoryQueryLine("INV\t000005"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const desk::CatalogueHit hit = desk::SearchLocalCatalogue(*LoanDb(), c.query);
        EXPECT_EQ(hit.Count, c.count);
        // The fields are read only after a hit, since at() throws when a key is missing.
        if (c.count == 1) {
            EXPECT_EQ(hit.Fields.at("TIT"), "Il barone rampante");
            EXPECT_EQ(hit.Fields.at("AUT"), "Calvino, Italo");
            EXPECT_EQ(hit.Fields.at("COLL"), "B.2.7");
        }
    }
}

TEST_F(DeskCatalogueTest, TheEnterAfterAFullLengthScanIsNotTheNextPanelsConfirmation) {
    desk::LoanDesk& d = Open("LOAN2");
    // The eighth digit completes the card number, and the desk moves to the inventory panel
    // without waiting for Enter.
    d.TypeCard("00000001");
    ASSERT_EQ(m_view.Panel(), "COLL");
    // The scanner's own Enter: the empty inventory panel is not confirmed.
    Key(KeyEnter);
    EXPECT_EQ(m_view.Panel(), "COLL");
    // Still two panels: the scanner's Enter neither opened another one nor showed the same one
    // again.
    EXPECT_EQ(m_view.panels.size(), 2u);
    EXPECT_TRUE(m_backend->shown.empty()) << m_backend->shown.front();
    // The operator's Enter after typing confirms.
    d.TypeInventory(0, "1");
    Key(KeyEnter);
    EXPECT_EQ(m_view.Panel(), "SCHEDA");
    EXPECT_EQ(Count(), 0);
}

} // namespace
} // namespace kora::test
