#pragma once
// Readers of the legacy archive file set: records (".DBI" directory and
// ".DBR" records with their trailer), holdings (".DBG" through index pair
// 996), the sorted-key index pairs and the title test for volume numbers.
// Every reader of an archive goes through these. Results: 0 success, -1
// failure. The files are opened by the caller and stay open.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Hook.h"
#include "maintenance/formats/ArchiveFile.h"

namespace kora {

// Texts of one record or holdings record by legacy tag or field number
// (index 0 unused), before they reach a tag buffer or a mask.
using TagWorkList = std::vector<std::string>;

// Reads record recordNo into the record tag buffer (tags 0 to 98, each tag
// found with one occurrence) and its trailer. Record 0 or a directory entry
// of 0: -1 without a message; a read error is shown and gives -1.
std::int16_t LoadDbr(ArchiveFile& dbiFile, ArchiveFile& dbrFile, std::int32_t recordNo);
// The same texts into a work list of tags 1 to 98 (the trailer is stored);
// for the mapping onto mask fields.
std::int16_t LoadDbrWorkList(ArchiveFile& dbiFile, ArchiveFile& dbrFile, std::int32_t recordNo,
                             TagWorkList& workList);

// The outside catalogue server's current record as a record: tag 1 to 98
// through the server field of each tag. The reader gets the server field
// number and answers the server's text for it, false on failure (the
// server's error then already reported). The trailer is kept.
using ServerFieldReader = std::function<bool(std::int16_t serverField, std::string& value)>;
std::int16_t LoadDbrFromServer(const ServerFieldReader& readField);

// The same readers on files the program opened by number (File_Open). A
// record-directory number of 0 reads the outside catalogue server's current
// record: each tag through its server field (ServerFieldOf) and the shell's
// field reader, ServerFieldHook.
std::int16_t LoadDbr(std::int16_t dbiFileNumber, std::int16_t dbrFileNumber, std::int32_t recordNo);
std::int16_t LoadDbg(std::int16_t holdIndexI, std::int16_t holdIndexL, std::int16_t dbgFile,
                     const std::string& keyTable, const std::string& recordId, std::int32_t& count);
std::int32_t IndexSeek(const std::string& searchKey, std::int16_t indexI, std::int16_t indexL,
                       const std::string& keyTable, std::int16_t exact);
Hook<bool(std::int16_t serverField, std::string& value)>& ServerFieldHook();

std::int32_t DbrFather();
bool DbrHasFather();
std::int16_t DbrChildCount();
std::int32_t DbrChildLink(std::int16_t firstChild);

// Holdings of one record, as a sequence: with count 0 the call finds the
// record's entry in pair 996 and sets count to its number of holdings
// records (0 when not filed); each following call with count not 0 reads the
// next holdings record into the holdings tag buffer.
std::int16_t LoadDbg(ArchiveFile& holdIndexI, ArchiveFile& holdIndexL, ArchiveFile& dbgFile,
                     const std::string& keyTable, const std::string& recordId, std::int32_t& count);
std::int16_t LoadDbgWorkList(ArchiveFile& holdIndexI, ArchiveFile& holdIndexL, ArchiveFile& dbgFile,
                             const std::string& keyTable, const std::string& recordId,
                             std::int32_t& count, TagWorkList& workList);
// True when the last LoadDbr or LoadDbg failed with a read error that it
// reported (not for a missing record).
bool LastReadErrorShown();

// Field count of the holdings records found by the last call with count 0.
int DbgFieldCount();

// Binary search of an ANSI key in one index pair. Exact: the matching entry
// or 0; otherwise the last entry compared (1 for an empty index). After an
// exact match the _L file stands on the entry's posting count. A read error
// is raised to the caller.
std::int32_t IndexSeek(const std::string& searchKey, ArchiveFile& indexI, ArchiveFile& indexL,
                       const std::string& keyTable, std::int16_t exact);

// True when the title holds "(Vol." and, up to the next ")", a whole number.
bool HasVolumeNumber(const std::string& title);

// Text of a record tag as stored in the archive, in program form.
std::string ArchiveTagText(std::string_view stored);

// The 256-character key table of "<base>.FLR"; 32000 with a clear text when
// the file is missing or has another size.
std::string ReadKeyTable(const std::string& flrPath);

} // namespace kora
