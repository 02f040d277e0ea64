#pragma once
// What the record window learns from its mask each time it lays the rows
// out: the levels, the visibility rules, the fields that identify a record
// to the record loaders and the fields of the insert verification.

#include "catalogue/editor/GridLevels.h"
#include "data/definition/MaskField.h"
#include "platform/vb/Variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kora::editor {

struct IdentityField {
    std::string Fieldname, FieldLabel, FieldTag;
    std::int16_t Index = 0; // 0: slot unused
};

// A field of the existence check; the entries copied for one check carry
// the value typed for it.
struct VerifyEntry {
    std::string Fieldname, FieldLabel;
    vb::Variant Value;
    std::int16_t Index = 0;
    std::string FieldTag;
};

struct GridShape {
    MaskLevels Levels;
    // The fields with tags 17, 5 and 3, filled once.
    std::array<IdentityField, 3> IdentityFields;
    std::vector<VerifyEntry> VerifyFields;
    std::string VerifyTables;
    bool HasVerifyFields = false;
    bool HasVisibilityRules = false;
    int MaxLabelLength = 0;
};

struct GridInitContext {
    bool FirstInit = true;
    bool Editing = false; // the values in the mask are being changed
    int Mode = 0;
    std::string SetName;
    // The mask index of the field with that tag, 0 when none.
    std::function<std::int16_t(const std::string& tag)> Tag2Index;
};

// Lays the mask out for a record: visibility rules first, then the levels
// (raises 32000 on an inconsistent declaration); on the first call also the
// identity and verify fields.
void GridInitMask(MaskCollection& mask, GridShape& shape, const GridInitContext& context);

// The visible fields with Verify or a VERIFY= list, each with its value, and
// the tables the check searches: the first field's list, else `setName` when
// some field has Verify outside mode 1. True when there is a verify field
// and the window is not in mode 1.
bool CollectVerifyFields(const MaskCollection& mask, int mode, const std::string& setName,
                         std::vector<VerifyEntry>& fields, std::string& tables);

} // namespace kora::editor
