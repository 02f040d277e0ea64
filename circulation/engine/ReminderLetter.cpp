// Paging of reminder letters on the text printer role's printer.

#include "circulation/engine/ReminderLetter.h"

#include "common/ErrorConvention.h"
#include "common/ErrorLocks.h"
#include "common/IgnoreErrors.h"

#include <algorithm>
#include <vector>

namespace kora {

Hook<ReminderPrinter*()>& ReminderPrinterHook() {
    static Hook<ReminderPrinter*()> hook([]() -> ReminderPrinter* { return nullptr; });
    return hook;
}

Hook<int(int show, const vb::Variant& owner)>& ReminderWindowHook() {
    static Hook<int(int, const vb::Variant&)> hook([](int, const vb::Variant&) { return 0; });
    return hook;
}

namespace {

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    // The rest after the last break is added even when empty, so "a\r\nb\r\n" gives "a", "b" and
    // "", and an empty text gives one empty line.
    lines.push_back(text.substr(from));
    return lines;
}

} // namespace

void PrintReminderLetter(ReminderPrinter& printer, const std::string& letter) {
    bool fontSet = false;
    try {
        printer.UseRoleFont();
        fontSet = true;
        const int total = printer.CountLines(letter);
        const int perPage = printer.LinesPerPage();
        // A count of 0 or less means the text could not be measured; paging is then impossible and
        // the letter goes out whole.
        if (total <= 0 || perPage <= 0 || total <= perPage) {
            printer.Print(letter);
        } else {
            int used = 0;
            for (const std::string& line : CrLfLines(letter)) {
                const int height = std::max(1, printer.CountLines(line));
                // With 60 lines a page and 58 used, a line of height 3 starts a new page. The test
                // on used keeps a line taller than a page from ejecting an empty one first.
                if (used > 0 && used + height > perPage) {
                    printer.NewPage();
                    used = 0;
                }
                printer.Print(line);
                used += height;
            }
        }
        printer.EndDoc();
        printer.RestoreFont();
    } catch (...) {
        // The error is saved before the clean-up, whose own calls may raise too. The font is
        // restored only if UseRoleFont had succeeded.
        ErrSaveCurrent("PrintSolle");
        {
            ErrLockGuard quiet;
            IgnoreErrors([&] { printer.EndDoc(); });
            if (fontSet) IgnoreErrors([&] { printer.RestoreFont(); });
        }
        ErrRaise();
        throw;
    }
}

} // namespace kora
