#pragma once
// The dialog backend with windows: the program installs it at start, so
// ShowMessage, InputText, GetFileName and the wait routines of
// common/Dialogs.h show their windows.

#include "common/Dialogs.h"

namespace kora {

class WindowedDialogBackend : public DialogBackend {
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
};

// Installs the windowed backend and the real beep.
void InstallWindowedDialogs();

} // namespace kora
