#include "circulation/windows/CirculationWindows.h"

#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/RequestSlips.h"
#include "circulation/engine/User.h"
#include "circulation/windows/LoanPromptWindows.h"
#include "printing/PrintExecute.h"

namespace kora {

void InstallCirculationWindows() {
    InstallLoanPrompts();
    // Slips carry a Code 39 barcode of the request number: the font goes first.
    SlipPrinterHook().Install([](const std::string& text, const std::string& output) {
        PrintExecute(text, output, 1, "StpScheda");
    });
    RequestSlipHook().Install(
        [](User& user, const std::string&) { return user.StpScheda() ? -1 : 0; });
}

} // namespace kora
