// The layer's errors: Jet's numbers, Italian texts with the offending name.
#include <gtest/gtest.h>

#include "platform/dao/sql/DaoError.h"

namespace {

// Three cases pass an empty detail or an unlisted number, which a plain substitution would get
// wrong. For 3075 with no detail the text still has to contain "espressione.", and 3999, absent
// from the list in the next test, must at least show its own number.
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
            // A '|' would be an unfilled placeholder and '' a pair of quotes around a missing
            // name, so both are refused in every case, with or without a detail.
            EXPECT_EQ(e.Description().find('|'), std::string::npos);
            EXPECT_EQ(e.Description().find("''"), std::string::npos) << e.Description();
        }
    }
}

// ErrorText gets the number alone, so the text has to read well without a detail too: a ": ."
// would be the gap where one belonged.
TEST(JetSqlError, EveryNumberTheLayerRaisesHasItsOwnText) {
    for (int n : {3000, 3001, 3003, 3010, 3012, 3015, 3020, 3021, 3022, 3024, 3026, 3027, 3034,
                  3035, 3044, 3045, 3046, 3058, 3061, 3065, 3070, 3075, 3078, 3125, 3131, 3142,
                  3159, 3163, 3164, 3167, 3170, 3186, 3187, 3188, 3189, 3191, 3197, 3204, 3211,
                  3212, 3218, 3219, 3251, 3259, 3260, 3261, 3262, 3264, 3265, 3270, 3274, 3280,
                  3283, 3284, 3314, 3315, 3343, 3356, 3367, 3372, 3384, 3420, 3421, 3464}) {
        const std::string text = dao::ErrorText(n);
        EXPECT_EQ(text.find("del motore di database"), std::string::npos) << n << ": " << text;
        EXPECT_EQ(text.find(": ."), std::string::npos) << n << ": " << text;
    }
}

// The second list matters as much as the first: 3045, 3197 and 3356 are also numbers of the layer,
// yet must not count as busy.
TEST(JetSqlError, BusyArchiveNumbers) {
    for (int n : {3046, 3186, 3187, 3188, 3189, 3211, 3212, 3218, 3260, 3261, 3262})
        EXPECT_TRUE(dao::IsBusyError(n)) << n;
    for (int n : {0, 3021, 3022, 3045, 3356, 3197})
        EXPECT_FALSE(dao::IsBusyError(n)) << n;
}

} // namespace
