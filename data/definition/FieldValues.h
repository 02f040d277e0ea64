#pragma once
// Field values read without meeting Null, texts written by the field's own
// type, comparison and seek values, SQL literals in the Jet dialect, display
// widths and the engine's lock errors.

#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>

namespace kora {

// A field by name, or by position when the reference is a plain whole
// number. Never Null; Empty when the set has no field of that name.
vb::Variant RsFieldValue(const dao::RecordsetPtr& rs, const std::string& field);
vb::Variant FieldValueOf(const dao::FieldPtr& field, int size = 0);
vb::Variant FieldPadded(const dao::FieldPtr& field, int size = 0);
bool IsEmptyFieldValue(const dao::RecordsetPtr& rs, const std::string& field);
void SetFieldValue(const dao::FieldPtr& field, const vb::Variant& value);
vb::Variant TextToValue(const std::string& text, int fieldType);
vb::Variant TextToKeyValue(const std::string& text, int fieldType);
std::string SqlLiteral(const std::string& text, int fieldType);
bool IsNumericType(int fieldType);
// Without a type, the field's own.
std::int16_t FieldDisplayLen(const dao::FieldPtr& field, int fieldType = -1);
std::int16_t FieldTypeBytes(int fieldType);
std::string FieldTypeBytesText(int fieldType);
std::string FieldTypeName(int fieldType);
std::string IndexByFields(const dao::TableDefPtr& tdf, const std::string& fieldList,
                          bool uniqueOnly = false);
bool IsLockError(std::int32_t number);
std::string VarText(const vb::Variant& value);

} // namespace kora
