#pragma once
// The archive and dump readers with a mask: the record or holdings record
// is read into a work list and mapped onto the mask's fields.

#include <cstdint>
#include <string>

#include "data/definition/MaskField.h"
#include "maintenance/formats/ArchiveFile.h"
#include "maintenance/formats/Dump30.h"

namespace kora {

// The mapping's result is not checked here, as the record loaders expect.
std::int16_t LoadDbr(ArchiveFile& dbiFile, ArchiveFile& dbrFile, std::int32_t recordNo,
                     MaskCollection& fieldSet, bool fillValues = false, int areaFlags = 0);
// The outside catalogue server's current record, mapped onto the mask as
// an archive record is (every "*" removed first).
std::int16_t LoadServerDbr(MaskCollection& fieldSet, bool fillValues = false, int areaFlags = 0);
// Count 0 finds the record's holdings as without a mask; then each call maps
// the next holdings record in holdings mode (no derivation).
std::int16_t LoadDbg(ArchiveFile& holdIndexI, ArchiveFile& holdIndexL, ArchiveFile& dbgFile,
                     const std::string& keyTable, const std::string& recordId, std::int32_t& count,
                     MaskCollection& fieldSet, bool fillValues = false, int areaFlags = 0,
                     bool convTable = false);
// A mask without any field that takes part raises 32000 "Errore caricamento
// campi", which the reader reports; -1.
std::int16_t LoadDat(DumpLineReader& file, MaskCollection& fieldSet, int areaFlags = 0);
std::int16_t LoadNre(DumpLineReader& file, std::int16_t& count, MaskCollection& fieldSet,
                     int areaFlags = 0);

} // namespace kora
