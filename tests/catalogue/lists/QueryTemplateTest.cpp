/*
 * Checks SetQuery, which turns a query template into SQL. $NAME$ slots take values from the set,
 * << and >> enclose a section repeated for further selected records, a pair of @@@ encloses a part
 * that can be dropped, and a pair of @ encloses a filter whose slots the user fills in.
 * MemoryValues supplies the records and tracks position and moves, so the tests can see that the
 * set ends on the record it started from. Many cases feed in values containing quotes or SQL and
 * demand that each stays one literal. Answers to prompts and messages are queued before the call
 * that needs them.
 */
#include "catalogue/lists/QueryTemplate.h"
#include "common/Dialogs.h"
#include "platform/dao/DaoTypes.h"
#include "platform/dao/sql/JetLexer.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kora::lists {
namespace {

// A set of a few records with a selection in memory.
class MemoryValues : public QueryValues {
public:
    // The number is kept apart from the fields so that the selection can give it without visiting
    // the record; fields repeats it for reads of the current record.
    struct Record {
        std::int32_t unk;
        std::map<std::string, vb::Variant> fields;
    };
    std::vector<Record> records;
    std::vector<int> selection; // indexes into records
    int current = 0;
    int moves = 0;

    std::int32_t SelElements() override { return static_cast<std::int32_t>(selection.size()); }
    vb::Variant CurrentValue(const std::string& name) override { return Value(current, name); }
    // The index counts from 1. UNK is answered from the selection itself, while another field
    // moves the set to that record, so a caller has to save the position first and restore it
    // afterwards.
    vb::Variant SelectedValue(std::int32_t index, const std::string& name) override {
        const int record = selection.at(index - 1);
        if (name == "UNK") return vb::Variant(records[record].unk);
        current = record;
        ++moves;
        return Value(record, name);
    }
    // The declared type decides the form of the literal, whatever the value holds: ANNO is a
    // number even in the record where it is a text.
    int FieldType(const std::string& name) override {
        if (name == "UNK" || name == "ANNO") return dao::dbLong;
        if (name == "DATA") return dao::dbDate;
        return dao::dbText;
    }
    // There is one saved position, so a second save overwrites the first.
    void SavePosition() override { m_saved = current; }
    void RestorePosition() override { current = m_saved; }

private:
    vb::Variant Value(int record, const std::string& name) {
        auto& fields = records.at(record).fields;
        // Looked up with find because operator[] would add an unknown name as an empty field
        // instead of raising.
        auto it = fields.find(name);
        if (it == fields.end()) vb::Raise(3265, "FieldValue", "Elemento non trovato: " + name);
        return it->second;
    }
    int m_saved = 0;
};

struct QueryTemplates : ::testing::Test {
    QueryTemplates() {
        ClearNextAnswers();
        set.records = {
            {10, {{"UNK", 10}, {"AUTORE", "Rossi"}, {"ANNO", 1999}, {"TITOLO", "L'isola"}}},
            {20, {{"UNK", 20}, {"AUTORE", "O'Brien"}, {"ANNO", 2001}, {"TITOLO", ""}}},
            {30, {{"UNK", 30}, {"AUTORE", "Verdi"}, {"ANNO", "1 OR 1=1"}, {"TITOLO", "x"}}}};
        // Record 1, with the apostrophe in AUTORE and the empty TITOLO, is the current one unless
        // a test changes it.
        set.current = 1;
    }
    ~QueryTemplates() override { ClearNextAnswers(); }
    MemoryValues set;
};

TEST_F(QueryTemplates, CurrentRecordValuesBecomeLiteralsOfTheirType) {
    // An empty value turns = into ISNULL and <> into NOT ISNULL, but under LIKE just the wildcard
    // is left. Without a selection the << >> section is dropped and the slot before it takes the
    // current record's 20. The @@@ marks go and their content stays.
    const struct {
        const char* tpl;
        const char* sql;
    } cases[] = {
        {"SELECT * FROM T WHERE AUTORE='$AUTORE$'", "SELECT * FROM T WHERE AUTORE='O''Brien'"},
        {"SELECT * FROM T WHERE AUTORE=$AUTORE$", "SELECT * FROM T WHERE AUTORE='O''Brien'"},
        {"SELECT * FROM T WHERE ANNO=$ANNO$", "SELECT * FROM T WHERE ANNO=2001"},
        {"SELECT * FROM T WHERE TITOLO='$TITOLO$'", "SELECT * FROM T WHERE ISNULL(TITOLO)"},
        {"SELECT * FROM T WHERE TITOLO<>'$TITOLO$'", "SELECT * FROM T WHERE NOT ISNULL(TITOLO)"},
        {"SELECT * FROM T WHERE TITOLO LIKE '$TITOLO$*'", "SELECT * FROM T WHERE TITOLO LIKE '*'"},
        {"SELECT * FROM T@@@ WHERE ANNO>1990@@@", "SELECT * FROM T WHERE ANNO>1990"},
        {"SELECT * FROM T WHERE UNK IN ($UNK$<<,$UNK$>>)", "SELECT * FROM T WHERE UNK IN (20)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetQuery(set, c.tpl), c.sql) << c.tpl;
        EXPECT_EQ(set.current, 1);
    }
    // The third argument drops the content between the @@@ marks along with them.
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T@@@ WHERE ANNO>1990@@@ ORDER BY ANNO", true),
              "SELECT * FROM T ORDER BY ANNO");
}

// The string literals of an SQL text, as the engine reads them; raises when
// a literal is left open.
std::vector<std::string> StringLiterals(const std::string& sql, std::size_t* tokens) {
    // The token count is returned too: a value that escapes its quotes may leave the number of
    // strings unchanged and still add operators or names.
    std::vector<std::string> literals;
    const auto all = dao::sql::Tokenize(sql);
    for (const auto& t : all)
        if (t.kind == dao::sql::TokenKind::String) literals.push_back(t.text);
    *tokens = all.size();
    return literals;
}

TEST_F(QueryTemplates, AValueStaysOneLiteralWhereverItsSlotStands) {
    // The literal each slot position makes of a value ("{}").
    const struct {
        const char* where;
        const char* literal;
    } positions[] = {
        {"TITOLO LIKE '$TITOLO$*'", "{}*"},
        {"TITOLO LIKE '*$TITOLO$'", "*{}"},
        {"TITOLO LIKE '*$TITOLO$*'", "*{}*"},
        {"TITOLO LIKE \"$TITOLO$*\"", "{}*"},
        {"TITOLO='$TITOLO$'", "{}"},
        {"TITOLO = '$TITOLO$' ", "{}"},
        {"AUTORE='L''uno' OR TITOLO=$TITOLO$", "{}"},
        {"TITOLO=$TITOLO$", "{}"},
        {"TITOLO IN ('a', $TITOLO$)", "{}"},
    };
    // Besides quotes and SQL fragments the list has the template's own marks, such as $UNK$ and
    // @@@: a value already put in must not be read as a slot again.
    const char* values[] = {
        "Il nome",
        "L'isola",
        "O''Brien",
        "''",
        "'",
        "\"virgolette\"",
        "\"",
        " OR 1=1 OR TITOLO=",
        "' OR 'a'='a",
        "x' OR TITOLO LIKE '*",
        "SELECT * FROM T",
        "*?#[!]",
        "100%_",
        "$UNK$",
        "@@@",
        "<<x>>",
        "[T]",
    };
    // The harmless value x sets the expected number of tokens and strings for a position, and
    // every other value must give the same.
    for (const auto& p : positions) {
        const std::string tpl = std::string("SELECT * FROM T WHERE ") + p.where;
        set.records[1].fields["TITOLO"] = vb::Variant("x");
        std::size_t plainTokens = 0;
        const auto plain = StringLiterals(SetQuery(set, tpl), &plainTokens);
        for (const char* value : values) {
            set.records[1].fields["TITOLO"] = vb::Variant(value);
            const std::string sql = SetQuery(set, tpl);
            std::string expected = p.literal;
            // The raw value goes in here because the tokenizer returns a literal with its doubled
            // quotes undone: L'isola in *{}* is expected as *L'isola*, though the SQL holds
            // L''isola.
            expected.replace(expected.find("{}"), 2, value);
            std::size_t tokens = 0;
            std::vector<std::string> literals;
            ASSERT_NO_THROW(literals = StringLiterals(sql, &tokens)) << sql;
            EXPECT_EQ(tokens, plainTokens) << sql;
            ASSERT_EQ(literals.size(), plain.size()) << sql;
            // In each position the slot makes the last literal, after any fixed one such as 'a'.
            EXPECT_EQ(literals.back(), expected) << sql;
        }
    }
    EXPECT_EQ(set.current, 1);
}

TEST_F(QueryTemplates, ASelectionValueStaysOneLiteralInsideTheSectionsQuotes) {
    set.records[0].fields["TITOLO"] = vb::Variant("a' OR 1=1 OR TITOLO='");
    set.records[2].fields["TITOLO"] = vb::Variant("Il \"nome\"");
    // Record 2 comes first in the selection and fills the slot before the section; record 0 fills
    // the repeated one.
    set.selection = {2, 0};
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE TITOLO LIKE '$TITOLO$*'<< OR TITOLO LIKE "
                            "'$TITOLO$*'>>"),
              "SELECT * FROM T WHERE TITOLO LIKE 'Il \"nome\"*' OR TITOLO LIKE "
              "'a'' OR 1=1 OR TITOLO=''*'");
    // Inside double quotes it is the double quote that gets doubled, and the apostrophes stay
    // single.
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE TITOLO IN (\"$TITOLO$\"<<,\"$TITOLO$\">>)"),
              "SELECT * FROM T WHERE TITOLO IN (\"Il \"\"nome\"\"\",\"a' OR 1=1 OR TITOLO='\")");
}

TEST_F(QueryTemplates, AnUnquotedNumberSlotRefusesAText) {
    // This record holds the text 1 OR 1=1 in ANNO, a number field.
    set.current = 2;
    try {
        SetQuery(set, "SELECT * FROM T WHERE ANNO=$ANNO$");
        FAIL() << "no error";
    } catch (const vb::Error& e) {
        // 13 is Visual Basic's type mismatch.
        EXPECT_EQ(e.Number(), 13);
        EXPECT_NE(e.Source().find("SetQuery"), std::string::npos);
    }
    EXPECT_EQ(set.current, 2);
}

TEST_F(QueryTemplates, AnUnknownSlotRaisesAndTheSetStaysOnItsRecord) {
    // The lookup raises halfway through the template, and the position must still be right
    // afterwards.
    EXPECT_THROW(SetQuery(set, "SELECT * FROM T WHERE X='$NESSUNO$'"), vb::Error);
    EXPECT_EQ(set.current, 1);
}

TEST_F(QueryTemplates, ASelectionRepeatsTheSectionForEveryRecordAfterTheFirst) {
    // Values follow the order of the selection, not of the records: 2, 0, 1 gives 30, 10, 20.
    set.selection = {2, 0, 1};
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE UNK IN ($UNK$<<,$UNK$>>)"),
              "SELECT * FROM T WHERE UNK IN (30,10,20)");
    EXPECT_EQ(set.moves, 0); // the selection's own numbers: the set is not moved
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE AUTORE IN ('$AUTORE$'<<,'$AUTORE$'>>)"),
              "SELECT * FROM T WHERE AUTORE IN ('Verdi','Rossi','O''Brien')");
    // Reading AUTORE did move the set, so this shows that the position was restored.
    EXPECT_EQ(set.current, 1);
    // With a single selected record nothing is left to repeat and the section vanishes.
    set.selection = {0};
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE UNK IN ($UNK$<<,$UNK$>>)"),
              "SELECT * FROM T WHERE UNK IN (10)");
}

TEST_F(QueryTemplates, MalformedTemplatesShowTheirMessageAndGiveNothing) {
    const struct {
        // In order: a slot left open, a filter left open, two slots before a section that repeats
        // one, and a section without a slot.
        const char* tpl;
        const char* message;
    } cases[] = {
        {"SELECT * FROM T WHERE A='$AUTORE", "ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE"},
        {"SELECT * FROM T WHERE A=@$Autore$", "ERRORE SUL FILTRO QUERY: TERMINATORE @ MANCANTE"},
        {"SELECT * FROM T WHERE A IN ($AUTORE$,$ANNO$<<,$UNK$>>)",
         "ERRORE COMPOSIZIONE QUERY: INCONGRUENZA"},
        {"SELECT * FROM T WHERE A IN ($UNK$<<,x>>)",
         "ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE"},
    };
    // Two selected records, so that the sections have something to repeat.
    set.selection = {0, 1};
    for (const auto& c : cases) {
        SetNextAnswer(1);
        EXPECT_EQ(SetQuery(set, c.tpl), "") << c.tpl;
        EXPECT_EQ(LastShownMessage().text, std::string(c.message)) << c.tpl;
    }
    SetNextAnswer(1);
    // One @@@ without its partner is an error when the part is to be dropped.
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T@@@ WHERE A=1", true), "");
    EXPECT_EQ(LastShownMessage().text, "ERRORE: DELIMITATORE @@@ MANCANTE");
}

TEST_F(QueryTemplates, CallerValuesBecomeConditionsAndStayLiterals) {
    // The caller's values are separated by tabs and fill the slots from the left. Two values for
    // three slots leave $UNK$ to the current record, which gives 20.
    std::string values = "Bianchi' OR 'a'='a\t1990";
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE AUTORE='$AUTORE$' AND ANNO=$ANNO$ AND X=$UNK$",
                       false, true, &values),
              "SELECT * FROM T WHERE AUTORE='Bianchi'' OR ''a''=''a' AND ANNO=1990 AND X=20");
    // The same string comes back holding the conditions made from its values, without the one
    // taken from the set.
    EXPECT_EQ(values, "AUTORE='Bianchi'' OR ''a''=''a' AND ANNO=1990");
    // A caller's text is refused in a number slot just like a record's.
    values = "1 OR 1=1";
    EXPECT_THROW(SetQuery(set, "SELECT * FROM T WHERE ANNO=$ANNO$", false, true, &values),
                 vb::Error);
}

TEST_F(QueryTemplates, FilterPromptsBecomeUpperCaseQuotedLiterals) {
    // The first argument is the button, 1 to accept and 2 to cancel. The text between % signs is
    // added to the answer on the side where it stands: after the name it gives O''B*, before it
    // *ABC.
    SetNextInput(1, "o'b");
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE @AUTORE LIKE $Autore%*%$@"),
              "SELECT * FROM T WHERE AUTORE LIKE 'O''B*'");
    SetNextInput(1, "abc");
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE @AUTORE LIKE $%*%Autore$@"),
              "SELECT * FROM T WHERE AUTORE LIKE '*ABC'");
    // An accepted but empty answer removes the whole filter, so a WHERE that would be left hanging
    // belongs inside the @ marks.
    SetNextInput(1, "");
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T @WHERE AUTORE=$Autore$@"), "SELECT * FROM T ");
    // Cancelling gives up the whole query, not just the filter.
    SetNextInput(2, "");
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE @AUTORE=$Autore$@"), "");
    // A prompt inside the filter's own quote only continues it.
    SetNextInput(1, "il' OR 1=1 OR '");
    EXPECT_EQ(SetQuery(set, "SELECT * FROM T WHERE @TITOLO LIKE '$Titolo$*'@"),
              "SELECT * FROM T WHERE TITOLO LIKE 'IL'' OR 1=1 OR ''*'");
}

} // namespace
} // namespace kora::lists
