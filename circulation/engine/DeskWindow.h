#pragma once
// The one registration point through which the loan service runs a loans
// desk window for a client that has none: the desk installs a factory; the
// service shows one window per context handle, modally, and closes it.

#include "common/Hook.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kora {

struct DeskRequest {
    std::string Handle;
    std::string InfoBuf;
    std::int16_t PosseOcc = 0;
    std::string LoanOption;
    std::string MyCaption;
    std::string Tag = "LOAN";
};

class DeskWindow {
public:
    virtual ~DeskWindow() = default;
    // Shows the window modally; returns once it has gone.
    virtual void ShowModal(const DeskRequest& request) = 0;
    // Closes it without asking it.
    virtual void CloseForce() = 0;
};

// A new desk window; without the desk installed, none (the service refuses).
Hook<std::shared_ptr<DeskWindow>()>& DeskWindowHook();

} // namespace kora
