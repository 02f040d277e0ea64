#pragma once
// Rebuilding a table whose fields changed, and copying table structures,
// records and single definitions between databases.

#include "platform/dao/Dao.h"

#include <cstdint>
#include <string>

namespace kora {

// Rebuilds the table named like newDef with newDef's fields (a definition
// that is not stored: a name and the wanted fields). Rows, their UNK,
// indexes whose fields all remain and the stored definitions are kept.
void Mod_Fields(const dao::DatabasePtr& db, const dao::TableDefPtr& newDef);
// As Mod_Fields with one field replaced: at position (from 0), or the field
// of the same name when position is below 0. tdf then refers to the table
// stored anew.
void Mod_Field(const dao::DatabasePtr& db, dao::TableDefPtr& tdf, const dao::FieldPtr& newField,
               int position = -1);

// Copies the structure of a table (Name, Type, Size, Attributes of each
// field; its user properties; its indexes when asked). A target name with an
// owner prefix ("OWNER.TITOLI") loses it, and the caller sees the change.
std::int16_t CopyTableStruct(const dao::DatabasePtr& source, const dao::DatabasePtr& target,
                             const std::string& sourceName, std::string& targetName,
                             std::int16_t withIndexes);
// True when the copy failed; the records copied before stay in the target.
bool CopyRecords(const dao::DatabasePtr& source, const dao::DatabasePtr& target,
                 const std::string& sourceName, const std::string& targetName);
std::int16_t CopyRec(const dao::RecordsetPtr& source, const dao::RecordsetPtr& target);

void CopyProperty(const dao::PropertyPtr& target, const dao::PropertyPtr& source);
void CopyFieldDef(const dao::FieldPtr& target, const dao::FieldPtr& source);
void CopyIndexDef(const dao::IndexPtr& target, const dao::IndexPtr& source);
bool SameFieldDef(const dao::FieldPtr& a, const dao::FieldPtr& b);
bool SameIndexDef(const dao::IndexPtr& a, const dao::IndexPtr& b);
std::int16_t CopyIndexes(const dao::DatabasePtr& source, const dao::DatabasePtr& target,
                         const std::string& sourceName, const std::string& targetName);

} // namespace kora
