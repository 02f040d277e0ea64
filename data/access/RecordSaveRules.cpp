/*
 * Supplies the hook with a rule set that lets every save pass.
 */
#include "data/access/RecordSaveRules.h"

namespace kora {

Hook<RecordSaveRules&()>& RecordSaveRulesHook() {
    static RecordSaveRules none;
    static Hook<RecordSaveRules&()> hook(ServiceOf(none));
    return hook;
}

} // namespace kora
