#pragma once
// The file dialog routine on the main window's common dialog.

#include "platform/forms/CommonDialog.h"

#include <optional>
#include <string>

namespace kora {

// `GetFileName` with the windows: the chosen path, "" when cancelled.
std::string GetFileNameWindow(const std::optional<std::string>& filter,
                              const std::optional<int>& action,
                              const std::optional<std::string>& fileName,
                              const std::optional<std::string>& initDir,
                              const std::optional<std::string>& dialogTitle);
// The dialog in use: the main window's, else one of the routine's own.
forms::CommonDialog& FileDialogControl();

} // namespace kora
