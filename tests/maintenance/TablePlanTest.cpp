// The table plan of the demo catalogue and of a catalogue whose main table
// has child tables, one of them with a child of its own.

#include <gtest/gtest.h>

#include "AccessTestSupport.h"
#include "catalogue/lists/TablePlan.h"

namespace kora {
namespace {

class TablePlanTest : public test::AccessTest {
protected:
    // The catalogue is made by each test, from the demo's definition or an edited one.
    void SetUp() override { DefinitionTest::SetUp(); }
    std::vector<lists::PlanEntry> Plan(bool withHoldings, int& holdings) {
        DbObj& db = Open();
        std::vector<lists::PlanEntry> plan(1);
        plan[0].Set = db.OpenRecordset("PLAN", "CATALOGO", 1, "PRIMARY", true);
        plan[0].Fields = db.MFIELDS(plan[0].Set);
        plan[0].Links = db.LTABLES(plan[0].Set);
        plan[0].TableName = "Catalogo";
        holdings = lists::BuildTablePlan("PLAN", db, plan, withHoldings);
        return plan;
    }
    void WithChildTables() {
        const std::string eol = "\r\n";
        std::string text = test::Edited(
            m_folder.Text(), "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,",
            "\t\tVOLUMI/ISCHILD/L=Volumi,SELECT * FROM VOLUMI WHERE VOLUMI.UNKLNK=$UNK$#" + eol +
                "\t\tALLEGATI/ISCHILD/L=Allegati,SELECT * FROM ALLEGATI WHERE "
                "ALLEGATI.UNKLNK=$UNK$#" +
                eol + "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,");
        const std::string child =
            [&](const std::string& name, const std::string& links) {
                return "BEGIN TABLE " + name + " /C=" + name + eol + "\tBEGIN FIELDS" + eol +
                       "\t\t200,TITOLO,[TXT],250" + eol + "\t\t960,UNKLNK,4" + eol +
                       "\tEND FIELDS" + eol + links + "END TABLE" + eol + eol;
            }("VOLUMI", "\tBEGIN LINKEDTABLES" + eol +
                            "\t\tPARTI/ISCHILD/L=Parti,SELECT * FROM PARTI WHERE "
                            "PARTI.UNKLNK=$UNK$#" +
                            eol + "\tEND LINKEDTABLES" + eol);
        auto leaf = [&](const std::string& name) {
            return "BEGIN TABLE " + name + " /C=" + name + eol + "\tBEGIN FIELDS" + eol +
                   "\t\t200,TITOLO,[TXT],250" + eol + "\t\t960,UNKLNK,4" + eol + "\tEND FIELDS" +
                   eol + "END TABLE" + eol + eol;
        };
        text = test::Edited(text, "BEGIN TABLE POSSEDUTO ",
                            child + leaf("ALLEGATI") + leaf("PARTI") + "BEGIN TABLE POSSEDUTO ");
        m_folder.SetText(text);
        ASSERT_EQ(test::Create(m_folder.Fld()), "");
    }
};

TEST_F(TablePlanTest, TheDemoCatalogueAndItsHoldings) {
    ASSERT_EQ(test::Create(m_folder.Fld()), "");
    int holdings = 0;
    std::vector<lists::PlanEntry> plan = Plan(true, holdings);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(holdings, 1);
    EXPECT_EQ(plan[0].TableName, "CATALOGO");
    EXPECT_EQ(plan[0].ChildCount, 1);
    EXPECT_EQ(plan[0].FirstChild, 1);
    EXPECT_EQ(plan[0].HoldingsEntry, 1);
    EXPECT_EQ(plan[1].TableName, "POSSEDUTO");
    EXPECT_TRUE(plan[1].Holdings);
    EXPECT_EQ(plan[1].Parent, 0);
    EXPECT_EQ(plan[1].HoldingsEntry, 1) << "its link in the main table's links";
    EXPECT_NE(plan[1].SQL.find("POSSEDUTO.MAINUNK=$UNK$"), std::string::npos) << plan[1].SQL;
    EXPECT_FALSE(plan[1].Set.empty());
    ASSERT_TRUE(plan[1].Fields);

    plan = Plan(false, holdings);
    EXPECT_EQ(plan.size(), 1u);
    EXPECT_EQ(holdings, -1);
    EXPECT_EQ(plan[0].HoldingsEntry, -1) << "a holdings link left out";
}

TEST_F(TablePlanTest, ChildrenAreConsecutiveAndGrandchildrenFollowThem) {
    WithChildTables();
    int holdings = 0;
    std::vector<lists::PlanEntry> plan = Plan(false, holdings);
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(holdings, -1);
    EXPECT_EQ(plan[0].ChildCount, 2);
    EXPECT_EQ(plan[0].FirstChild, 1);
    EXPECT_EQ(plan[1].TableName, "VOLUMI");
    EXPECT_EQ(plan[2].TableName, "ALLEGATI");
    EXPECT_EQ(plan[3].TableName, "PARTI");
    EXPECT_EQ(plan[3].Parent, 1);
    EXPECT_EQ(plan[1].ChildCount, 1);
    EXPECT_EQ(plan[1].FirstChild, 3);
    EXPECT_EQ(plan[2].ChildCount, 0);
    EXPECT_EQ(plan[1].Link, 1);
    EXPECT_EQ(plan[2].Link, 2);

    plan = Plan(true, holdings);
    ASSERT_EQ(plan.size(), 5u);
    EXPECT_EQ(holdings, 3);
    EXPECT_EQ(plan[3].TableName, "POSSEDUTO");
    EXPECT_EQ(plan[4].TableName, "PARTI");
    EXPECT_EQ(plan[0].ChildCount, 3);
}

TEST_F(TablePlanTest, AMainTableThatIsItsOwnChildStopsAfterAFewLevels) {
    std::string text = test::Edited(m_folder.Text(), "\t\t700,AUTORE,[TXT],120\r\n",
                                    "\t\t700,AUTORE,[TXT],120\r\n\t\t960,UNKLNK,4\r\n");
    m_folder.SetText(test::Edited(text, "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,",
                                  "\t\tCATALOGO/ISCHILD/L=Parti,SELECT * FROM CATALOGO WHERE "
                                  "CATALOGO.UNKLNK=$UNK$#\r\n\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,"));
    ASSERT_EQ(test::Create(m_folder.Fld()), "");
    int holdings = 0;
    std::vector<lists::PlanEntry> plan = Plan(false, holdings);
    ASSERT_EQ(plan.size(), 8u);
    for (std::size_t i = 1; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].TableName, "CATALOGO");
        EXPECT_EQ(plan[i].Parent, static_cast<int>(i) - 1);
    }
    EXPECT_EQ(plan.back().ChildCount, 0);
}

} // namespace
} // namespace kora
