/*
 * Routes each message, input, file and wait request of the program to an exchangeable dialog
 * backend, with a default one that answers without an operator. Answers queued beforehand go
 * first: the message, input and file functions take the oldest queued entry and reach the backend
 * only when their queue is empty. Message and input calls are also recorded for LastShownMessage,
 * whichever way they are answered. RunGetFileName holds the common course of a file dialog and
 * receives the actual display as a callback. Queues, last dialog and last filter index are state
 * of the whole process, so they carry over from one call to the next.
 */
#include "common/Dialogs.h"

#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/TaggedStrings.h"
#include "platform/vb/Err.h"
#include "platform/win/FilePath.h"

#include <deque>
#include <unistd.h>

namespace kora {

namespace {

DefaultDialogBackend& DefaultBackend() {
    static DefaultDialogBackend backend;
    return backend;
}

struct NextInput {
    int code;
    std::string text;
};

std::deque<int> g_nextAnswers;
std::deque<NextInput> g_nextInputs;
// This queue and the next are filled and emptied in step, one filter index for each file name.
std::deque<std::string> g_nextFileNames;
std::deque<int> g_nextFilterIndexes;
int g_lastFilterIndex = 1;
ShownDialog g_lastShown;
// Kept between calls: a filter, file name or folder that the caller omits is taken from the dialog
// before.
FileDialogRequest g_fileDialog;

} // namespace

Hook<DialogBackend&()>& DialogBackendHook() {
    static Hook<DialogBackend&()> hook([]() -> DialogBackend& { return DefaultBackend(); });
    return hook;
}

DialogBackend& CurrentDialogBackend() {
    return DialogBackendHook()();
}

// The low four bits of the flags choose the row of buttons; 256 or 512 makes the second or third
// button the default. 36 & 15 is 4, row {6, 7, 0}, so the answer is 6; with 256 added it is 7.
int DefaultDialogBackend::DefaultAnswer(int flags) {
    static const int sets[6][3] = {{1, 0, 0}, {1, 2, 0}, {3, 4, 5},
                                   {6, 7, 2}, {6, 7, 0}, {4, 2, 0}};
    int set = flags & 15;
    if (set > 5) return 0; // the designed "OK" button carries no number
    int index = (flags & 256) ? 1 : (flags & 512) ? 2 : 0;
    int code = sets[set][index];
    // A 0 marks a button the row does not have, and the first button answers instead: 4 + 512
    // gives 6.
    return code ? code : sets[set][0];
}

int DefaultDialogBackend::ShowMessage(const std::string&, int flags,
                                      const std::optional<std::string>&) {
    return DefaultAnswer(flags);
}

int DefaultDialogBackend::SystemMessage(const std::string&, int flags, const std::string&) {
    return DefaultAnswer(flags);
}

int DefaultDialogBackend::InputText(const std::string&, const std::string&,
                                    const std::string& defaultText, int maxLength,
                                    std::string& result, bool, const InputTextOptions&) {
    // Accepts the default text as if confirmed, cut to maxLength; a limit of 0 or less means no
    // cut.
    result = maxLength > 0 && static_cast<int>(defaultText.size()) > maxLength
                 ? defaultText.substr(0, static_cast<size_t>(maxLength))
                 : defaultText;
    return 1;
}

std::string DefaultDialogBackend::GetFileName(const std::optional<std::string>& filter,
                                              const std::optional<int>& action,
                                              const std::optional<std::string>& fileName,
                                              const std::optional<std::string>& initDir,
                                              const std::optional<std::string>& dialogTitle) {
    // No operator: the dialog counts as cancelled.
    return RunGetFileName(filter, action, fileName, initDir, dialogTitle,
                          [](FileDialogRequest&) -> std::string {
                              // Raised inside the callback, so RunGetFileName catches it as a
                              // cancel and returns an empty name.
                              vb::Err().Raise(ErrFileDialogCancelled, "CommonDialog");
                          });
}

FileDialogRequest CurrentFileDialog() {
    return g_fileDialog;
}

std::string RunGetFileName(const std::optional<std::string>& filter,
                           const std::optional<int>& action,
                           const std::optional<std::string>& fileName,
                           const std::optional<std::string>& initDir,
                           const std::optional<std::string>& dialogTitle,
                           const FileDialogShow& show) {
    std::string result;
    try {
        FileDialogRequest& dialog = g_fileDialog;
        std::string filterText = filter.value_or(dialog.filter);
        std::string name = fileName.value_or(dialog.fileName);
        std::string folder = initDir.value_or(dialog.initDir);
        // The filter alternates descriptions and patterns: with "Testi|*.txt" and no title given,
        // the title becomes "Testi".
        dialog.title = dialogTitle ? *dialogTitle : TokenAt(filterText, "|", 1);
        dialog.action = action.value_or(1);
        dialog.filter = filterText;
        dialog.filterIndex = 1;
        // Without a name the first pattern of the filter stands in, here "*.txt".
        if (name.empty()) name = TokenAt(filterText, "|", 2);
        // A name or folder that does not pass its check is replaced by an empty one instead of
        // failing the call.
        dialog.fileName = CheckPath(name) == 0 ? name : std::string();
        dialog.initDir = CheckFolderPart(folder) == 0 ? folder : std::string();
        // Derived from the checked name, so it has to follow the line that sets fileName.
        dialog.defaultExt = dialog.fileName.empty() ? std::string() : FileExtOf(dialog.fileName);
        dialog.flags = 526340;
        // The callback gets the shared request itself and may change its filterIndex, which is
        // read back just below.
        dialog.fileName = show(dialog);
        g_lastFilterIndex = dialog.filterIndex;
    } catch (...) {
        // The error is saved first because the test below reads SavedNumber. A cancel goes on to
        // an empty result, while other errors are raised again, with the file name already
        // cleared.
        ErrSaveCurrent("GetFileName");
        g_fileDialog.fileName.clear();
        if (ErrState().SavedNumber != ErrFileDialogCancelled) ErrRaise();
    }
    ErrClear();
    vb::Err().Clear();
    result = g_fileDialog.fileName;
    // Whatever folder the dialog moved to, the working folder is set back to the program's own,
    // after a cancel too.
    const std::string& programFolder = AppProfile().AppPath;
    if (!programFolder.empty() && ::chdir(win::ResolvePathNoCase(programFolder).c_str()) != 0) {
        // The folder stays as the dialog left it.
    }
    return result;
}

// Returns the pointer in force before, which the caller hands to EndWait. Nested waits thus unwind
// in order.
int DefaultDialogBackend::BeginWait(const std::optional<bool>&, bool) {
    int previous = m_pointer;
    m_pointer = PointerHourglass;
    return previous;
}

void DefaultDialogBackend::EndWait(int mousePointer) {
    m_pointer = mousePointer;
    // The wait text goes only when the pointer returns to the default, so the end of an inner wait
    // keeps the outer one's message.
    if (mousePointer == PointerDefault) m_waitText.reset();
}

void DefaultDialogBackend::ShowWaitMessage(const std::optional<std::string>& msg, int, bool) {
    if (msg && !msg->empty())
        m_waitText = *msg;
    else
        m_waitText.reset();
}

// A message without a positive interval stays up and leaves the pointer alone. In any other case
// the wait ends, with the given pointer or the default one.
void DefaultDialogBackend::Wait(const std::string& msg, int interval, int* mousePointer) {
    if (!msg.empty() && interval <= 0) {
        m_waitText = msg;
        return;
    }
    m_waitText.reset();
    EndWait(mousePointer ? *mousePointer : PointerDefault);
}

bool DefaultDialogBackend::WaitForm() {
    // There is no real form: it counts as shown as long as a wait text is held.
    return m_waitText.has_value();
}

std::optional<std::string> DefaultDialogBackend::WaitCaption() {
    if (!m_waitText) return std::nullopt;
    return std::string("Attendere prego...");
}

int DefaultDialogBackend::MousePointer() {
    return m_pointer;
}

int ShowMessage(const std::string& text, int flags, const std::optional<std::string>& title) {
    // Recorded before the answer is chosen, so queued answers leave the same trace as the
    // backend's.
    g_lastShown = {text, flags, title.value_or(std::string())};
    if (!g_nextAnswers.empty()) {
        int code = g_nextAnswers.front();
        g_nextAnswers.pop_front();
        return code;
    }
    return CurrentDialogBackend().ShowMessage(text, flags, title);
}

// Draws on the same queue as ShowMessage, so queued answers must follow the order in which both
// are called.
int SystemMessage(const std::string& text, int flags, const std::string& title) {
    g_lastShown = {text, flags, title};
    if (!g_nextAnswers.empty()) {
        int code = g_nextAnswers.front();
        g_nextAnswers.pop_front();
        return code;
    }
    return CurrentDialogBackend().SystemMessage(text, flags, title);
}

int InputText(const std::string& prompt, const std::string& title, const std::string& defaultText,
              int maxLength, std::string& result, bool findMode, const InputTextOptions& options) {
    g_lastShown = {prompt, 0, title};
    if (!g_nextInputs.empty()) {
        NextInput next = g_nextInputs.front();
        g_nextInputs.pop_front();
        // The queued text counts only with code 1; any other code empties the result. maxLength is
        // not applied to it.
        result = next.code == 1 ? next.text : std::string();
        return next.code;
    }
    return CurrentDialogBackend().InputText(prompt, title, defaultText, maxLength, result, findMode,
                                            options);
}

std::string GetFileName(const std::optional<std::string>& filter, const std::optional<int>& action,
                        const std::optional<std::string>& fileName,
                        const std::optional<std::string>& initDir,
                        const std::optional<std::string>& dialogTitle) {
    // File dialogs are not recorded in g_lastShown, unlike messages and inputs.
    if (!g_nextFileNames.empty()) {
        std::string path = g_nextFileNames.front();
        g_nextFileNames.pop_front();
        // Read without an emptiness check, which relies on SetNextFileName filling both queues
        // together.
        g_lastFilterIndex = g_nextFilterIndexes.front();
        g_nextFilterIndexes.pop_front();
        return path;
    }
    return CurrentDialogBackend().GetFileName(filter, action, fileName, initDir, dialogTitle);
}

int BeginWait(const std::optional<bool>& enabled, bool keepState) {
    return CurrentDialogBackend().BeginWait(enabled, keepState);
}

void EndWait(int mousePointer) {
    CurrentDialogBackend().EndWait(mousePointer);
}

void ShowWaitMessage(const std::optional<std::string>& msg, int interval, bool keepPointer) {
    CurrentDialogBackend().ShowWaitMessage(msg, interval, keepPointer);
}

void Wait(const std::string& msg, int interval, int* mousePointer) {
    CurrentDialogBackend().Wait(msg, interval, mousePointer);
}

bool WaitForm() {
    return CurrentDialogBackend().WaitForm();
}

std::optional<std::string> WaitCaption() {
    return CurrentDialogBackend().WaitCaption();
}

int MousePointer() {
    return CurrentDialogBackend().MousePointer();
}

void SetNextAnswer(int resultCode) {
    g_nextAnswers.push_back(resultCode);
}

void SetNextInput(int resultCode, const std::string& text) {
    g_nextInputs.push_back({resultCode, text});
}

void SetNextFileName(const std::string& path) {
    SetNextFileName(path, 1);
}

void SetNextFileName(const std::string& path, int filterIndex) {
    g_nextFileNames.push_back(path);
    g_nextFilterIndexes.push_back(filterIndex);
}

int LastFileFilterIndex() {
    return g_lastFilterIndex;
}

void SetLastFileFilterIndex(int index) {
    g_lastFilterIndex = index;
}

// Drops the pending answers only; the last shown dialog, the last filter index and the remembered
// file dialog stay.
void ClearNextAnswers() {
    g_nextAnswers.clear();
    g_nextInputs.clear();
    g_nextFileNames.clear();
    g_nextFilterIndexes.clear();
}

ShownDialog LastShownMessage() {
    return g_lastShown;
}

} // namespace kora
