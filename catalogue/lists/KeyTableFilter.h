#pragma once
// Which linking records the search-key work may touch: the other fields of
// a lookup table's mask ("OtherField" of its key table: one line per linking
// table, "table TAB X-Y;X-Y", or "X-Y;..." for every table) must hold in the
// linking record the values that the lookup records being changed hold.
// Each pair applies to the table of its own line only, and the values come
// from the records being changed: the selection, or the current record when
// nothing is selected.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kora::lists {

class KeyTableFilter {
public:
    // A lookup record's value of field Y.
    using RecordValue = std::function<std::string(const std::string& field)>;

    static KeyTableFilter Build(const std::string& otherFields,
                                const std::vector<RecordValue>& records);
    // The record editor's text of old values: lines "table TAB X-values TAB"
    // (values separated by the character 255), or "X-values TAB" for every
    // table.
    static KeyTableFilter FromFilterText(const std::string& text);

    // True when a record of linkTable, whose field X reads linkingValue(X),
    // may be changed.
    bool Passes(const std::string& linkTable, const RecordValue& linkingValue) const;
    bool Empty() const { return m_entries.empty(); }

private:
    // Table (upper case, "@" for every table) -> field X -> allowed values.
    std::map<std::string, std::map<std::string, std::set<std::string>>> m_entries;
};

} // namespace kora::lists
