#pragma once
// Keeps the records that took a value from a lookup table right when that
// value changes: a lookup record renamed, deleted or fused into another.
// The search-key table "K_" + table names every use of a value (table,
// record, field); each linking field gets the new value (or loses the old
// one), its key row is rewritten or deleted, and the lookup record's other
// fields are copied again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kora {
class DbObj;
}

namespace kora::lists {

// workSet stands on the lookup record (and holds a list's selection).
// newValue: "" removes the value (delete); nullopt takes the current
// record's key value (fusion). oldValues, for a renamed value: the old value,
// CR LF, then the old other fields ("table TAB X-value TAB" lines). Runs in
// formId's transaction; true when the operator stopped it (all rolled back).
// Errors are raised after the clean-up.
bool TestKTable(DbObj& db, const std::string& formId, const std::string& workSet,
                const std::string& tName, const std::optional<std::string>& newValue = {},
                const std::optional<std::string>& oldValues = {}, std::int32_t skipUnk = 0);

// The rewrite of one linking field's text: each value equal to oldValue
// becomes newValue, a second copy of newValue goes, an emptied occurrence of
// an area's head goes. Shared with the tests.
struct FieldRewrite {
    std::string Text;
    // Occurrences (1-based) of the head field that were dropped.
    std::vector<int> DroppedOccurrences;
    // newValue stands more than once in one occurrence after the rewrite.
    bool Duplicated = false;
};
FieldRewrite RewriteLinkingField(const std::string& text, const std::string& oldValue,
                                 const std::string& newValue, bool areaField, bool severalValues,
                                 bool headField, const std::string& areaSep,
                                 const std::string& fieldSep);

// Removes occurrence n (1-based) with one adjacent separator.
std::string RemoveOccurrence(const std::string& text, int n, const std::string& areaSep);

} // namespace kora::lists
