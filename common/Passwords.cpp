#include "common/Passwords.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Hides the wait window and the hourglass while a password is typed, and
// puts both back as they were.
class PromptScreen {
public:
    PromptScreen() : m_pointer(MousePointer()), m_wait(WaitForm() ? WaitCaption() : std::nullopt) {
        ShowWaitMessage();
        EndWait();
    }
    ~PromptScreen() {
        if (m_pointer == PointerHourglass)
            BeginWait(true);
        else
            EndWait();
        if (m_wait) ShowWaitMessage(*m_wait);
    }

private:
    int m_pointer;
    std::optional<std::string> m_wait;
};

void Critical(const std::string& text) {
    std::string message = text;
    ShowLoanMessage(message, mb::Critical);
}

int Prompt(const std::string& title, const std::string& prompt, std::string& typed) {
    InputTextOptions options;
    options.passwordChar = '*';
    return InputText(prompt, title, "", MaxPasswordLength, typed, false, options);
}

} // namespace

bool AskPassword(const PasswordCheck& check, int attempts) {
    bool answer = true;
    PromptScreen screen;
    try {
        int count = 0;
        while (true) {
            Beep();
            if (++count > attempts) {
                Critical("Operazione annullata!");
                break;
            }
            std::string typed;
            if (Prompt("RICHIESTA PASSWORD", "Digitare la password personale:", typed) != mb::IdOk)
                break;
            if (!typed.empty() && check(typed)) {
                answer = false;
                break;
            }
            Critical(typed.empty() ? "Immettere la password" : "Password errata");
        }
    } catch (...) {
        ErrSaveCurrent("AskPassword");
        ErrRaise();
    }
    return answer;
}

bool AskPassword(const std::string& expected, int attempts) {
    return AskPassword([&](const std::string& typed) { return SameTextTrimmed(typed, expected); },
                       attempts);
}

bool ChangePassWord(std::string& password, bool hasCurrent, const PasswordCheck& check,
                    int attempts) {
    try {
        if (hasCurrent && AskPassword(check, attempts)) return true;
        PromptScreen screen;
        while (true) {
            std::string first, second;
            if (Prompt("CAMBIA PASSWORD", "Digitare la nuova password personale:", first) !=
                mb::IdOk)
                return true;
            // An empty password would leave the card open to anyone.
            if (vb::Trim(first).empty()) {
                Critical("Immettere la password");
                continue;
            }
            if (Prompt("CAMBIA PASSWORD", "Confermare la nuova password personale:", second) !=
                mb::IdOk)
                return true;
            if (SameTextTrimmed(first, second)) {
                password = first;
                return false;
            }
            Critical("Password errata");
        }
    } catch (...) {
        ErrSaveCurrent("ChangePassWord");
        ErrRaise();
    }
    return true;
}

} // namespace kora
