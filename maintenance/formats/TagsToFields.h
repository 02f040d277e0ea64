#pragma once
// Mapping of a record or holdings record in the legacy tag layout (a work
// list by legacy tag number) onto the fields of a mask: the rules by which
// the legacy layout is split or joined into the mask's fields, then, on
// request, the copy into the fields' values and the joining of areas.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/definition/MaskField.h"
#include "maintenance/formats/ArchiveReaders.h"

namespace kora {

// What the mapping takes from the open database and the caller; the open
// database's loader fills it, the defaults are the database defaults.
struct TagMappingOptions {
    std::string FieldSeparator = " ; ";
    std::string AreaSeparator = " | ";
    std::string InventoryMask;                                        // "/INVMASK=", prepared form
    std::vector<std::pair<std::string, std::string>> ConversionTable; // CONVETBL.LST lines
    // The record editor's shelf-mark normalisation; blanks trimmed without it.
    std::function<std::string(const std::string&)> NormalizeShelfMark;
};
TagMappingOptions& MappingOptions();
// Empties the holdings conversion table and reads "CONVETBL.LST" of folder
// (ending with its separator) into it; false when the file is missing.
bool ReadConversionTable(const std::string& folder);

// 0 on success; -1 when record mode finds no field that takes part.
std::int16_t MapTagsToFields(MaskCollection& fieldSet, const TagWorkList& workList,
                             bool holdingsMode = false, bool fillValues = false, int areaFlags = 0,
                             bool derive = false, bool convTable = false);
// The holdings half: fills the holdings tag buffer slot by slot for the mask.
void LoadPFields30(MaskCollection& fieldSet, const TagWorkList& workList, bool derive = false,
                   bool convTable = false);

} // namespace kora
