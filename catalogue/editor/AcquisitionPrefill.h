#pragma once
// The holdings record of an acquisition: the window opened for it takes the
// values the acquisition window remembered, and keeps aside those that go
// on into the holdings layout.

#include "data/definition/MaskField.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kora::editor {

struct MemoryEntry {
    std::string Fieldname, Value;
    std::string FieldTag; // the field's tag in the acquisition's mask
    std::string QPTag;    // its position in the holdings layout, "" or "0" when none
};

struct PrefillContext {
    bool NewRecord = false;   // the window starts with a new record
    bool IsMainTable = false; // the window's table is the database's main table
    // The mask index of the field with that tag, 0 when none.
    std::function<std::int16_t(const std::string& tag)> Tag2Index;
};

// Gives a new record its defaults (read-only copies emptied), then the
// remembered values; answers the entries to pass on to the holdings, each
// with its FieldTag taken from QPTag. A work in volumes may be stored only
// in the main table and a single volume only outside it (error 32000).
// memory is emptied.
std::vector<MemoryEntry> ApplyAcquisitionMemory(MaskCollection& mask,
                                                std::vector<MemoryEntry>& memory,
                                                const PrefillContext& context);

} // namespace kora::editor
