#pragma once
// The update statement a link runs when records are fused: every "@field@"
// becomes the reference record's value of that field as a literal of its
// type (texts quoted with every apostrophe doubled), never as raw text.

#include "platform/vb/Variant.h"

#include <functional>
#include <string>

namespace kora::lists {

struct FusionValue {
    vb::Variant Value;
    int FieldType = 10; // dbText
};

// The statement with its "@" slots filled; "" after the message
// "@ mancante nei parametri di sostituzione!" when a statement holds no "@"
// or an unpaired one. value raises for a field the record does not have.
std::string FusionStatement(const std::string& statement,
                            const std::function<FusionValue(const std::string& field)>& value);

} // namespace kora::lists
