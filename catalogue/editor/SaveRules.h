#pragma once
// The parts of a record save that depend on what the table is: the search-key
// carry-over of a lookup record whose key changes and the list of values the
// store assigned by itself. The patron card's rules are the loan engine's.

#include "data/definition/MaskField.h"

#include <string>
#include <vector>

namespace kora {
class DbObj;
} // namespace kora

namespace kora::editor {

// The key values of a lookup record before it is stored, so that the records
// that took them can follow a change.
class KeyCarryOver {
public:
    // Reads the old values; stays inactive when the table has no key table.
    void Read(DbObj& db, const std::string& workSet, const std::string& setName);
    bool Active() const { return m_active; }
    // The new key value (from the stored mask).
    std::string NewKey(MaskCollection& mask) const;
    // True when the key or one of the copied fields differs from its old value.
    bool Changed(MaskCollection& mask) const;
    // The old key, CR LF, then one line per copy group ("name TAB X-old TAB").
    std::string OldValues() const;

private:
    bool m_active = false;
    std::string m_tableField;
    std::string m_oldKey;
    std::vector<std::string> m_fields;
    std::vector<std::string> m_oldValues;
    std::string m_descriptions;
};

// The lines of the values the store assigned (label, blank, value), for the
// "Assegnato:" box; empty when it assigned nothing.
std::string AssignedValues(MaskCollection& mask);

} // namespace kora::editor
