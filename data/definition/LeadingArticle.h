#pragma once
// Leading articles set aside in sort keys: "La casa" is stored as
// "\La \\casa", shown whole and sorted under "casa".

#include "platform/vb/Variant.h"

#include <string>

namespace kora {

// Masks the leading article of value found in stopList (/IL/LO/LA/L'/).
// site "TARNO" also sets a leading "(Vol. n)" aside; redo masks an already
// masked text anew.
std::string SegnaSortKey(const vb::Variant& value, const std::string& stopList,
                         const std::string& site = {}, bool redo = false);

} // namespace kora
