#pragma once
// Value masks: inventory numbers, patron codes, ISBNs and other coded values
// brought into their one stored form.

#include "data/definition/MaskField.h"

#include <cstdint>
#include <string>

namespace kora {

// Brings text into the form of a mask ("INVMASK", "NAVOMASK", "UTEMASK",
// "ISBN" or a mask text "prefix#layout,layout"). -1 when rejected (text is
// then empty). An empty *prefix receives the mask's own prefix.
std::int16_t ApplyMask(std::string& text, const std::string& maskName,
                       std::string* prefix = nullptr, bool force = false);
// Rewrites text from one named mask into another; -1 when rejected.
std::int16_t ConvertMask(std::string& text, const std::string& fromMask, const std::string& toMask);
// The mask text of a named mask; any other argument unchanged.
std::string ResolveMask(const std::string& maskName);
// The value without trailing blanks, formatted by the field's mask. A
// rejected value gives "" or, with raiseError, error 32008.
std::string FieldFormat(MaskField& field, const vb::Variant* value = nullptr, bool force = false,
                        bool raiseError = false);

} // namespace kora
