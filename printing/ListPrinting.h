#pragma once
// `PrintList`: a list window's rows on the text role's printer, paged, or
// into a text file of the operator's choice. The pages and the file lines
// are made by the record layer's list printing, reached through a hook.

#include "common/Hook.h"

#include <functional>
#include <optional>
#include <string>

namespace kora {

// What the routine needs of the calling list window.
class ListPrintWindow {
public:
    virtual ~ListPrintWindow() = default;
    // `MySet`: the window's set handle.
    virtual std::string MySet() const = 0;
    // Focus back on the window's list (`List1`).
    virtual void FocusList() = 0;
};

// `ListPrint` (WorkSet, Title, PrintFile) of the main database object: an
// empty file prints on the current printer.
using ListPrintHook =
    std::function<void(const std::string& workSet, const std::optional<std::string>& title,
                       const std::string& printFile)>;
Hook<void(const std::string& workSet, const std::optional<std::string>& title,
          const std::string& printFile)>&
MainListPrintHook();
// The main window's status text.
using StatusTextHook = std::function<void(const std::string& text)>;
Hook<void(const std::string& text)>& MainStatusTextHook();
// Shorthands: install the hooks; nullptr resets them.
void SetListPrintHook(ListPrintHook hook);
void SetStatusTextHook(StatusTextHook hook);

void PrintList(ListPrintWindow& window, const std::string& title);

} // namespace kora
