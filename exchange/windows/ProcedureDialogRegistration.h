#pragma once
// What the program installs of the procedure dialogs: the dialogs for any
// opener (the record loader, the dump jobs) and the record window's entries
// "Carica &Records" (the import procedures, then the record loader with the
// one started) and "&Merge automatico" (the merge procedures and their run).

#include <vector>

#include "exchange/ProcedureDialogs.h"

namespace kora {

void RegisterProcedureDialogs(std::vector<ProcSearchKey> searchKeys);

} // namespace kora
