// The layer's errors: Jet's numbers, Italian texts with the offending name.
#include <gtest/gtest.h>

#include "platform/dao/sql/DaoError.h"

namespace {

TEST(JetSqlError, RaiseCarriesNumberSourceAndDetail) {
    struct Case {
        int number;
        const char* object;
        const char* detail;
        const char* contains;
    } cases[] = {
        {3078, "Database", "CLIENTI", "'CLIENTI'"},
        {3265, "Fields", "NOME", "NOME"},
        {3021, "Recordset", "", "Nessun record corrente"},
        {3170, "Workspace", "Paradox 4.X;", "Paradox 4.X;"},
        {3075, "Database", "", "espressione."},
        {3999, "Database", "x", "3999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        try {
            dao::Raise(c.number, c.object, c.detail);
            ADD_FAILURE() << "no throw";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), c.number);
            EXPECT_EQ(e.Source(), std::string("DAO.") + c.object);
            EXPECT_NE(e.Description().find(c.contains), std::string::npos) << e.Description();
            EXPECT_EQ(e.Description().find('|'), std::string::npos);
            EXPECT_EQ(e.Description().find("''"), std::string::npos) << e.Description();
        }
    }
}

TEST(JetSqlError, BusyArchiveNumbers) {
    for (int n : {3046, 3186, 3187, 3188, 3189, 3211, 3212, 3218, 3260, 3261, 3262}) EXPECT_TRUE(dao::IsBusyError(n)) << n;
    for (int n : {0, 3021, 3022, 3045, 3356, 3197}) EXPECT_FALSE(dao::IsBusyError(n)) << n;
}

} // namespace
