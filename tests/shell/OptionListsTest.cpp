// The three lists a database opening builds: hot keys, keys of the
// database options, index slots, and the loan and query lists.
#include "shell/OptionLists.h"
#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"

#include <gtest/gtest.h>

using namespace kora;
using namespace kora::shell;

// A function key's code is 111 plus its number, so F5 gives 116 and F12 gives 123; F0 follows the
// same sum to 111. The modifiers give 1 for SHIFT, 2 for CTRL and 4 for ALT. Text that cannot be
// read, lower case included, gives 0 for both values: "ctrl+F2" does not keep its F2.
TEST(HotKey, FunctionKeysAndModifiers) {
    struct Case {
        const char* text;
        int keyCode;
        int shift;
    } cases[] = {
        {"F5", 116, 0},     {"CTRL+F2", 113, 2}, {"SHIFT+F12", 123, 1},
        {"ALT+F1", 112, 4}, {"F0", 111, 0},      {"F05", 116, 0},
        {"FA", 0, 0},       {"f5", 0, 0},        {"A", 0, 0},
        {"ctrl+F2", 0, 0},  {"", 0, 0},          {"F99999999", 0, 0},
    };
    for (const Case& c : cases) {
        HotKey k = ParseHotKey(c.text);
        EXPECT_EQ(k.KeyCode, c.keyCode) << c.text;
        EXPECT_EQ(k.Shift, c.shift) << c.text;
    }
}

TEST(MenuInit, KeysByKindSlotsAndFlags) {
    MenuItemCollection items;
    // '#' parts the items and '/' their options; the '#' at the end makes no fourth item. An
    // item's key is its name followed by its /F kind, so the two LIBRI entries stand side by side
    // as LIBRI2 and LIBRI1. In /I a tab parts the slots and a comma parts field from shown name;
    // AUTORE has no comma and serves as both.
    MenuInit("LIBRI/F=2/C=Libri/K=SHIFT+F5/I=TITOLO,Per titolo\tAUTORE/NODELETE#LIBRI/F=1#[UTENTI] "
             "lettori/ISPOSSE#",
             items);
    ASSERT_EQ(items.Count(), 3);
    MenuItemRef* mask = items.Find("LIBRI2");
    ASSERT_TRUE(mask);
    EXPECT_EQ((*mask)->Caption, "Libri");
    EXPECT_EQ((*mask)->KeyCode, 116);
    EXPECT_EQ((*mask)->Shift, 1);
    EXPECT_EQ((*mask)->Indexes(0), "TITOLO");
    EXPECT_EQ((*mask)->IndexNames(0), "Per titolo");
    EXPECT_EQ((*mask)->Indexes(1), "AUTORE");
    EXPECT_EQ((*mask)->IndexNames(1), "AUTORE");
    EXPECT_EQ((*mask)->Indexes(7), "") << "a slot that does not exist reads empty";
    EXPECT_TRUE((*mask)->NoDelete);
    EXPECT_TRUE(items.Find("LIBRI1"));
    MenuItemRef* users = items.Find("UTENTI");
    ASSERT_TRUE(users) << "kind 0 keyed by its name alone";
    EXPECT_EQ((*users)->Caption, "Utenti");
    EXPECT_EQ((*users)->Index, 3);
    EXPECT_TRUE((*users)->IsPosse);

    // A new call replaces what the collection held, so an empty text empties it.
    MenuInit("", items);
    EXPECT_EQ(items.Count(), 0);
}

TEST(MenuInit, ADuplicateKeyNamesIt) {
    MenuItemCollection items;
    ErrClear(true);
    try {
        MenuInit("LIBRI/F=2#LIBRI/F=2", items);
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        // 457 is Visual Basic's number for a key already in a collection.
        EXPECT_EQ(e.Number(), 457);
        EXPECT_NE(std::string(e.what()).find("LIBRI2"), std::string::npos) << e.what();
    }
    ErrClear(true);
}

TEST(MenuInit, MainTableByNameWhenTheDatabaseNamesOne) {
    MenuItemCollection items;
    // The name given here decides, whatever its case and despite the space after CATALOGO, and it
    // overrules AUTORI's own /MAINTABLE.
    MenuInit("CATALOGO /F=2#AUTORI/F=2/MAINTABLE", items, 0, "catalogo");
    EXPECT_TRUE((*items.Find("CATALOGO2"))->MainTable);
    EXPECT_FALSE((*items.Find("AUTORI2"))->MainTable);
}

TEST(CommandLists, LoansAndQueries) {
    CommandCollection loans;
    LoanOptionsInit("LOAN1/C=PRESTITO/K=ctrl+f3#LOAN1/C=altro#LOAN2/C=rientro/H=Rientro dei volumi",
                    loans, true);
    ASSERT_EQ(loans.Count(), 2) << "a repeated name keeps the first";
    EXPECT_EQ((*loans.Find("LOAN1"))->Caption, "Prestito");
    EXPECT_EQ((*loans.Find("LOAN1"))->KeyCode, 114) << "upper-cased before reading";
    EXPECT_EQ((*loans.Find("LOAN1"))->Shift, 2);
    EXPECT_EQ((*loans.Find("LOAN2"))->Label, "Rientro dei volumi");
    LoanOptionsInit("LOAN1/C=PRESTITO", loans, false);
    EXPECT_EQ(loans.Count(), 0) << "no loans, no loan options";

    CommandCollection queries;
    // The part of /Q before the first comma becomes QUERYDEF and the rest SQL. RECENTI has no /H,
    // so its label repeats the caption; NUDA has no /T, so its own name stands as TABLE.
    QueryInit("RECENTI/C=ultimi/T=CATALOGO/Q=QTITOLI,SELECT * FROM CATALOGO#NUDA,SELECT 1",
              queries);
    ASSERT_EQ(queries.Count(), 2);
    const CommandItem& q = **queries.Find("RECENTI");
    EXPECT_EQ(q.Caption, "Ultimi");
    EXPECT_EQ(q.Label, "Ultimi");
    EXPECT_EQ(GetParam(q.Argument, "SQL"), "SELECT * FROM CATALOGO");
    EXPECT_EQ(GetParam(q.Argument, "TABLE"), "CATALOGO");
    EXPECT_EQ(GetParam(q.Argument, "QUERYDEF"), "QTITOLI");
    EXPECT_EQ(GetParam((*queries.Find("NUDA"))->Argument, "TABLE"), "NUDA");
}
