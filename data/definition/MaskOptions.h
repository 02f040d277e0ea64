#pragma once
// The options of a mask definition entry ("/L=Titolo", "/NOEMPTY", ...).

#include "data/definition/MaskField.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kora {

// Applies one option (without its leading "/") to the field. "OF=" and
// "SETDATE=" add a line (field name, TAB, value) to otherFields or setDates
// when given. The option text is emptied.
void MFieldOption(MaskField& field, std::string& optionText, std::string* otherFields = nullptr,
                  std::string* setDates = nullptr);

// The number a text begins with, leading blanks ignored, rounded half to
// even; 0 when it begins with no number; 6 outside the 16-bit range.
std::int16_t WholeNumber(std::string_view text);

} // namespace kora
