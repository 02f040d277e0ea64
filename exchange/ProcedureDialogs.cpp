/*
 * Keeps each hook in a function-local static, built on first use, and clears the shared dialog
 * result before the dialog hook runs, so an earlier answer cannot linger.
 */
#include "exchange/ProcedureDialogs.h"

#include "common/StringUtilities.h"

namespace kora {

Hook<int(const ProcedureDialogRequest&)>& ProcedureDialogHook() {
    static Hook<int(const ProcedureDialogRequest&)> hook;
    return hook;
}

int ShowProcedureDialog(const ProcedureDialogRequest& request) {
    SetDialogResult(0);
    return ProcedureDialogHook()(request);
}

Hook<void(MergeStart&)>& MergeRunHook() {
    static Hook<void(MergeStart&)> hook;
    return hook;
}

} // namespace kora
