#pragma once
// Registers the list windows with the shell's openers.

#include <functional>

namespace kora {
class DbObj;
}

namespace kora::lists {

// The windows open their sets on the database that `database` answers when
// they are created (the shell opens and closes databases meanwhile).
void RegisterListWindows(std::function<DbObj*()> database);

} // namespace kora::lists
