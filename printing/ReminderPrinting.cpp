/*
 * Drives the program's current printer for reminder letters: picks the device of the text role,
 * switches to the configured font, then measures and prints. CountLines and LinesPerPage measure
 * with whatever font is set at that moment, so they have to run between UseRoleFont and
 * RestoreFont to agree with the printed page. The font kept by UseRoleFont is the state carried
 * from one call to another.
 */
#include "printing/ReminderPrinting.h"

#include "common/IgnoreErrors.h"
#include "platform/print/Printer.h"
#include "printing/PrinterSettings.h"

#include <cmath>

namespace kora {

namespace {

// The lines one text line takes when its words wrap at the printable width.
int WrappedLines(print::Printer& printer, const std::string& line, double width) {
    // An empty line still takes one line on paper, and without a usable width nothing can wrap.
    if (line.empty() || width <= 0) return 1;
    int lines = 1;
    std::string current;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(at, end - at);
        const std::string tried = current.empty() ? word : current + " " + word;
        // A word wider than the page on its own starts no extra line, because current is still
        // empty then. With room for two words, "aa bb cc" breaks at "cc" and gives 2.
        if (!current.empty() && printer.TextWidth(tried) > width) {
            ++lines;
            current = word;
        } else {
            current = tried;
        }
        at = end + 1;
    }
    return lines;
}

} // namespace

bool TextRolePrinter::Select() {
    const PrinterRole& role = PrinterSettings().Role(PrinterRoleKind::Text);
    return SelectPrinter(role.Device, role.Driver, role.Port) == 0;
}

void TextRolePrinter::UseRoleFont() {
    print::Printer& printer = print::CurrentPrinter();
    m_fontName = printer.FontName();
    m_fontSize = printer.FontSize();
    m_fontBold = printer.FontBold();
    // Set before the early return below, so RestoreFont works even when no font is configured.
    m_kept = true;
    const PrinterSettingsRecord& settings = PrinterSettings();
    if (settings.FontName.empty()) return;
    printer.SetFontName(settings.FontName);
    if (settings.FontSize > 0) printer.SetFontSize(settings.FontSize);
    printer.SetFontBold(settings.FontBold);
}

void TextRolePrinter::RestoreFont() {
    if (!m_kept) return;
    print::Printer& printer = print::CurrentPrinter();
    printer.SetFontName(m_fontName);
    if (m_fontSize > 0) printer.SetFontSize(m_fontSize);
    printer.SetFontBold(m_fontBold);
    m_kept = false;
}

int TextRolePrinter::CountLines(const std::string& text) {
    print::Printer& printer = print::CurrentPrinter();
    const double width = printer.ScaleWidth();
    int lines = 0;
    std::size_t from = 0;
    // The text after the last CR LF counts too, even when empty: "a\r\n\r\nb" gives 3 and "a\r\n"
    // gives 2.
    while (true) {
        const std::size_t at = text.find("\r\n", from);
        lines += WrappedLines(
            printer, text.substr(from, at == std::string::npos ? std::string::npos : at - from),
            width);
        if (at == std::string::npos) break;
        from = at + 2;
    }
    return lines;
}

int TextRolePrinter::LinesPerPage() {
    print::Printer& printer = print::CurrentPrinter();
    const double height = printer.TextHeight("fq");
    if (height <= 0) return 0;
    // Rounded down, since a line that fits only in part cannot be used: a height of 1000 with
    // lines of 30 gives 33.
    return static_cast<int>(std::floor(printer.ScaleHeight() / height));
}

void TextRolePrinter::Print(const std::string& text) {
    print::CurrentPrinter().Print(text);
}

void TextRolePrinter::NewPage() {
    print::CurrentPrinter().NewPage();
}

void TextRolePrinter::EndDoc() {
    print::CurrentPrinter().EndDoc();
}

void InstallReminderPrinting() {
    // Static, because the hook hands out its address long after this function has returned.
    static TextRolePrinter printer;
    ReminderPrinterHook().Install([]() -> ReminderPrinter* { return &printer; });
}

} // namespace kora
