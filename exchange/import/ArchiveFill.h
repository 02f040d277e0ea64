#pragma once
// `FillFromArchive`: the archive record held in the record tag buffer copied
// into a mask field by field and occurrence by occurrence, with the
// operator's policy for over-long values and for values that fail their
// lookup table. The record loader, the archive lookup and the merge use it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/definition/MaskField.h"

namespace kora {

// Policy memory of a run, one value per mask position (index 0 unused).
enum ArchivePolicy : std::int16_t { PolicyAsk = 0, PolicyIgnore = 1, PolicyReject = 2 };
using PolicyMemory = std::vector<std::int16_t>;

// The check of one field against its lookup table (the editor's
// `Datavalidate` in quiet mode): 0 valid, otherwise the reason in reason.
using ArchiveFieldCheck = std::function<int(MaskCollection& mask, std::int16_t index, bool validate,
                                            bool authorities, std::string& reason)>;

struct ArchiveFillOptions {
    bool NewRecord = false;
    bool Truncate = false;
    bool Authorities = false;
    bool Validate = false;
    // The set's `Flags`: 1 keeps repeated values joined in one column.
    std::int16_t SetFlags = 0;
    // The policy memory; a fresh one is used for the call when null.
    PolicyMemory* Memory = nullptr;
    // A merge takes only these mask positions; null takes every field.
    const std::vector<std::int16_t>* ChosenFields = nullptr;
    // Name part of the archive: the provenance field, the "SBN" rule.
    std::string ArchiveName;
    // The editor's table carries the option "ACQUISTI".
    bool Acquisitions = false;
    // Mask position of the field tagged 1 in the editor's mask (0 none).
    std::int16_t RecordIdIndex = 0;
    // How often a step that fails with an error is tried, the error shown
    // each time, before the record is rejected with that error.
    int Attempts = 3;
};

// 0 accepted, -1 rejected; a rejection for an error leaves its text in
// reason (a "No" of the operator leaves it empty).
std::int16_t FillFromArchive(MaskCollection& mask, const ArchiveFillOptions& options,
                             const ArchiveFieldCheck& check, std::string* reason = nullptr);

// The mask field at position index, null when none.
MaskField* MaskAt(MaskCollection& mask, std::int16_t index);
// The position of the field tagged tag: the first whose own tag is tag,
// else the first whose legacy tags list it; 0 when none.
std::int16_t TagPosition(MaskCollection& mask, const std::string& tag);

} // namespace kora
