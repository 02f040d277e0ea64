#pragma once
// What the reminders reach outside the engine: the reminder window over the
// information lines, and the printer a letter is paged on. The windows and
// the printing layer install theirs; without a printer a letter fails with
// "Stampante non configurata".

#include "common/Hook.h"
#include "platform/vb/Variant.h"

#include <string>

namespace kora {

// Prints one letter (its whole text) of the given level (1 or 2) in place of
// the paged print below; installed by tests and by whoever keeps letters.
Hook<void(const std::string& letter, int level)>& ReminderLetterHook();

// The text printer role's printer as a letter needs it.
class ReminderPrinter {
public:
    virtual ~ReminderPrinter() = default;
    // Makes the role's printer current; false when it is not installed.
    virtual bool Select() = 0;
    // Keeps the printer's font and puts the role's in its place when the
    // role names one; RestoreFont puts the kept one back.
    virtual void UseRoleFont() = 0;
    virtual void RestoreFont() = 0;
    // The lines the text takes at the printer's width and font, and the
    // lines a page holds; 0 or less when they cannot be measured.
    virtual int CountLines(const std::string& text) = 0;
    virtual int LinesPerPage() = 0;
    virtual void Print(const std::string& text) = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
};

// The printer of the letters; nullptr when none is installed.
Hook<ReminderPrinter*()>& ReminderPrinterHook();

// Prints a letter on the printer: in one piece when it fits a page, else
// line by line with a new page each time a page is full. Raises what the
// printer raises, saved under "PrintSolle", once the document is ended.
void PrintReminderLetter(ReminderPrinter& printer, const std::string& letter);

// The reminder window (caption "Solleciti") over the information lines:
// show 1 opens it, modeless and owned by owner when one is given, else
// modal; show 0 closes it. Answers the shared numeric result.
Hook<int(int show, const vb::Variant& owner)>& ReminderWindowHook();

} // namespace kora
