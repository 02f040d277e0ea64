#pragma once
// The standard dialogs of the program: message box, input box, file dialog,
// hourglass and wait window. The routines here hold no window code: they
// forward to a replaceable backend. The windowed backend is installed by the
// program at start; without it a default backend answers as an operator who
// always takes the default (the default button, the default text, a cancelled
// file choice) and shows nothing, so the logic is testable without a display.
//
// Texts are Windows-1252. A missing optional argument (std::nullopt) is not
// the same as an empty text: the routines tell them apart as the callers expect.

#include "common/Hook.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kora {

// Message-box flag words and result codes, with their standard meaning.
namespace mb {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;

inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdAbort = 3;
inline constexpr int IdRetry = 4;
inline constexpr int IdIgnore = 5;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
} // namespace mb

// Mouse pointers as the hourglass routines pass them.
inline constexpr int PointerDefault = 0;
inline constexpr int PointerHourglass = 11;

// Error number of a cancelled file dialog; never shown to the operator.
inline constexpr int ErrFileDialogCancelled = 32755;

// What a caller may prepare on the input box before the prompt: a mask
// character for passwords, and the sort-order options of the list windows'
// search prompt (caption and whether it starts selected). orderClick receives
// the option's index (1-based) when the operator picks one.
struct InputTextOptions {
    char passwordChar = 0;
    std::vector<std::pair<std::string, bool>> orders;
    std::function<void(int index)> orderClick;
};

// Settings of one run of the file dialog.
struct FileDialogRequest {
    std::string title;
    std::string filter;
    int filterIndex = 1;
    std::string fileName;
    std::string initDir;
    std::string defaultExt;
    long flags = 526340;
    int action = 1; // 1 open, 2 save as
};

// The windows behind the routines below. One virtual per routine; each takes
// the arguments already completed as the routine's caller gave them.
class DialogBackend {
public:
    virtual ~DialogBackend() = default;

    // The program's message box; answers a result code (1..7, 0 for none).
    virtual int ShowMessage(const std::string& text, int flags,
                            const std::optional<std::string>& title) = 0;
    // The system's own message box, used by the top-level error report.
    virtual int SystemMessage(const std::string& text, int flags, const std::string& title) = 0;
    // The input box: answers 1 (OK) or 2 (Cancel), 0 when it failed;
    // result receives the text entered after OK and "" otherwise.
    virtual int InputText(const std::string& prompt, const std::string& title,
                          const std::string& defaultText, int maxLength, std::string& result,
                          bool findMode, const InputTextOptions& options) = 0;
    // The whole file-dialog routine (argument completion, path checks,
    // cancel handling): the chosen path, "" when cancelled.
    virtual std::string GetFileName(const std::optional<std::string>& filter,
                                    const std::optional<int>& action,
                                    const std::optional<std::string>& fileName,
                                    const std::optional<std::string>& initDir,
                                    const std::optional<std::string>& dialogTitle) = 0;
    // The hourglass: returns the pointer that was current before.
    virtual int BeginWait(const std::optional<bool>& enabled, bool keepState) = 0;
    virtual void EndWait(int mousePointer) = 0;
    // The wait message shown through the shared wait object.
    virtual void ShowWaitMessage(const std::optional<std::string>& msg, int interval,
                                 bool keepPointer) = 0;
    // The shared wait object's members: Wait (mousePointer in and out,
    // nullptr when not given), WaitForm, Caption (nullopt without a window).
    virtual void Wait(const std::string& msg, int interval, int* mousePointer) = 0;
    virtual bool WaitForm() = 0;
    virtual std::optional<std::string> WaitCaption() = 0;
    // The screen's mouse pointer (0 normal, 11 hourglass).
    virtual int MousePointer() = 0;
};

// The backend without windows: default answers, and a pointer it only
// remembers. Usable as a base for test backends.
class DefaultDialogBackend : public DialogBackend {
public:
    int ShowMessage(const std::string& text, int flags,
                    const std::optional<std::string>& title) override;
    int SystemMessage(const std::string& text, int flags, const std::string& title) override;
    int InputText(const std::string& prompt, const std::string& title,
                  const std::string& defaultText, int maxLength, std::string& result, bool findMode,
                  const InputTextOptions& options) override;
    std::string GetFileName(const std::optional<std::string>& filter,
                            const std::optional<int>& action,
                            const std::optional<std::string>& fileName,
                            const std::optional<std::string>& initDir,
                            const std::optional<std::string>& dialogTitle) override;
    int BeginWait(const std::optional<bool>& enabled, bool keepState) override;
    void EndWait(int mousePointer) override;
    void ShowWaitMessage(const std::optional<std::string>& msg, int interval,
                         bool keepPointer) override;
    void Wait(const std::string& msg, int interval, int* mousePointer) override;
    bool WaitForm() override;
    std::optional<std::string> WaitCaption() override;
    int MousePointer() override;

    // Result code of the default button of a flag word (1 for an unknown set).
    static int DefaultAnswer(int flags);

private:
    int m_pointer = PointerDefault;
    std::optional<std::string> m_waitText;
};

// The backend in force: the windows install theirs with
// DialogBackendHook().Install(ServiceOf<DialogBackend>(backend)); Reset puts
// the default backend back.
Hook<DialogBackend&()>& DialogBackendHook();
DialogBackend& CurrentDialogBackend();

// `ShowMessage` (Text, Flags, Title): result code 1..7.
int ShowMessage(const std::string& text, int flags = 0,
                const std::optional<std::string>& title = std::nullopt);
// The system's message box (the error report's box).
int SystemMessage(const std::string& text, int flags, const std::string& title);
// `InputText` (Prompt, Title, Default, MaxLength, Result, FindMode): 1 OK, 2 Cancel.
int InputText(const std::string& prompt, const std::string& title, const std::string& defaultText,
              int maxLength, std::string& result, bool findMode = false,
              const InputTextOptions& options = {});
// `GetFileName` (Filter, Action, FileName, InitDir, DialogTitle): the chosen path or "".
std::string GetFileName(const std::optional<std::string>& filter = std::nullopt,
                        const std::optional<int>& action = std::nullopt,
                        const std::optional<std::string>& fileName = std::nullopt,
                        const std::optional<std::string>& initDir = std::nullopt,
                        const std::optional<std::string>& dialogTitle = std::nullopt);
// `BeginWait` (Enabled, KeepState): the pointer current before.
int BeginWait(const std::optional<bool>& enabled = std::nullopt, bool keepState = false);
// `EndWait` (MP): 0 ends the wait, 11 restores an outer wait's hourglass.
void EndWait(int mousePointer = PointerDefault);
// `ShowWaitMessage` (Msg, Interval, KeepPointer): without Msg the message goes.
void ShowWaitMessage(const std::optional<std::string>& msg = std::nullopt, int interval = 0,
                     bool keepPointer = false);
// The shared wait object's `Wait`, `WaitForm` and `Caption`.
void Wait(const std::string& msg = {}, int interval = 0, int* mousePointer = nullptr);
bool WaitForm();
std::optional<std::string> WaitCaption();
int MousePointer();

// Test seams, honoured whatever backend is installed: each queued answer is
// used once, in order, instead of showing the window.
void SetNextAnswer(int resultCode);                             // ShowMessage and SystemMessage
void SetNextInput(int resultCode, const std::string& text);     // InputText
void SetNextFileName(const std::string& path);                  // GetFileName ("" = cancelled)
void SetNextFileName(const std::string& path, int filterIndex); // and the entry chosen
void ClearNextAnswers();

// The file-dialog routine without its window, for every backend: completes
// the arguments (a missing filter, name or folder keeps the dialog's current
// one; the title defaults to the filter's first field, the name to its
// second), proposes a name only when it passes CheckPath and a folder only
// when it passes CheckFolderPart, runs `show` (which raises 32755 when the
// operator cancels), then clears the error state and makes the program's
// folder current again. Cancel answers ""; other errors are raised with
// "GetFileName" in their source chain.
using FileDialogShow = std::function<std::string(FileDialogRequest& request)>;
std::string RunGetFileName(const std::optional<std::string>& filter,
                           const std::optional<int>& action,
                           const std::optional<std::string>& fileName,
                           const std::optional<std::string>& initDir,
                           const std::optional<std::string>& dialogTitle,
                           const FileDialogShow& show);
// The dialog's settings as the last run left them.
FileDialogRequest CurrentFileDialog();
// The filter entry (1-based) of the file last chosen through GetFileName.
int LastFileFilterIndex();
void SetLastFileFilterIndex(int index);

// What the last message box or prompt was asked to show (for tests of callers).
struct ShownDialog {
    std::string text;
    int flags = 0;
    std::string title;
};
ShownDialog LastShownMessage();

} // namespace kora
