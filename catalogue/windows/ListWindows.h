#pragma once
// Registers the list windows with the shell's openers.

#include <functional>
#include <memory>
#include <string>

namespace forms {
class Form;
}

namespace kora {
class DbObj;
class MaskField;
namespace editor {
class RecGrid;
struct PickRequest;
} // namespace editor
} // namespace kora

namespace kora::lists {

// The windows open their sets on the database that `database` answers when
// they are created (the shell opens and closes databases meanwhile).
// Also installs the record editor's lookup through the list of linked records.
void RegisterListWindows(std::function<DbObj*()> database);

// The lookup list of a field the editor validates: the shared result code
// (3 a record was chosen and value holds its field, 2 closed without one).
int PickFromLookupList(editor::RecGrid& editor, MaskField& field, std::string& value);

// The pick list of a suspended field check: a lookup list over the check's
// own lookup set, shown without blocking; it answers later through the
// dialog result code (3 a row taken, 2 closed) and the editor's
// CONTINUEVALIDATE. Empty when it could not be shown.
std::shared_ptr<forms::Form> ShowLookupList(editor::RecGrid& editor, const std::string& lookupSet,
                                            const editor::PickRequest& request);

// The list of the existence check over set, positioned on the typed key,
// shown modally: 3 a record taken, 1 none (a new record), 2 cancelled.
int ShowCheckList(editor::RecGrid& editor, const std::string& set, const std::string& table,
                  int mode);

} // namespace kora::lists
