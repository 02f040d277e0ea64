#include "maintenance/ConsoleState.h"

#include "common/DatabaseLog.h"
#include "common/Dialogs.h"

namespace kora {

std::string& CurrentDbPath() {
    static std::string path;
    return path;
}

Hook<bool()>& MaintenanceRightHook() {
    static Hook<bool()> hook([] { return false; });
    return hook;
}

bool MaintenanceGranted(const std::string& job) {
    if (!MaintenanceRightHook()()) {
        ShowMessage("Operazione riservata al profilo di manutenzione: eseguire il login con un "
                    "profilo di manutenzione.",
                    mb::Exclamation);
        return false;
    }
    WriteLog("Manutenzione: " + job + " su " + CurrentDbPath(), true);
    return true;
}

} // namespace kora
