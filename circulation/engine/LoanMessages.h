#pragma once
// The loan message box and prompts: titled with the library's name, keeping
// the shared wait window, and the question that lets the operator ignore a
// failed check. The box itself is common's ShowLoanMessage, whose hook the
// engine installs.

#include <optional>
#include <string>

namespace kora {

// Installs the engine's ShowLoanMessage (title NOMEBIB when given none).
void InstallLoanMessages();
int EngineShowLoanMessage(std::string& text, int flags, const std::string& title);
int LoanNotice(std::string& text, int flags = 64, const std::string& title = {});
std::string LoanInput(const std::string& prompt, const std::string& title = {},
                      const std::string& defaultText = {}, int maxLength = 0);
std::string AskLoanText(const std::string& prompt, const std::string& title = {},
                        const std::string& defaultText = {}, int maxLength = 0);
// True means stop. In host mode 8, or for an empty message, nothing is shown.
bool AskIgnore(std::string& message, const std::string& context = {});

} // namespace kora
