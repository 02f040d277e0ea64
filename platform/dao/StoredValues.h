#pragma once
// Values on their way into a field, the same for both back ends.

#include "platform/dao/Schema.h"
#include "platform/vb/Variant.h"

namespace dao {

// A value as the field stores it; conversions the field cannot take raise
// 3421, texts longer than the field 3163.
vb::Variant ToStored(const FieldInfo& field, const vb::Variant& value, bool checkSize = true);

// The default value of a field for a new record: a number, a quoted text,
// True/False, Now() or Date(); anything else gives none.
vb::Variant DefaultOf(const FieldInfo& field);

} // namespace dao
