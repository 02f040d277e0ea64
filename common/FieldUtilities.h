#pragma once
// Small routines over the data engine's objects: emptying a table, stepping
// a recordset onto a record, bookmarks, seeks with several key values, field
// values without meeting Null, long fields to and from files and in chunks,
// compaction and repair of database files, sizes of the field types.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

namespace kora {

// `EmptyTable` (database, table): 0, or -1 on error.
int EmptyTable(const dao::DatabasePtr& database, const std::string& table);
// `RsStepInside`: true when the recordset still has no current record.
bool RsStepInside(const dao::RecordsetPtr& recordset);
// `GotoBookmark`: 0 when the recordset stands on a record there, else -1.
int GotoBookmark(const dao::RecordsetPtr& recordset, const vb::Variant& bookmark);
int BookmarkValid(const dao::RecordsetPtr& recordset, const vb::Variant& bookmark);
int DeleteAndStep(const dao::RecordsetPtr& recordset);
// `IndexSeekKeys` (recordset, index, keys, operator): 0 found, -1 otherwise.
// An empty index name is the current index, handed back; "*" seeks the
// nearest record (">=", else "<=").
int IndexSeekKeys(const dao::RecordsetPtr& recordset, std::string& indexName,
                  const std::vector<vb::Variant>& keys, std::string& op);
std::string LookupFieldText(const dao::DatabasePtr& database, const std::string& table,
                            const std::string& indexName, const std::vector<vb::Variant>& keys,
                            const std::string& fieldName);

std::string FieldText(const dao::FieldPtr& field);
std::int16_t FieldInteger(const dao::FieldPtr& field);
std::int32_t FieldLong(const dao::FieldPtr& field);
float FieldSingle(const dao::FieldPtr& field);
double FieldDouble(const dao::FieldPtr& field);
vb::Currency FieldCurrency(const dao::FieldPtr& field);
std::string FitToField(const dao::FieldPtr& field, const std::string& text);
int SetFieldText(const dao::FieldPtr& field, const std::string& text);

// `CheckFieldValue`: 0 valid, 1 empty but required, -1 not valid for the
// type, 2 differs from the comparison value. Both values come back trimmed,
// upper-cased and normalised.
int CheckFieldValue(std::string& value, std::string& compareValue, int fieldType, bool required,
                    bool compare);
std::string InvalidValueText(const std::string& text, int fieldType);
int FieldTypeClass(int fieldType);
int TypeByteSize(int fieldType, int size);
int TypeDisplayWidth(int fieldType, int size);

int FieldToFile(std::int16_t fileNumber, const dao::FieldPtr& field);
int FieldToNewFile(const std::string& path, const dao::FieldPtr& field);
int FileToField(const std::string& path, const dao::FieldPtr& field);

// `CompactInPlace` (path): the compacted copy replaces the database only once
// it is complete; the database is never deleted first. 0, or -1.
int CompactInPlace(const std::string& path);
int RepairDb(const std::string& path);

// `MemoText`: the whole content of a long field as text; "" on failure.
std::string MemoText(const dao::FieldPtr& field);

// The record that gathers text for a Memo or Long Binary field. While
// reading, written holds the 1-based read position in pending.
struct ChunkWriter {
    dao::FieldPtr field;
    std::int32_t count = 0;
    std::int16_t written = 0;
    std::string pending;
};
int FlushChunk(ChunkWriter& writer);
int ChunkWriterInit(ChunkWriter& writer, const dao::FieldPtr& field);
int ChunkRead(ChunkWriter& writer, std::int32_t offset);
int ChunkAppendValue(ChunkWriter& writer, const vb::Variant& value);
int ChunkReadValue(ChunkWriter& writer, vb::Variant& value);

// `FreeTickKey`: a tick value the recordset's current index does not hold yet; 0 on error.
std::int32_t FreeTickKey(const dao::RecordsetPtr& recordset);

} // namespace kora
