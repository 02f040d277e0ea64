// The configuration loaded from the definition text beside the demo
// catalogue.
#include "DemoJobSupport.h"

#include "maintenance/TableLoads.h"

using namespace kora;
using namespace kora::test;

namespace {

class LoadCfgTest : public DemoJobTest {};

TEST_F(LoadCfgTest, TheTimersRunBringsTheDatabaseInLineAndKeepsItsRows) {
    AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {"INV000001"});
    InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
    const Snapshot before = Rows(m_mdb);
    SetNextAnswer(mb::IdOk);
    DbLoadCfg(true);
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_EQ(CurrentDbPath(), m_mdb) << "the shell reopens the built file";
    for (const std::string& t : Changed(before, Rows(m_mdb)))
        EXPECT_TRUE(t.rfind("MSys", 0) == 0) << t << " changed";
    EXPECT_EQ(Scalar(m_mdb, "SELECT COUNT(*) FROM CATALOGO"), "1");
    EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
}

TEST_F(LoadCfgTest, ClearingTheAuthoritiesNeedsTheMaintenanceRight) {
    Exec(m_mdb, "INSERT INTO AUTORI (NOME) VALUES ('Manzoni, Alessandro')");
    const Snapshot before = Rows(m_mdb);
    MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"DEFAULT", false}; });
    SetNextFileName(m_install.HomeFile("CATALOGO.Fld"));
    SetNextAnswer(mb::IdYes); // "Vuoi reinizializzare gli Authorities?"
    SetNextAnswer(mb::IdYes); // "ATTENZIONE: ..."
    SetNextAnswer(mb::IdOk);  // the refusal
    DbLoadCfg(false);
    EXPECT_NE(LastShownMessage().text.find("profilo di manutenzione"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

} // namespace
