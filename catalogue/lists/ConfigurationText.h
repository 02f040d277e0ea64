#pragma once
// The definition texts the configuration dialog stores: the chosen list
// columns, or the mask with its visible fields first, written over the
// set's current text so that each entry keeps the switches the dialog does
// not edit.

#include "data/definition/MaskField.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora::lists {

// One list column as the operator left it.
struct ConfiguredColumn {
    std::string Name;
    std::string Label;
    std::int16_t Length = 0;
};

// The list text: each column in order, with its switches of the current
// text other than "/L="; columns left out are dropped.
std::string ComposeListFields(std::string current, const std::vector<ConfiguredColumn>& columns);

// The mask text: the visible fields in the given order (made visible and
// part of the mask), then every other field the current text names, in its
// order, made not visible. Each keeps its switches other than the label,
// "/NOVISIBLE" and "/NOINMASK", which follow the field's state. Fields of
// the mask that the current text does not name and that are not visible
// are left to the mask's defaults.
std::string ComposeMaskFields(std::string current, const std::vector<MaskFieldRef>& visible,
                              MaskCollection& mask);

// True when a label can stand in a definition entry ("/" and "#" end it).
bool IsStorableLabel(const std::string& label);

} // namespace kora::lists
