#pragma once
// Makes the record window the shell's window for its record options.

namespace kora::editor {

// Registers the record window for the options of kind "RECGRID" and
// installs the hooks it takes from the shell (the operator access code) and
// from the loan engine (the patron card's save rules).
void RegisterRecGrid();
// The loans desk's "Nuovo" of its patron lookup: the patron archive's record
// window on a new patron with the surname typed, until it is closed.
void RegisterPatronRecordWindow();

} // namespace kora::editor
