/*
 * Keeps two process-wide error records and the helpers for retrying a failed operation. The first
 * record follows an error upwards: ErrSave notes it with a procedure name, ErrRaise throws it on,
 * and ShowError reports and empties it. The second is a snapshot taken by ErrCapture, which the
 * chain functions do not touch, so it can be shown or raised after the chain has ended. Both are
 * filled from the runtime's pending error, so saving or capturing has to come before that error is
 * cleared. A handler can also offer another attempt through AskRetryBusy, with ShortPause and
 * RetryDeadline to space and limit the attempts.
 */
#include "common/ErrorConvention.h"

#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/Neighbours.h"
#include "common/TextUtilities.h"
#include "common/WorkProgress.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DoEvents.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <chrono>
#include <thread>

namespace kora {

namespace {

ErrStateRecord g_state;
ErrStateRecord g_backup;
ErrInfoRecord g_info;

} // namespace

ErrStateRecord& ErrState() { return g_state; }

void ErrSave(const std::optional<std::string>& where) {
    vb::ErrObject& pending = vb::Err();
    // Without a pending error the record keeps its old contents, and under ErrLock it is frozen.
    if (pending.Number() == 0 || ErrLock) return;
    g_state.Number = pending.Number();
    // Taken afresh from the pending error rather than appended to the old value: after ErrRaise
    // the pending source already holds the names collected so far, and appending would double
    // them.
    g_state.Source = pending.Source();
    if (where) {
        if (!g_state.Source.empty()) g_state.Source += ";";
        g_state.Source += *where;
    }
    // An error passing through several procedures keeps its first description. A different number
    // raised on the way, say during a release step, replaces both number and description.
    if (g_state.Number == g_state.SavedNumber) return;
    g_state.SavedNumber = g_state.Number;
    g_state.Description = g_state.SavedNumber > 31999 ? vb::UCase(pending.Description()) : pending.Description();
}

void ErrSaveCurrent(const std::optional<std::string>& where) {
    // Needed in a catch block because ErrSave looks at the pending error and not at the C++
    // exception.
    vb::Err().CaptureCurrent();
    ErrSave(where);
}

void ErrRaise() {
    if (g_state.SavedNumber == 0 || ErrLock) return;
    std::string description = g_state.Source;
    if (!g_state.Source.empty() && !g_state.Description.empty()) description += ":\r\n";
    description += g_state.Description;
    // The record is not cleared here; the next ErrSave compares against SavedNumber to recognise
    // the error.
    vb::Err().Raise(g_state.SavedNumber, g_state.Source, description);
}

void ErrClear(bool force) {
    if (ErrLock && !force) return;
    g_state.Number = 0;
    g_state.SavedNumber = 0;
    g_state.Description.clear();
    g_state.Source.clear();
}

int ShowError(bool useSaved, const void*, bool quiet) {
    if (ErrLock) return 0;
    vb::ErrObject& pending = vb::Err();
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
        // The record is copied into the pending error so that both ways of calling share the code
        // below. Whatever was pending before is lost.
        pending.SetNumber(g_state.SavedNumber);
        pending.SetSource(g_state.Source);
        pending.SetDescription(description);
    }
    int reported = pending.Number();
    if (reported == 0) return 0;
    // A cancelled file choice is neither logged nor shown and answers 0, but the clean-up below
    // still runs.
    if (reported == ErrFileDialogCancelled) {
        reported = 0;
    } else {
        // Copied before the calls below, which may change the pending error. Each call has its own
        // try block, so that when one fails the next still runs.
        std::string text = pending.Description();
        // From here on a failure must not hide the error being reported.
        try {
            WorkClose();
        } catch (...) {
        }
        try {
            ShowWaitMessage();
        } catch (...) {
        }
        try {
            WriteLog(std::to_string(reported) + ": " + text, true);
        } catch (...) {
        }
        if (!quiet) {
            try {
                SystemMessage("Errore " + std::to_string(reported) + "\r\n" + text, 16, AppTitle());
            } catch (...) {
            }
        }
    }
    // Both locks are dropped whatever set them, and before ErrClear, which would otherwise return
    // at once.
    EventLock = false;
    ErrLock = false;
    ErrClear();
    try {
        EndWait();
    } catch (...) {
    }
    vb::Err().Clear();
    // ErrClear has zeroed the number; putting it back lets later code see in ErrState what was
    // last reported.
    g_state.Number = reported;
    return reported;
}

// Decides which errors AskRetryBusy offers to retry as a busy archive; a number added here brings
// up that question.
bool IsBusyArchiveError(int number) {
    switch (number) {
    case 3046:
    case 3186:
    case 3187:
    case 3188:
    case 3189:
    case 3211:
    case 3212:
    case 3218:
    case 3260:
    case 3261:
    case 3262:
    case ErrRecordLock:
    case ErrRecordUnlock:
        return true;
    default:
        return false;
    }
}

bool AskRetryBusy(int& number) {
    std::string message;
    if (IsBusyArchiveError(number)) {
        message = "ATTUALMENTE E' IMPOSSIBILE COMPLETARE L'OPERAZIONE PERCHE' L'ARCHIVIO E' OCCUPATO|"
                  "E' POSSIBILE CHE NEL FRATTEMPO SI SIA LIBERATO:|"
                  "SI CONSIGLIA DI PROVARE A RIPETERE L'OPERAZIONE";
    } else if (number == ErrPrinting) {
        message = "IMPOSSIBILE STAMPARE";
    } else {
        // Other errors get no question, and the record stays intact for ErrRaise or ShowError.
        return false;
    }
    message += "|Vuoi riprovare?";
    // 36 is mb::Question (32) plus mb::YesNo (4). On any answer but Yes the recorded error is
    // kept, so the caller can still report it.
    if (ShowLoanMessage(message, 36) != mb::IdYes) return false;
    // Without this a second failure with the same number would count as the old error, and ErrSave
    // would keep the old description.
    ErrClear();
    return true;
}

std::string ErrorText(int number) {
    std::string text = vb::ErrorText(number);
    if (text.empty()) text = "Errore definito dall'applicazione o dall'oggetto";
    return text;
}

void SafeDoEvents() {
    // The guard needs its name: an unnamed temporary would be destroyed before DoEvents runs.
    EventLockGuard busy;
    vb::DoEvents();
}

void ShortPause() {
    std::uint32_t start = UniqueTick();
    // Events are handled once, before the waiting; the loop below just sleeps. On the tick count
    // their time is part of the 100 ms, as start was taken earlier.
    SafeDoEvents();
    // Measured on the program's tick count, wrap-safe; a clock that does not
    // move (a test's) still ends the pause after 100 ms of real time.
    auto realStart = std::chrono::steady_clock::now();
    // Whichever clock reaches 100 first ends the pause. Sleeping in steps of 5 ms can overrun that
    // a little.
    while (vb::TicksElapsed(start, vb::CurrentClock().Ticks()) < 100 &&
           std::chrono::steady_clock::now() - realStart < std::chrono::milliseconds(100))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Both clocks start at construction and there is no restart, so each series of attempts needs its
// own object.
RetryDeadline::RetryDeadline() : m_startTick(UniqueTick()), m_startReal(std::chrono::steady_clock::now()) {}

bool RetryDeadline::Expired(std::uint32_t milliseconds) const {
    // With a limit of 500, 500 elapsed ticks are enough even if less real time has passed; the
    // second test covers a tick count that stands still. A limit of 0 has expired at once.
    if (vb::TicksElapsed(m_startTick, vb::CurrentClock().Ticks()) >= milliseconds) return true;
    return std::chrono::steady_clock::now() - m_startReal >= std::chrono::milliseconds(milliseconds);
}

// Copies what ErrRaise and ShowError need, for work that would overwrite the record with errors of
// its own. There is one slot, so the last backup wins, and restoring does not empty it.
void ErrStateBackup() {
    g_backup.SavedNumber = g_state.SavedNumber;
    g_backup.Description = g_state.Description;
    g_backup.Source = g_state.Source;
}

void ErrStateRestore() {
    g_state.SavedNumber = g_backup.SavedNumber;
    g_state.Description = g_backup.Description;
    g_state.Source = g_backup.Source;
}

ErrInfoRecord& ErrInfo() { return g_info; }

void ErrCapture(const std::optional<std::int32_t>& number, const std::optional<std::string>& source,
                const std::optional<std::string>& description, const std::optional<std::string>& helpFile,
                const std::optional<std::int32_t>& helpContext, const std::optional<std::int32_t>& lastDllError) {
    const vb::ErrObject& pending = vb::Err();
    g_info.Description = pending.Description();
    g_info.HelpContext = 0;
    g_info.HelpFile.clear();
    g_info.LastDllError = pending.LastDllError();
    g_info.Number = pending.Number();
    g_info.Source = pending.Source();
    // The arguments are applied before the description is merged, because the range test below has
    // to see the final number.
    if (number) g_info.Number = *number;
    if (source) g_info.Source = *source;
    if (helpFile) g_info.HelpFile = *helpFile;
    if (helpContext) g_info.HelpContext = *helpContext;
    if (lastDllError) g_info.LastDllError = *lastDllError;
    if (description) {
        if (g_info.Number >= 20000 && g_info.Number <= 29999) {
            g_info.Description = *description;
        } else {
            // Saved first, since the caller's text goes in front: "Export failed" over a captured
            // "Disk full" gives the two on separate lines. An empty captured text adds no line
            // break.
            std::string captured = g_info.Description;
            g_info.Description = *description;
            if (!captured.empty()) g_info.Description += "\r\n" + captured;
        }
    }
}

void GetErrInfo(std::int32_t* number, std::string* source, std::string* description, std::string* helpFile,
                std::int32_t* helpContext, std::int32_t* lastDllError) {
    // Each output is optional; a null pointer leaves that value out.
    if (number) *number = g_info.Number;
    if (source) *source = g_info.Source;
    if (description) *description = g_info.Description;
    if (helpFile) *helpFile = g_info.HelpFile;
    if (helpContext) *helpContext = g_info.HelpContext;
    if (lastDllError) *lastDllError = g_info.LastDllError;
}

void ClearErrInfo() { g_info = ErrInfoRecord(); }

// Help values and the DLL error are not passed on. The record is kept.
void RaiseErrInfo() { vb::Err().Raise(g_info.Number, g_info.Source, g_info.Description); }

std::int32_t ErrInfoNumber() { return g_info.Number; }

bool HasErrInfo() { return g_info.Number != 0; }

bool IsUserErrInfo() { return g_info.Number >= 20000 && g_info.Number <= 29999; }

int ShowErrInfo(const std::optional<std::string>& text, const std::optional<int>& flags) {
    int boxFlags = flags.value_or(0);
    std::string prompt;
    if (g_info.Number != 0) {
        if (!g_info.Description.empty()) prompt += g_info.Description + "\r\n";
        if (text && !text->empty()) prompt += *text + "\r\n";
        prompt += "[#" + vb::Hex(g_info.Number) + " - " + g_info.Source + "]";
        // Added to the caller's flags, so buttons survive: 4 (Yes/No) becomes 20, and the answer
        // comes back as the result code.
        boxFlags |= 16;
    } else {
        prompt = text.value_or(std::string());
        boxFlags |= 48;
    }
    // Checked apart from Number, so a failed DLL call is reported even when no error number was
    // captured.
    if (g_info.LastDllError != 0) {
        if (!prompt.empty()) prompt += "\r\n";
        prompt += "Errore di chiamata a una DLL [" + std::to_string(g_info.LastDllError) + "]";
    }
    // The wait ends before the box opens, so the operator gets the normal pointer to answer with.
    EndWait();
    return SystemMessage(prompt, boxFlags, AppTitle());
}

} // namespace kora
