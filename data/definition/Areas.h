#pragma once
// Areas, levels and occurrences of a mask: all occurrences of a field travel
// in its one FieldValue, area occurrences divided by the area separator and
// repeated values by the field separator of the open database.

#include "data/definition/MaskField.h"

#include <string>
#include <vector>

namespace kora {

// Texts of a field by occurrence: table[areaOcc - 1][fieldOcc - 1].
using OccurrenceTable = std::vector<std::vector<std::string>>;

// The separators of the open database (options "/FIELDSEP=", "/AREASEP=").
const std::string& FieldSep();
const std::string& AreaSep();

// Derives levels, main fields, fathers and grid rows of a mask; raises 32000
// "Dichiarazione livelli incongruente." when levels do not rise one at a time.
void FieldsInit(MaskCollection& mask);

void SplitFieldValue(MaskField& field, OccurrenceTable& table);
void JoinFieldValues(MaskField& field, const OccurrenceTable& table);
// One occurrence as text; Empty beyond the field's area occurrences.
vb::Variant GetOccValue(MaskField& field, std::int16_t areaOcc = 1, std::int16_t fieldOcc = 1);
// The value of a field found by name or alias, or of a comma list of fields.
vb::Variant MaskValue(MaskCollection& mask, const std::string& fieldName, bool display = false,
                      std::int16_t areaOcc = 1, std::int16_t fieldOcc = 1, bool useDefault = false);
// Entry 0 empty, then every text of the field in occurrence order.
void FieldValuesList(MaskField& field, std::vector<std::string>& list);
// On when any condition of a NoEmptyValues rule holds.
std::int16_t TestNoEmptyValues(MaskCollection& mask, const std::string& rule);
std::int16_t IsAutoField(const MaskField& field);
std::int16_t IsAutoCopyField(MaskCollection& mask, const std::string& name);

} // namespace kora
