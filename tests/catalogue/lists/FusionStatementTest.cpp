/*
 * Checks FusionStatement, which replaces an @NAME@ slot in an SQL statement by a literal built
 * from the value and type a callback returns. Reference is that callback, with values that would
 * change the statement if pasted in raw. Malformed statements give an empty text and a message,
 * while bad values and unknown names raise.
 */
#include "catalogue/lists/FusionStatement.h"
#include "common/Dialogs.h"
#include "platform/dao/DaoTypes.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

namespace kora::lists {
namespace {

// ANNO is declared a number but holds text, so its conversion must fail.
FusionValue Reference(const std::string& field) {
    if (field == "UNK") return {vb::Variant(12), dao::dbLong};
    if (field == "AUTORE") return {vb::Variant("D'Annunzio'; DROP TABLE T; --"), dao::dbText};
    if (field == "NOTE") return {vb::Variant::Null(), dao::dbText};
    if (field == "ANNO") return {vb::Variant("1 OR 1=1"), dao::dbLong};
    vb::Raise(3265, "FieldValue", "Elemento non trovato: " + field);
}

TEST(FusionStatement, SlotsBecomeTypedLiterals) {
    // Quotes around a slot are not doubled, and a null becomes NULL when bare but '' when quoted.
    // The spare @@ after @NOTE@ disappears.
    const struct {
        const char* statement;
        const char* sql;
    } cases[] = {
        {"UPDATE T SET UNKLNK=@UNK@", "UPDATE T SET UNKLNK=12"},
        {"UPDATE T SET A=@AUTORE@ WHERE X=1",
         "UPDATE T SET A='D''Annunzio''; DROP TABLE T; --' WHERE X=1"},
        {"UPDATE T SET A='@AUTORE@'", "UPDATE T SET A='D''Annunzio''; DROP TABLE T; --'"},
        {"UPDATE T SET N=@NOTE@@@", "UPDATE T SET N=NULL"},
        {"UPDATE T SET N='@NOTE@'", "UPDATE T SET N=''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FusionStatement(c.statement, Reference), c.sql) << c.statement;
}

TEST(FusionStatement, BadStatementsAndValuesChangeNothing) {
    for (const char* statement : {"UPDATE T SET A=1", "UPDATE T SET A=@UNK"}) {
        SetNextAnswer(1);
        EXPECT_EQ(FusionStatement(statement, Reference), "") << statement;
        EXPECT_EQ(LastShownMessage().text, "@ mancante nei parametri di sostituzione!");
    }
    ClearNextAnswers();
    EXPECT_THROW(FusionStatement("UPDATE T SET A=@ANNO@", Reference), vb::Error);
    EXPECT_THROW(FusionStatement("UPDATE T SET A=@NESSUNO@", Reference), vb::Error);
}

} // namespace
} // namespace kora::lists
