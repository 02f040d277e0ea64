#pragma once
// Query templates: the SQL texts with which lists, linked sets and key
// searches are opened, filled from the current record or the selection of a
// set, from the caller's values and from the operator's answers. Every value
// reaches the SQL as a literal of its type: texts quoted with every
// apostrophe doubled, numbers and dates checked, so no value can become SQL.

#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>

namespace kora {
class DbObj;
}

namespace kora::lists {

// What a template reads of its set.
class QueryValues {
public:
    virtual ~QueryValues() = default;
    virtual std::int32_t SelElements() = 0;
    // A field (or comma list of fields) of the current record; raises for a
    // field the set does not have.
    virtual vb::Variant CurrentValue(const std::string& name) = 0;
    // The same for the selection's record number index (1-based); "UNK" is
    // the selection's own record number.
    virtual vb::Variant SelectedValue(std::int32_t index, const std::string& name) = 0;
    // The DAO type of the field (dbText for a list of fields).
    virtual int FieldType(const std::string& name) = 0;
    // Remembers the current record, and puts the set back on it.
    virtual void SavePosition() = 0;
    virtual void RestorePosition() = 0;
};

// The SQL text, or "" when the expansion was refused (a message was shown)
// or cancelled. values in: TAB-separated values for the slots in order; out:
// the conditions built from them, joined by " AND ".
std::string SetQuery(QueryValues& set, const std::string& queryTemplate, bool showAll = false,
                     bool currentOnly = false, std::string* values = nullptr);
std::string SetQuery(DbObj& db, const std::string& workSet, const std::string& queryTemplate,
                     bool showAll = false, bool currentOnly = false, std::string* values = nullptr);

// Expands the operator prompts of a filter; true when the expansion must
// stop (a message was shown or the operator cancelled).
bool ExpandQueryTemplate(std::string& queryTemplate, std::string& lastAnswer);

// Where the end of a text stands: outside any literal, inside a quote of
// one kind, or inside a bracketed name.
enum class Quoting { Bare, Apostrophe, DoubleQuote, Bracket };
Quoting QuotingAtEnd(const std::string& text);

// The one literal routine of the templates: a text quoted with every
// apostrophe doubled.
std::string QuotedText(const std::string& text);
// The literal of a value for a slot of the given field type; quoted tells
// whether the template already quotes the slot. Raises 13 when the value is
// not of the type (a number slot that is given a text).
std::string SlotLiteral(const vb::Variant& value, int fieldType, bool quoted);
// The value for a slot that follows the text before: inside a quote it only
// continues the quote (its own quote marks doubled), outside it is the
// literal of its type.
std::string LiteralAt(const std::string& before, const vb::Variant& value, int fieldType);

} // namespace kora::lists
