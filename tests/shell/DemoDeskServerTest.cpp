// The desk's search of a scanned copy on the demo as the program wires it:
// through the catalogue server "QCLISVR.QSRV" when the library names its
// databases, among the demo's own holdings when it names none.
#include "ShellTestSupport.h"
#include "circulation/desk/DeskHooks.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/windows/LoanDeskRegistration.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "maintenance/CatalogueServer.h"
#include "shell/DemoCatalogue.h"
#include "shell/ShellCatalogueServer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace kora;

namespace {

// Searches a scanned inventory number through the same hook the desk calls, once against the
// server's database and once among the demo's holdings. SetUp makes the demo, adds inventory
// numbers to the server's data, opens the loans on a shared database, installs the server maker
// and puts the access data into the loan parameters. All of these are global, so TearDown takes
// them back before the next test. Search() then needs only a database name and an inventory
// number.
class DemoDeskServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
        // The demo's server with the library's copies by inventory.
        const std::string db = m_install.Home() + "/server/NAVO.db";
        sqlite3* s = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &s), SQLITE_OK);
        // FIELDVALUES rows read record, field, value. Record 3 gets INV000007 and the shelf mark
        // C.3.7; records 4 and 5 share INV000008, which gives the case with two hits.
        ASSERT_EQ(sqlite3_exec(s,
                               "INSERT INTO FIELDS VALUES (29, 'INVENTARIO'), (3, 'COLLOCAZIONE');"
                               "INSERT INTO FIELDVALUES VALUES (3, 29, 'INV000007'),"
                               " (3, 3, 'C.3.7'), (4, 29, 'INV000008'), (5, 29, 'INV000008');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(s);
        LoanHostMode() = HostMain;
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(m_install.HomeFile("CATALOGO.MDB"));
        // Shared before the Loans object is made and opened, so that the engine finds this
        // database.
        Loans::ShareDatabase(m_db);
        m_loans = std::make_unique<Loans>();
        m_loans->OpenDatabase();
        CatalogueServerHook().Install(MakeShellCatalogueServer);
        // The lambda holds the fixture's this pointer and asks for the loans at each call. It must
        // not be called once the fixture is gone, hence the reset of the search hook in TearDown.
        RegisterLoanDesk([this] { return m_loans.get(); });
        LoanParmsRecord& p = LoanParms();
        p.NAVOREGISTRY = m_install.Home() + "/server/CATALOGO.qrg";
        p.NAVOUSER = "ADMIN";
        p.NAVOPASSWORD = "navo62";
    }
    // Hooks go first, since they lead to the loans, then the loans, then the database they work
    // on.
    void TearDown() override {
        LoanParms().NAVOREGISTRY.clear();
        CatalogueServerHook().Reset();
        desk::CatalogueSearchHook().Reset();
        m_loans.reset();
        // TearDown also runs when an ASSERT stopped SetUp early, and m_db may then still be null.
        if (m_db) m_db->ShutDown();
        m_db.reset();
        Loans::ShareDatabase(nullptr);
        LoanHostMode() = 0;
        ErrClear(true);
    }
    // An empty database name chooses the demo's own holdings instead of the server.
    desk::CatalogueHit Search(const std::string& database, const std::string& inventory) {
        return desk::CatalogueSearchHook()(database, desk::InventoryQueryLine(inventory), "MAIN");
    }

    test::Installation m_install;
    DbObjRef m_db;
    std::unique_ptr<Loans> m_loans;
};

TEST_F(DemoDeskServerTest, AScannedCopyIsFoundOnTheServerOrAmongTheDemosHoldings) {
    struct Case {
        const char* database; // "" no server
        const char* inventory;
        int count;
        const char* title;
        const char* shelf;
    } cases[] = {
        {"DB1", "INV000007", 1, "Il barone rampante", "C.3.7"},
        {"DB1", "INV000009", 0, "", ""},
        // Two records with one inventory: the desk refuses it as not unique.
        {"DB1", "INV000008", 2, "", ""},
        // No server: the demo's own holdings, which know no INV000007.
        {"", "INV000007", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.database) + " " + c.inventory);
        const desk::CatalogueHit hit = Search(c.database, c.inventory);
        EXPECT_EQ(hit.Count, c.count);
        // Fields are looked at only for a single hit; with none or two there is no one record to
        // describe, and at() would throw on a missing name.
        if (c.count == 1) {
            EXPECT_EQ(hit.Fields.at("TIT"), c.title);
            EXPECT_EQ(hit.Fields.at("AUT"), "Calvino, Italo");
            EXPECT_EQ(hit.Fields.at("COLL"), c.shelf);
            EXPECT_EQ(hit.Fields.at("NAT"), "M");
            EXPECT_EQ(hit.Fields.at("BID"), "IT\\ICCU\\0003");
        }
    }
}

} // namespace
