/*
 * Gives the record window and the loan engine one shared access-code check, which asks for the
 * application profile at each attempt.
 */
#include "app/OperatorAccessCode.h"

#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/RequestLimits.h"
#include "common/IniProfile.h"
#include "shell/Station.h"

namespace kora {

void InstallOperatorAccessCode() {
    auto check = [](const std::string& typed) {
        return shell::IsOperatorAccessCode(typed, AppProfile());
    };
    editor::AccessCodeHook().Install(check);
    OperatorCodeHook().Install(check);
}

} // namespace kora
