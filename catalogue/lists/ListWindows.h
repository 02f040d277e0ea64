#pragma once
// Registers the list windows with the shell's openers.

#include <functional>

#include <string>

namespace kora {
class DbObj;
class MaskField;
namespace editor {
class RecGrid;
}
} // namespace kora

namespace kora::lists {

// The windows open their sets on the database that `database` answers when
// they are created (the shell opens and closes databases meanwhile).
// Also installs the record editor's lookup through the list of linked records.
void RegisterListWindows(std::function<DbObj*()> database);

// The lookup list of a field the editor validates: the shared result code
// (3 a record was chosen and value holds its field, 2 closed without one).
int PickFromLookupList(editor::RecGrid& editor, MaskField& field, std::string& value);

} // namespace kora::lists
