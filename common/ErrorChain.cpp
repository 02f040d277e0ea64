/*
 * Carries an error from the procedure where it arose to the outermost handler in one process-wide
 * record. ErrSave copies the pending error into the record and adds a procedure name, ErrRaise
 * throws it on as the new pending error, and ShowError closes the chain by logging, showing and
 * clearing it. While ErrLock is set, these steps return without touching the record; ErrClear with
 * force is the exception.
 */
#include "common/ErrorChain.h"

#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorLocks.h"
#include "common/ErrorNumbers.h"
#include "common/IgnoreErrors.h"
#include "common/Neighbours.h"
#include "common/WorkProgress.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

ErrStateRecord g_state;
// A single slot: a second backup overwrites the first, so backups cannot be nested.
ErrStateRecord g_backup;

} // namespace

ErrStateRecord& ErrState() {
    return g_state;
}

void ErrSave(const std::optional<std::string>& where) {
    vb::ErrObject& pending = vb::Err();
    if (pending.Number() == 0 || ErrLock) return;
    g_state.Number = pending.Number();
    g_state.Source = pending.Source();
    if (where) {
        // Source "Db" saved in Load becomes "Db;Load"; ErrRaise passes that on as the source, and
        // the next save in Open makes it "Db;Load;Open".
        if (!g_state.Source.empty()) g_state.Source += ";";
        g_state.Source += *where;
    }
    // The same number counts as the same error on its way up. Its pending description already has
    // the chain in front, put there by ErrRaise, so the innermost text recorded first is kept.
    if (g_state.Number == g_state.SavedNumber) return;
    g_state.SavedNumber = g_state.Number;
    g_state.Description =
        g_state.SavedNumber > 31999 ? vb::UCase(pending.Description()) : pending.Description();
}

void ErrSaveCurrent(const std::optional<std::string>& where) {
    vb::Err().CaptureCurrent();
    ErrSave(where);
}

void ErrRaise() {
    // Returns normally in these cases, so the caller runs on after the call.
    if (g_state.SavedNumber == 0 || ErrLock) return;
    std::string description = g_state.Source;
    if (!g_state.Source.empty() && !g_state.Description.empty()) description += ":\r\n";
    description += g_state.Description;
    vb::Err().Raise(g_state.SavedNumber, g_state.Source, description);
}

void ErrClear(bool force) {
    if (ErrLock && !force) return;
    g_state.Number = 0;
    g_state.SavedNumber = 0;
    g_state.Description.clear();
    g_state.Source.clear();
}

namespace {

// The program's own errors carry a text that tells the operator what went
// wrong; the chain of procedures is for the log.
bool IsOwnError(int number) {
    return number >= ErrGeneral && number <= ErrIniWrite;
}

// The innermost text of a description that ErrRaise made of a chain.
std::string MessageOfChain(const std::string& description) {
    const std::size_t at = description.find(":\r\n");
    // Skips the three characters that ErrRaise puts between chain and text: "Db;Load:", a line
    // break and "Disk full" give "Disk full".
    return at == std::string::npos ? description : description.substr(at + 3);
}

} // namespace

int ShowError(bool useSaved, const void*, bool quiet) {
    if (ErrLock) return 0;
    vb::ErrObject& pending = vb::Err();
    std::string message;
    if (useSaved) message = g_state.Description;
    if (useSaved) {
        std::string description = g_state.Source;
        if (g_state.SavedNumber == ErrGeneral) {
            if (!description.empty()) description += " ";
            description += "[Errore interno]";
        }
        if (!g_state.Description.empty()) {
            if (!description.empty()) description += ":\r\n";
            description += g_state.Description;
        }
        pending.SetNumber(g_state.SavedNumber);
        pending.SetSource(g_state.Source);
        pending.SetDescription(description);
    }
    int reported = pending.Number();
    // Also reached with useSaved and an empty record, since the saved number 0 has just been made
    // the pending one.
    if (reported == 0) return 0;
    if (reported == ErrFileDialogCancelled) {
        reported = 0;
    } else {
        std::string text = pending.Description();
        if (!useSaved) message = MessageOfChain(text);
        const std::string shown = IsOwnError(reported) && !message.empty()
                                      ? message
                                      : "Errore " + std::to_string(reported) + "\r\n" + text;
        // From here on a failure must not hide the error being reported.
        IgnoreErrors([&] { WorkClose(); });
        IgnoreErrors([&] { ShowWaitMessage(); });
        IgnoreErrors([&] { WriteLog(std::to_string(reported) + ": " + text, true); });
        if (!quiet) {
            IgnoreErrors([&] { SystemMessage(shown, 16, AppTitle()); });
        }
    }
    EventLock = false;
    // Unlocked before ErrClear, which without force does nothing under the lock.
    ErrLock = false;
    ErrClear();
    IgnoreErrors([&] { EndWait(); });
    vb::Err().Clear();
    // Set again after ErrClear, so the reported number stays readable in ErrState. SavedNumber
    // stays 0, so the same error occurring anew gets its description recorded.
    g_state.Number = reported;
    return reported;
}

std::string ErrorText(int number) {
    std::string text = vb::ErrorText(number);
    if (text.empty()) text = "Errore definito dall'applicazione o dall'oggetto";
    return text;
}

void ErrStateBackup() {
    // Number is left out: ErrRaise and ShowError work from SavedNumber.
    g_backup.SavedNumber = g_state.SavedNumber;
    g_backup.Description = g_state.Description;
    g_backup.Source = g_state.Source;
}

void ErrStateRestore() {
    g_state.SavedNumber = g_backup.SavedNumber;
    g_state.Description = g_backup.Description;
    g_state.Source = g_backup.Source;
}

} // namespace kora
