// The station's login and lock.

#include "shell/windows/MainWindow.h"

#include "circulation/engine/PatronCode.h"
#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/PasswordHash.h"
#include "common/Passwords.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/forms/Application.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Strings.h"
#include "shell/Station.h"
#include "shell/windows/MainWindowShared.h"

namespace kora::shell {

// Switches the station to another menu profile by login key, and locks it until a member of staff
// is identified. DoLogin returns true when it stops early or fails, and false once the new menu is
// on screen. DoLock asks again until it gets the access code or a staff code with its password; a
// false from DoQuit also ends it, and that is when it returns true. Both refresh the main caption
// after a change, and DoLock records the operator in Station() and on the database.
bool MainWindow::DoLogin() {
    try {
        if (!m_db) return true;
        std::string key;
        InputTextOptions masked;
        masked.passwordChar = '*';
        if (InputText("Digitare la chiave di login:", "LOGIN", std::string(), 20, key, false,
                      masked) != 1)
            return true;
        key = vb::UCase(vb::Trim(key));
        if (key.empty()) return true;
        // The password is still empty here, so this check looks only for an unknown key; the typed
        // password is tested further down.
        if (CheckLogin(key, std::string(), DbIni()) == LoginCheck::UnknownKey) {
            ShowMessage(key + " non valido");
            return true;
        }
        if (LoginNeedsPassword(key, DbIni())) {
            std::string password;
            if (InputText("Digitare la password del profilo " + key + ":", "LOGIN", std::string(),
                          40, password, false, masked) != 1)
                return true;
            if (CheckLogin(key, password, DbIni()) != LoginCheck::Accepted) {
                ShowMessage("Password del profilo " + key + " errata", mb::Critical);
                WriteLog("Login rifiutato per il profilo " + key, true);
                return true;
            }
        }
        // Windows are closed before the profile changes, since LoadMenu refills the tree whose
        // items hold them. A true result leaves the old profile in place.
        if (CloseAllOptions()) return true;
        SetProfile(key, DbIni());
        // LoadMenu reads the profile just set, and MDIShowMainMenu draws the tree it has filled,
        // so these steps cannot change places.
        LoadMenu();
        MDIShowMainMenu();
        ShowMainCaption();
        return false;
    } catch (...) {
        ErrSaveCurrent("DoLogin");
        ShowError();
        return true;
    }
}

bool MainWindow::DoLock() {
    if (!m_db) return false;
    if (m_db->UsersName().empty()) {
        forms::Beep();
        return false;
    }
    // The pointer and the wait message are noted before EndWait, so that they can be put back
    // after unlocking.
    const int pointer = MousePointer();
    std::optional<std::string> waitMessage = WaitForm() ? WaitCaption() : std::nullopt;
    if (waitMessage) ShowWaitMessage();
    EndWait();
    // Cleared before the first prompt, so that no operator is on record while the station is
    // locked.
    Station().OperatorCode.clear();
    Station().OperatorName.clear();
    ShowMainCaption();
    auto refuse = [](std::string text) { ShowLoanMessage(text, mb::Critical); };
    for (;;) {
        try {
            std::string code;
            // PatronCodeLen is used when positive: 0 there and 8 in ChkUteLen give a length of 8.
            int length = kora::DbOptions().PatronCodeLen > 0 ? kora::DbOptions().PatronCodeLen
                                                             : kora::DbOptions().ChkUteLen;
            if (InputText("Digitare il codice di identificazione:", "IDENTIFICAZIONE",
                          std::string(), length, code) != 1) {
                if (!DoQuit()) return true;
                continue;
            }
            // The access code ends the lock without naming an operator, so the code and name in
            // Station() stay empty.
            if (IsOperatorAccessCode(code, AppProfile())) break;
            std::string answer;
            {
                // The value returned by BeginWait goes back to EndWait on the normal and the
                // failing path alike, so the wait does not outlast the lookup.
                const int before = BeginWait(std::nullopt, true);
                try {
                    answer = TestUte(code);
                } catch (...) {
                    EndWait(before);
                    throw;
                }
                EndWait(before);
            }
            // An empty patron archive identifies nobody: the station stays
            // locked until a card or the access code is given.
            if (GetParam(answer, "ACTION") != "OK") {
                refuse(GetParam(answer, "MSG"));
                continue;
            }
            if (GetParam(answer, "PERSONALE") != "S") {
                refuse("Utilizzo consentito solo al personale interno");
                continue;
            }
            const std::string operatorCode = GetParam(answer, "COD");
            const std::string stored = StoredPatronPassword(*m_db, operatorCode);
            // A true result sends the operator back to the code prompt, with nothing recorded yet.
            if (AskPassword(
                    [&](const std::string& typed) { return PasswordMatches(stored, typed); }, 3))
                continue;
            Station().OperatorCode = operatorCode;
            Station().OperatorName = GetParam(answer, "NOME");
            m_db->OpCode = operatorCode;
            break;
        } catch (...) {
            // After an error the loop starts again, so a failed lookup does not unlock the
            // station.
            ErrSaveCurrent("DoLock");
            ShowError();
        }
    }
    if (pointer == PointerHourglass)
        BeginWait();
    else
        EndWait();
    if (waitMessage) ShowWaitMessage(*waitMessage);
    ShowMainCaption();
    return false;
}

} // namespace kora::shell
