#pragma once
// Tag maps: mask fields by the tags of the legacy record layouts, the tag
// list of a loaded record, and the built-in masks of the legacy archive.

#include "common/Hook.h"
#include "data/definition/MaskField.h"
#include "data/definition/Strings.h"

#include <cstdint>
#include <string>

namespace kora {

// Fills tags (emptied first) with one item per field occurrence of the
// record loaded in mask: key and Name "#NAME#f#TAG#qtag#AREA#a#OCC#o#",
// Stringa the occurrence's text. use330 selects fields by Export330Tag,
// useQTag by a QTag of their own, neither by FieldTag.
void LoadTags(MaskCollection& mask, StringsCollection& tags, bool use330 = false,
              bool useQTag = false);

// The built-in mask of the 330 layout (holdings or catalogue records);
// flags gets 1 for areas plus 2 for repeatable fields.
void Default330Tags(MaskCollection& mask, bool isPosse, std::int16_t& flags);
// The built-in mask of the legacy archive used by the merge.
void DefaultMergeTags(MaskCollection& mask, bool isPosse);

// The outside catalogue server's field number for a tag of the legacy
// layout (0 when none). The shell may install its own table.
std::int16_t ServerFieldOf(const std::string& tag);
Hook<std::int16_t(const std::string& tag)>& ServerFieldOfTagHook();

} // namespace kora
