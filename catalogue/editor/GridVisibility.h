#pragma once
// The visibility rules of a mask field ("VISIBLE=" in the mask): a field is
// shown only while other fields of the record hold the values its rules ask
// for; otherwise it is hidden and its value cleared.

#include "data/definition/MaskField.h"

namespace kora::editor {

// Applies every rule of f.VisibleValues to f: a rule that holds gives an
// empty field its default, one that fails hides and empties it. The
// controlling fields are marked VisibleLinks. Rules naming no field of the
// mask are ignored. Answers whether f has any rule.
bool ApplyVisibilityRules(MaskCollection& mask, MaskField& f);

} // namespace kora::editor
