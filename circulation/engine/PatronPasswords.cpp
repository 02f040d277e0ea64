/*
 * Runs a patron's password change at the desk and writes the new hash. Change_UserPassword asks
 * for the card code until TestUte accepts it, reads the stored password, and leaves the current
 * and new password prompts to ChangePassWord. StorePassword is reached only after that succeeds,
 * and false is returned only once it has written the row.
 */
#include "circulation/engine/PatronPasswords.h"

#include "circulation/engine/PatronCode.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/PasswordHash.h"
#include "common/Passwords.h"
#include "common/TaggedStrings.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOpen.h"
#include "data/definition/DbOptions.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

// Writes the hash into the patron's row directly: the change journal and the
// log never see the password.
void StorePassword(DbDefinition& db, const std::string& code, const std::string& password) {
    const std::string field = Fields("UTEPASS");
    dao::TableDefPtr tdf = db.WorkDb()->TableDefs(db.UsersName());
    // The hash is made before the recordset is opened, so the slow derivation does not run while
    // the row is being edited.
    const std::string hash = HashPassword(password);
    if (tdf->Fields(field)->Size() < static_cast<long>(hash.size()))
        vb::Raise(ErrGeneral, {},
                  "Il campo " + field + " di " + db.UsersName() + " deve contenere almeno " +
                      std::to_string(hash.size()) + " caratteri per la password protetta");
    dao::RecordsetPtr rs = Open_Recordset(db.WorkDb(), db.UsersName(), dao::dbOpenTable, false);
    try {
        rs->SetIndex(Indexes("UTECOD"));
        rs->Seek("=", {vb::Variant(code)});
        // A failed Seek leaves no current row to edit, so this must be tested before Edit.
        if (rs->NoMatch())
            vb::Raise(ErrGeneral, {}, "Il codice " + code + " non risulta in archivio");
        rs->Edit();
        rs->SetValue(field, vb::Variant(hash));
        rs->Update();
    } catch (...) {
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
            if (code.empty()) continue;
            BeginWait();
            std::string result;
            try {
                result = TestUte(code);
            } catch (...) {
                EndWait();
                throw;
            }
            EndWait();
            // TestUte can answer STOP or EMPTY besides OK; both show its message and ask for a
            // code again.
            if (GetParam(result, "ACTION") != "OK") {
                std::string message = GetParam(result, "MSG");
                ShowLoanMessage(message, mb::Critical);
                continue;
            }
            code = GetParam(result, "COD");
            DbDefinition* db = FirstDbObj();
            // The stored value stays in this routine: ChangePassWord receives only a function that
            // says whether a typed text matches.
            const std::string stored = StoredPatronPassword(*db, code);
            std::string fresh;
            const bool hasCurrent = !vb::RTrim(stored).empty();
            // After three failed entries or a cancel the loop ends with answer still true and
            // nothing written.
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
        ErrRaise();
    }
    return answer;
}

} // namespace kora
