#pragma once
// The export procedures of the database INI: the list section
// [ExportParms], and for each procedure "<key> Files" and "<key> Filters".
// Fields are stored by name; the record set's and the holdings set's mask
// are the dictionaries between names and mask indexes.

#include <vector>

#include "common/IniProfile.h"
#include "data/definition/MaskField.h"
#include "exchange/ProcParms.h"

namespace kora {

// Reads the procedures in file order; a list key with an empty value is
// skipped. A filter naming a field that the record mask (slots 1 to 4) or
// the holdings mask (slots 5 and 6) lacks, or a row without its commas,
// raises 32000, a number beyond an Integer's range 6; the procedures read
// before it are in loaded.
std::vector<ProcParms> LoadExportProcedures(MaskCollection& recordFields,
                                            MaskCollection* holdingsFields,
                                            const IniProfile& profile,
                                            std::vector<ProcParms>* loaded = nullptr);

// Writes the whole list: old list keys emptied, the procedures under
// "ExportProc" + their position (their Key is set to it).
void SaveExportProcedures(std::vector<ProcParms>& procedures, MaskCollection& recordFields,
                          MaskCollection* holdingsFields, const IniProfile& profile);

// The text of a filter row and its reading back.
std::string FilterRowText(const ProcFilter& row, MaskCollection& recordFields,
                          MaskCollection* holdingsFields);
ProcFilter ParseFilterRow(const std::string& text, MaskCollection& recordFields,
                          MaskCollection* holdingsFields);

} // namespace kora
