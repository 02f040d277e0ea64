/*
 * Shows the loan messages and prompts, supplies the library's name as their title and puts the
 * wait window back afterwards. InstallLoanMessages sets the engine's box as the shared hook.
 * LoanNotice calls that box directly, while AskIgnore goes through ShowLoanMessage.
 */
#include "circulation/engine/LoanMessages.h"

#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "common/Dialogs.h"
#include "common/Neighbours.h"

namespace kora {

namespace {

std::string LibraryTitle(const std::string& title) {
    // Without a running loan service an empty title stays empty.
    if (title.empty() && CurrentLoans()) return LoanParms().NOMEBIB;
    return title;
}

// Shows the wait window again with its text when it was showing.
class WaitWindowKeeper {
public:
    // Reads the wait caption on construction, so a keeper must be created before the dialog opens.
    WaitWindowKeeper() : m_text(WaitForm() ? WaitCaption() : std::nullopt) {}
    void Restore() const {
        if (m_text) ShowWaitMessage(*m_text);
    }
    bool WasShowing() const { return m_text.has_value(); }

private:
    std::optional<std::string> m_text;
};

} // namespace

int EngineShowLoanMessage(std::string& text, int flags, const std::string& title) {
    return DefaultShowLoanMessage(text, flags, LibraryTitle(title));
}

void InstallLoanMessages() {
    LoanMessageHook().Install(EngineShowLoanMessage);
}

int LoanNotice(std::string& text, int flags, const std::string& title) {
    if (text.empty()) return 0;
    WaitWindowKeeper keeper;
    int answer = EngineShowLoanMessage(text, flags, title);
    keeper.Restore();
    return answer;
}

// A cancelled prompt and an empty answer both return empty text, so callers can't tell them apart.
std::string LoanInput(const std::string& prompt, const std::string& title,
                      const std::string& defaultText, int maxLength) {
    Beep();
    std::string answer;
    if (InputText(prompt, LibraryTitle(title), defaultText, maxLength, answer) != mb::IdOk)
        return {};
    return answer;
}

std::string AskLoanText(const std::string& prompt, const std::string& title,
                        const std::string& defaultText, int maxLength) {
    WaitWindowKeeper keeper;
    std::string answer =
        LoanInput(prompt, title.empty() ? LoanParms().NOMEBIB : title, defaultText, maxLength);
    keeper.Restore();
    return answer;
}

bool AskIgnore(std::string& message, const std::string& context) {
    // Nobody is asked in these cases and the answer is to stop.
    if (LoanHostMode() == HostOutside || message.empty()) return true;
    std::string title = LoanParms().NOMEBIB;
    if (!context.empty()) title += " [" + context + "]";
    message += "\r\n\r\n";
    WaitWindowKeeper keeper;
    Beep();
    std::string text = message + "Vuoi ignorare?";
    const int answer = ShowLoanMessage(text, 292, title);
    // The caller's message comes back empty whatever the answer, ready to collect the next
    // failure.
    message.clear();
    // Answering No stops the operation, so the wait window is put back only when the work goes on.
    if (answer != mb::IdNo) keeper.Restore();
    return answer == mb::IdNo;
}

} // namespace kora
