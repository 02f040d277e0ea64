/*
 * Fills query templates with values and returns finished SQL text. SetQuery remembers the set's
 * position, builds an Expansion and passes it to Expand, which settles the optional and repeated
 * parts, has ExpandQueryTemplate put the filter's questions to the operator, and then walks the
 * text from left to right. The output written so far steers the rest: QuotingAtEnd reads it to
 * tell whether a value must be a whole literal or continue an open quote, and Slot may take its
 * tail back to rebuild a comparison. A template error or a cancelled prompt travels as Refused and
 * ends as an empty string.
 */
#include "catalogue/lists/QueryTemplate.h"

#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"
#include "data/access/DbObj.h"
#include "data/definition/FieldValues.h"
#include "data/definition/SwitchStrings.h"
#include "data/definition/ValueMasks.h"
#include "platform/dao/DaoTypes.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <vector>

namespace kora::lists {

namespace {

// A refusal: the message was shown, the caller opens nothing.
struct Refused {};

// Does not return, so Expand can use a position it has found without another check. The message is
// shown before the throw because SetQuery catches Refused silently.
[[noreturn]] void Refuse(const std::string& message) {
    ShowMessage(message);
    throw Refused{};
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

void TrimRight(std::string& text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

std::string Trim(std::string text) {
    TrimRight(text);
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Takes the operand that ends the output: the characters back to a blank or
// "(" (the output must hold one).
std::string TakeOperand(std::string& output) {
    // Trailing blanks go first, otherwise the scan would stop at once and yield an empty operand.
    // From "WHERE (Code=" this takes "Code=" and leaves "WHERE (".
    TrimRight(output);
    std::size_t at = output.size();
    while (at > 0 && output[at - 1] != ' ' && output[at - 1] != '(')
        --at;
    // The scan reached the start of the output, as when a template begins with the comparison
    // itself, so nothing bounds the operand.
    if (at == 0) vb::Raise(5, "SetQuery", "Operando senza delimitatore nella query");
    std::string operand = output.substr(at);
    output.erase(at);
    return operand;
}

// Empty text gives no items, but empty pieces between tabs are kept so that positions still match
// the slots: "12", TAB, TAB, "7" gives three items with an empty one in the middle.
std::vector<std::string> SplitTabs(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', at);
        items.push_back(text.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return items;
        at = tab + 1;
    }
}

// A value written inside the literal or name the template has opened: it
// may only continue it, never close it.
std::string InsideLiteral(const std::string& text, Quoting quoting) {
    switch (quoting) {
    case Quoting::Apostrophe:
        return EscapeQuotes(text);
    case Quoting::DoubleQuote:
        return vb::Replace(text, "\"", "\"\"");
    case Quoting::Bracket:
        // Quotes are doubled to stay inside their literal; for a bracketed name no such form is
        // used, so a "]" that would end the name raises 13.
        if (text.find(']') != std::string::npos)
            vb::Raise(13, "SetQuery", "Valore non valido per un nome della query: " + text);
        return text;
    case Quoting::Bare:
        break;
    }
    return text;
}

// Accepts an optional sign, digits and at most one decimal part after a point or comma: "-3,5"
// passes, while ".5", "1e5" and "1.000,5" do not.
bool IsNumberText(const std::string& text) {
    static const std::regex number(R"(^[+-]?[0-9]+([.,][0-9]+)?$)");
    return std::regex_match(text, number);
}

// State of one SetQuery call. With selected at 0 the slots read the current record and may be
// overridden by items; above 0 they read the selection and items is ignored. nextItem and
// conditions only grow, so an Expansion cannot be reused for a second template.
struct Expansion {
    QueryValues& set;
    std::int32_t selected;
    std::vector<std::string> items;
    std::size_t nextItem = 0;
    std::string conditions;

    vb::Variant ValueOf(const std::string& name, std::int32_t record) {
        return selected > 0 ? set.SelectedValue(record, name) : set.CurrentValue(name);
    }

    // One value slot of a segment, with the output so far.
    void Slot(std::string& output, const std::string& name, std::string& after) {
        // In a selection "UNK" stands for the record number and need not be a field, so its type
        // is fixed here instead of being looked up.
        const int type = name == "UNK" && selected > 0 ? dao::dbLong : set.FieldType(name);
        std::string item;
        // The counter advances even when the item is empty or the list has run out, so slots and
        // items stay aligned by position. A slot with an empty item falls back to the current
        // record's value.
        if (selected == 0 && nextItem < items.size()) item = items[nextItem];
        if (selected == 0) ++nextItem;
        vb::Variant value = selected > 0 ? ValueOf(name, 1) : set.CurrentValue(name);
        if (!item.empty()) value = vb::Variant(item);
        // The slot takes the quoting of where it stands.
        const Quoting quoting = QuotingAtEnd(output);
        // Enclosed means the template's apostrophes hold nothing but this slot, as in '$Code$'.
        // Then the quotes may be dropped and replaced by a complete literal; in 'A$Code$' they may
        // not.
        const bool enclosed = quoting == Quoting::Apostrophe && !output.empty() &&
                              output.back() == '\'' && !after.empty() && after.front() == '\'';
        const std::string text =
            value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
        if (!item.empty() && (quoting == Quoting::Bare || enclosed)) {
            // A caller's value becomes a condition of its own: the operand
            // and operator before the slot, then the value's literal.
            if (enclosed) {
                output.pop_back();
                after.erase(0, 1);
            }
            // Moves the operator off the output one character at a time from the right, inserting
            // in front so that "<>" keeps its order. For "WHERE Code = " and the text value 12, op
            // becomes "=", the operand "Code", and the condition "Code='12'".
            std::string op;
            TrimRight(output);
            while (!output.empty() && std::string("=<>").find(output.back()) != std::string::npos) {
                op.insert(op.begin(), output.back());
                output.pop_back();
            }
            std::string operand = TakeOperand(output);
            const std::string condition = operand + op + SlotLiteral(value, type, false);
            output += condition;
            conditions += (conditions.empty() ? "" : " AND ") + condition;
            return;
        }
        if (quoting != Quoting::Bare) {
            // Inside a literal that holds more than the slot, or inside a
            // name: the value continues it, empty or not.
            if (!text.empty() || !enclosed) {
                output += InsideLiteral(text, quoting);
                return;
            }
        } else if (!text.empty()) {
            output += SlotLiteral(value, type, false);
            return;
        }
        // An empty value compares as a missing one.
        std::string operand = TakeOperand(output);
        std::string quote;
        if (!operand.empty() && operand.back() == '\'') {
            quote = "'";
            operand.pop_back();
        }
        auto ends = [&](const std::string& tail) {
            return operand.size() >= tail.size() &&
                   operand.compare(operand.size() - tail.size(), tail.size(), tail) == 0;
        };
        // "<>" and "=" are the endings looked for, since a comparison with a missing value has to
        // be written as a test for it.
        if (ends("<>") || ends("=")) {
            const bool isNot = ends("<>");
            operand.erase(operand.size() - (isNot ? 2 : 1));
            output += (isNot ? "NOT ISNULL(" : "ISNULL(") + operand + ")";
            if (!after.empty() && after.front() == '\'') after.erase(0, 1);
        } else {
            // Without such an ending the text goes back as it was, with the apostrophe that was
            // set aside, so an opening quote still meets its closing one.
            output += operand + quote;
        }
    }
};

std::size_t Find(const std::string& text, const std::string& mark, std::size_t from = 0) {
    return text.find(mark, from);
}

// The order of the steps matters. "@@@" has to be settled before the search for a single "@",
// which would otherwise match inside it, and the filter is expanded before the slots because both
// use "$" as their mark.
std::string Expand(Expansion& e, std::string text, bool showAll, bool withValues) {
    // Restriction part.
    if (withValues || !showAll) {
        // The restriction applies here, so its marks go and the text between them stays. Given
        // values keep it even with showAll.
        for (std::size_t at; (at = Find(text, "@@@")) != std::string::npos;)
            text.erase(at, 3);
    } else if (std::size_t first = Find(text, "@@@"); first != std::string::npos) {
        const std::size_t second = Find(text, "@@@", first + 3);
        if (second == std::string::npos) Refuse("ERRORE: DELIMITATORE @@@ MANCANTE");
        text.erase(first, second + 3 - first);
    }
    // Without a selection the repeated sections go.
    if (e.selected == 0) {
        for (std::size_t at; (at = Find(text, "<<")) != std::string::npos;) {
            const std::size_t end = Find(text, ">>", at + 2);
            if (end == std::string::npos) Refuse("ERRORE: DELIMITATORE >> MANCANTE");
            text.erase(at, end + 2 - at);
        }
    }
    // The first filter.
    if (std::size_t at = Find(text, "@"); at != std::string::npos) {
        const std::size_t end = Find(text, "@", at + 1);
        if (end == std::string::npos) Refuse("ERRORE SUL FILTRO QUERY: TERMINATORE @ MANCANTE");
        std::string filter = text.substr(at + 1, end - at - 1);
        std::string lastAnswer;
        // ExpandQueryTemplate has shown its own message, or the operator cancelled, so Refused is
        // thrown without another message.
        if (ExpandQueryTemplate(filter, lastAnswer)) throw Refused{};
        text = text.substr(0, at) + filter + text.substr(end + 1);
    }
    // Segments, each perhaps followed by a repeated section.
    std::string output;
    // Each round handles the text up to a "<<" and the section after it, then goes on behind the
    // ">>". A round without a section is the last one.
    while (!text.empty()) {
        const std::size_t open = Find(text, "<<");
        std::string segment = open == std::string::npos ? text : text.substr(0, open);
        std::string rest = open == std::string::npos ? std::string() : text.substr(open);
        if (!rest.empty() && Find(rest, ">>") == std::string::npos)
            Refuse("ERRORE COMPOSIZIONE QUERY: TERMINATORE >> MANCANTE");
        std::vector<std::string> names;
        for (;;) {
            const std::size_t dollar = Find(segment, "$");
            if (dollar == std::string::npos) break;
            output += segment.substr(0, dollar);
            const std::size_t close = Find(segment, "$", dollar + 1);
            if (close == std::string::npos)
                Refuse("ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE");
            const std::string name = segment.substr(dollar + 1, close - dollar - 1);
            // The names are kept for the section that follows, whose slots take their fields by
            // position.
            names.push_back(name);
            segment.erase(0, close + 1);
            e.Slot(output, name, segment);
        }
        output += segment;
        if (rest.empty()) break;
        const std::size_t end = Find(rest, ">>");
        std::string section = rest.substr(2, end - 2);
        text = rest.substr(end + 2);
        std::vector<std::string> pieces;
        std::size_t slots = 0;
        for (;;) {
            const std::size_t dollar = Find(section, "$");
            if (dollar == std::string::npos) break;
            const std::size_t close = Find(section, "$", dollar + 1);
            if (close == std::string::npos)
                Refuse("ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE");
            // Only the text before the slot is kept; whatever name the section writes between its
            // "$" marks is not read.
            pieces.push_back(section.substr(0, dollar));
            section.erase(0, close + 1);
            ++slots;
        }
        if (slots == 0) Refuse("ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE");
        if (slots != names.size()) Refuse("ERRORE COMPOSIZIONE QUERY: INCONGRUENZA");
        // The segment has already written record 1, so the repetition starts at 2. With records 5,
        // 8 and 9 selected, "UNK = $UNK$<< OR UNK = $UNK$>>" becomes "UNK = 5 OR UNK = 8 OR UNK =
        // 9".
        for (std::int32_t record = 2; record <= e.selected; ++record) {
            for (std::size_t k = 0; k < slots; ++k) {
                output += pieces[k];
                const vb::Variant value = e.set.SelectedValue(record, names[k]);
                const int type = names[k] == "UNK" ? dao::dbLong : e.set.FieldType(names[k]);
                if (!value.IsNull() && !value.IsEmpty() && !value.ToString().empty())
                    output += LiteralAt(output, value, type);
            }
            output += section;
        }
    }
    return output;
}

// Reads the values from a work set of a DbObj. Reading a selected record moves the set, which is
// why SetQuery brackets the expansion with SavePosition and RestorePosition. The DbObj is held by
// reference and must outlive this object.
class DbObjQueryValues : public QueryValues {
public:
    DbObjQueryValues(DbObj& db, std::string workSet) : m_db(db), m_set(std::move(workSet)) {}
    std::int32_t SelElements() override { return m_db.SelElements(m_set); }
    vb::Variant CurrentValue(const std::string& name) override {
        return m_db.FieldValue(m_set, name);
    }
    vb::Variant SelectedValue(std::int32_t index, const std::string& name) override {
        // The record number comes from the selection itself, so the set need not move.
        if (name == "UNK") return vb::Variant(m_db.SelectedUnk(m_set, index));
        m_db.BookMark(m_set, m_db.SelectedBk(m_set, index));
        return m_db.FieldValue(m_set, name);
    }
    int FieldType(const std::string& name) override {
        // A comma list has no single field to ask, and a set or field that cannot be found is also
        // treated as text, so its value ends up quoted.
        if (name.find(',') != std::string::npos) return dao::dbText;
        auto rs = m_db.GetRs(m_set);
        if (!rs) return dao::dbText;
        try {
            return rs->Fields(name)->Type();
        } catch (const vb::Error&) {
            return dao::dbText;
        }
    }
    void SavePosition() override {
        // Null marks that there was no record to return to (an empty set, or one standing at its
        // end); RestorePosition then leaves the set where it is.
        m_saved = vb::Variant::Null();
        if (!m_db.TbEmpty(m_set) && !m_db.TbEOF(m_set)) m_saved = m_db.BookMark(m_set);
    }
    void RestorePosition() override {
        if (!m_saved.IsNull()) m_db.BookMark(m_set, m_saved);
    }

private:
    DbObj& m_db;
    std::string m_set;
    vb::Variant m_saved = vb::Variant::Null();
};

} // namespace

// Scans from the start, since whether a quote opens or closes depends on all the text before it.
// Marks of another kind inside a literal are ignored: after "Code='A[" the state is Apostrophe,
// not Bracket.
Quoting QuotingAtEnd(const std::string& text) {
    Quoting state = Quoting::Bare;
    for (const char c : text) {
        switch (state) {
        case Quoting::Bare:
            if (c == '\'')
                state = Quoting::Apostrophe;
            else if (c == '"')
                state = Quoting::DoubleQuote;
            else if (c == '[')
                state = Quoting::Bracket;
            break;
        // A doubled quote leaves and enters again: the state comes out right.
        case Quoting::Apostrophe:
            if (c == '\'') state = Quoting::Bare;
            break;
        case Quoting::DoubleQuote:
            if (c == '"') state = Quoting::Bare;
            break;
        case Quoting::Bracket:
            if (c == ']') state = Quoting::Bare;
            break;
        }
    }
    return state;
}

std::string QuotedText(const std::string& text) {
    return "'" + EscapeQuotes(text) + "'";
}

// Fields that are neither numeric, boolean nor date are treated as text. Numbers and dates that
// cannot be read raise 13 instead of reaching the SQL.
std::string SlotLiteral(const vb::Variant& value, int fieldType, bool quoted) {
    const std::string text = value.ToString();
    // The template supplies the surrounding quotes, so the type is not looked at and only the
    // content is escaped.
    if (quoted) return EscapeQuotes(text);
    if (IsNumericType(fieldType) || fieldType == dao::dbBoolean) {
        const std::string number = Trim(text);
        if (!IsNumberText(number))
            vb::Raise(13, "SetQuery", "Valore non numerico per la query: " + text);
        // A comma separates items in SQL, so "3,5" has to be written as 3.5.
        std::string dotted = number;
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        return dotted;
    }
    if (fieldType == dao::dbDate) {
        const std::string literal = SqlLiteral(text, dao::dbDate);
        if (literal.empty() || literal == "NULL")
            vb::Raise(13, "SetQuery", "Data non valida per la query: " + text);
        return literal;
    }
    // A text in an unquoted slot is quoted here, never spliced as SQL.
    return QuotedText(text);
}

// Serves the repeated sections, where the quoting is that of the output at the moment the value is
// added.
std::string LiteralAt(const std::string& before, const vb::Variant& value, int fieldType) {
    const Quoting quoting = QuotingAtEnd(before);
    if (quoting == Quoting::Bare) return SlotLiteral(value, fieldType, false);
    return InsideLiteral(value.ToString(), quoting);
}

std::string SetQuery(QueryValues& set, const std::string& queryTemplate, bool showAll,
                     bool currentOnly, std::string* values) {
    // Must come before anything reads the selection, because those reads move the current record.
    set.SavePosition();
    try {
        // Zero stands for the current record. It is used with showAll or currentOnly, and also
        // when nothing is selected.
        Expansion e{set, showAll || currentOnly ? 0 : set.SelElements(), {}, 0, {}};
        const bool withValues = values && !values->empty();
        if (withValues) e.items = SplitTabs(*values);
        std::string sql = Expand(e, queryTemplate, showAll, withValues);
        // Reached only on success: after a refusal the caller's values are unchanged. With a
        // selection no conditions are collected, so values comes back empty.
        if (values) *values = e.conditions;
        set.RestorePosition();
        return sql;
    } catch (const Refused&) {
        set.RestorePosition();
        return {};
    } catch (...) {
        // The error is saved before the position is restored, and a failure of the restore is
        // swallowed, so the first error is the one reported.
        ErrSaveCurrent("SetQuery");
        try {
            set.RestorePosition();
        } catch (...) {
        }
        ErrRaise();
        throw;
    }
}

std::string SetQuery(DbObj& db, const std::string& workSet, const std::string& queryTemplate,
                     bool showAll, bool currentOnly, std::string* values) {
    DbObjQueryValues set(db, workSet);
    return SetQuery(set, queryTemplate, showAll, currentOnly, values);
}

// Works on a copy and assigns queryTemplate only when it returns false, so a stopped expansion
// leaves the caller's text as it was. lastAnswer carries the latest answer from prompt to prompt.
bool ExpandQueryTemplate(std::string& queryTemplate, std::string& lastAnswer) {
    const std::string text = queryTemplate;
    std::string output;
    std::size_t at = 0;
    for (;;) {
        const std::size_t dollar = text.find('$', at);
        if (dollar == std::string::npos) {
            queryTemplate = output + text.substr(at);
            return false;
        }
        output += text.substr(at, dollar - at);
        const std::size_t close = text.find('$', dollar + 1);
        if (close == std::string::npos) {
            ShowMessage("ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE");
            return true;
        }
        std::string slot = text.substr(dollar + 1, close - dollar - 1);
        at = close + 1;
        std::string hidden;
        std::string prompt = slot;
        // The place of the hidden part decides the side it is joined on. With the answer "rosa",
        // "Titolo%*%" gives 'ROSA*' and "%*%Titolo" gives '*ROSA'.
        const bool hiddenFirst = !slot.empty() && slot.front() == '%';
        if (const std::size_t p1 = slot.find('%'); p1 != std::string::npos) {
            const std::size_t p2 = slot.find('%', p1 + 1);
            if (p2 == std::string::npos) {
                ShowMessage("ERRORE COMPOSIZIONE QUERY: TERMINATORE % MANCANTE");
                return true;
            }
            hidden = slot.substr(p1 + 1, p2 - p1 - 1);
            prompt = slot.substr(0, p1) + slot.substr(p2 + 1);
        }
        std::string options;
        // Split off after the hidden part has been removed, so a "/" inside the "%" marks is not
        // taken for the start of the options.
        if (const std::size_t slash = prompt.find('/'); slash != std::string::npos) {
            options = prompt.substr(slash);
            prompt.erase(slash);
        }
        const std::string mask = GetSwitch(options, "FORMAT", true).Text;
        std::string defaultAnswer = GetSwitch(options, "D", true).Text;
        // The four date switches also decide how the answer is written: as a date literal, without
        // the FORMAT mask.
        bool isDate = true;
        if (GetSwitch(options, "DEFSTART").Flag)
            defaultAnswer = NormDate(vb::Variant(lastAnswer));
        else if (GetSwitch(options, "DEFDATE").Flag)
            defaultAnswer = NormDate(vb::Variant(vb::Date{vb::Today()}));
        else if (GetSwitch(options, "DEFTIME").Flag)
            defaultAnswer = NormDate(vb::Variant(vb::Date{vb::Now()}));
        else if (GetSwitch(options, "MAKEDATE").Flag)
            defaultAnswer.clear();
        else
            isDate = false;
        std::string answer;
        if (InputText(prompt, "QUERY", defaultAnswer, isDate ? 10 : 100, answer) != 1) return true;
        // An empty answer drops the whole filter, including the parts already expanded, and still
        // counts as success; the query then runs without it.
        if (answer.empty()) {
            queryTemplate.clear();
            return false;
        }
        lastAnswer = answer;
        // Joins the answer with one hidden expression and writes it in upper case. The quoting is
        // read from output on each call, since the text before each repetition may differ.
        auto literal = [&](const std::string& expression) {
            const std::string joined = hiddenFirst ? expression + answer : answer + expression;
            // Inside a quote of the filter the answer only continues it.
            const Quoting quoting = QuotingAtEnd(output);
            if (isDate) {
                if (quoting != Quoting::Bare)
                    return Upper(InsideLiteral(FormatDate(joined), quoting));
                return Upper(SqlLiteral(FormatDate(joined), dao::dbDate));
            }
            std::string formatted = joined;
            if (!mask.empty()) ApplyMask(formatted, mask);
            if (quoting != Quoting::Bare) return Upper(InsideLiteral(formatted, quoting));
            return Upper(QuotedText(formatted));
        };
        output += literal(hidden);
        // A hidden section repeats the answer with further hidden expressions.
        const std::size_t open = text.find("<<", at);
        // The search runs to the end of the text, and what precedes "<<" is copied without looking
        // for "$". A section must therefore follow its own prompt before any other prompt begins.
        if (open == std::string::npos) continue;
        output += text.substr(at, open - at);
        const std::size_t end = text.find(">>", open + 2);
        if (end == std::string::npos) {
            ShowMessage("ERRORE COMPOSIZIONE QUERY: TERMINATORE >> MANCANTE");
            return true;
        }
        std::string section = text.substr(open + 2, end - open - 2);
        at = end + 2;
        if (section.find('$') == std::string::npos) {
            ShowMessage("ERRORE COMPOSIZIONE QUERY: SEGNAPOSTO $ MANCANTE");
            return true;
        }
        // With the answer 12, "Cod>=$Codice%0%$<< AND Cod<=$9$>>" becomes "Cod>='120' AND
        // Cod<='129'": the operator is asked once and each "$" pair adds its own ending.
        for (;;) {
            const std::size_t d = section.find('$');
            if (d == std::string::npos) break;
            output += section.substr(0, d);
            const std::size_t c = section.find('$', d + 1);
            if (c == std::string::npos) {
                ShowMessage("ERRORE COMPOSIZIONE QUERY: TERMINATORE $ MANCANTE");
                return true;
            }
            const std::string expression = section.substr(d + 1, c - d - 1);
            // A non-empty expression needs one before it. An empty pair "$$" repeats the bare
            // answer and clears hidden, so a non-empty expression after it is refused.
            if (!expression.empty() && hidden.empty()) {
                ShowMessage("ERRORE COMPOSIZIONE QUERY: PRIMO HIDEEXPR MANCANTE");
                return true;
            }
            hidden = expression;
            output += literal(hidden);
            section.erase(0, c + 1);
        }
        output += section;
    }
}

} // namespace kora::lists
