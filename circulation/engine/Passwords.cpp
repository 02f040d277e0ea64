/*
 * Shows the password prompts and carries a patron's password change from the typed code to the
 * stored hash. The prompting routines answer false for success and true for refusal or cancel, so
 * callers leave when they get true. Change_UserPassword identifies the patron with TestUte,
 * fetches the stored value, lets ChangePassWord check the current password and take the new one,
 * and calls StorePassword last, so a cancel at any prompt leaves the row as it was.
 */
#include "circulation/engine/Passwords.h"

#include "circulation/engine/PasswordHash.h"
#include "circulation/engine/PatronCode.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOpen.h"
#include "data/definition/DbOptions.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Hides the wait window and the hourglass while a password is typed, and
// puts both back as they were.
class PromptScreen {
public:
    // Pointer and caption are read here, before the body ends the wait; read later, they would no
    // longer show the state to restore.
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

// With attempts 3 the box appears up to three times; the fourth pass only beeps, shows the cancel
// message and leaves with true. An empty entry uses up an attempt too, and is never handed to
// check.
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
        // AskPassword's own PromptScreen is gone again before the one below is made, so each saves
        // and restores the screen by itself.
        if (hasCurrent && AskPassword(check, attempts)) return true;
        PromptScreen screen;
        // There is no limit on attempts here: the loop ends on a confirmed pair or a cancel. After
        // a mismatch both entries are asked again. The caller's password is assigned only on
        // success.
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

// Writes the hash into the patron's row directly: the change journal and the
// log never see the password.
void StorePassword(DbDefinition& db, const std::string& code, const std::string& password) {
    const std::string field = Fields("UTEPASS");
    dao::TableDefPtr tdf = db.WorkDb()->TableDefs(db.UsersName());
    const std::string hash = HashPassword(password);
    // The width is tested before the row is opened: a hash of 112 characters in a field of 50
    // raises an error instead of reaching the table.
    if (tdf->Fields(field)->Size() < static_cast<long>(hash.size()))
        vb::Raise(ErrGeneral, {},
                  "Il campo " + field + " di " + db.UsersName() + " deve contenere almeno " +
                      std::to_string(hash.size()) + " caratteri per la password protetta");
    dao::RecordsetPtr rs = Open_Recordset(db.WorkDb(), db.UsersName(), dao::dbOpenTable, false);
    try {
        // Seek works on the current index of a table-type recordset, so the index must be chosen
        // first.
        rs->SetIndex(Indexes("UTECOD"));
        rs->Seek("=", {vb::Variant(code)});
        if (rs->NoMatch())
            vb::Raise(ErrGeneral, {}, "Il codice " + code + " non risulta in archivio");
        rs->Edit();
        rs->SetValue(field, vb::Variant(hash));
        rs->Update();
    } catch (...) {
        // The recordset is closed on this path as well, then the same error goes on to the caller.
        CloseRs(rs);
        throw;
    }
    CloseRs(rs);
}

bool Change_UserPassword() {
    ErrClear();
    bool answer = true;
    try {
        while (true) {
            std::string code;
            if (InputText("Digitare il codice di identificazione:", "IDENTIFICAZIONE", "",
                          DbOptions().PatronCodeLen, code) != mb::IdOk)
                break;
            // An empty code just brings the box back; only cancelling it leaves the loop without a
            // patron.
            if (code.empty()) continue;
            BeginWait();
            std::string result;
            try {
                result = TestUte(code);
            } catch (...) {
                // The wait started above has to end on the error path too, or it would stay on
                // after the routine has left.
                EndWait();
                throw;
            }
            EndWait();
            if (GetParam(result, "ACTION") != "OK") {
                Critical(GetParam(result, "MSG"));
                continue;
            }
            // From here on the code is the one TestUte read from the patron's row, not the text as
            // typed, so the later seeks use the stored spelling.
            code = GetParam(result, "COD");
            DbDefinition* db = FirstDbObj();
            const std::string stored = StoredPatronPassword(*db, code);
            std::string fresh;
            // A patron without a password is not asked for a current one: PasswordMatches refuses
            // every entry against an empty stored value, so the prompt could not be passed.
            const bool hasCurrent = !vb::RTrim(stored).empty();
            if (ChangePassWord(
                    fresh, hasCurrent,
                    [&](const std::string& typed) { return PasswordMatches(stored, typed); }, 3))
                break;
            StorePassword(*db, code, fresh);
            std::string done = "Password confermata";
            ShowLoanMessage(done, mb::Information);
            answer = false;
            break;
        }
    } catch (...) {
        ErrSaveCurrent("Change_UserPassword");
        // The error is saved with this routine's name before it is raised again.
        ErrRaise();
    }
    return answer;
}

} // namespace kora
