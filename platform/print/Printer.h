#pragma once
// The paged printer: the installed printers (CUPS's queues) and the one
// current printer object that lists and letters are printed on, in twips
// (1440 a inch), with the font, orientation and paging of the runtime's
// printer object. Texts are Windows-1252. A document starts with the first
// line printed and ends with EndDoc; while a print file is set the document
// goes to that file as PDF instead of the queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace print {

struct InstalledPrinter {
    std::string DeviceName;
    std::string DriverName;
    std::string Port;
    int Orientation = 1; // 1 portrait, 2 landscape
};

// The installed printers in the order of the scheduler's list; a test may
// put a list of its own in place of the scheduler's (nullopt puts it back).
std::vector<InstalledPrinter> InstalledPrinters();
void SetInstalledPrinters(const std::optional<std::vector<InstalledPrinter>>& printers);

class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Makes an installed printer the device of the next document.
    void Select(const InstalledPrinter& printer);
    const std::string& DeviceName() const;
    const std::string& DriverName() const;
    const std::string& Port() const;

    // The next document goes to this PDF file ("" back to the device).
    void SetPrintFile(const std::string& path);
    const std::string& PrintFile() const;

    const std::string& FontName() const;
    // 380 for a font that is not installed; the font stays as it was.
    void SetFontName(const std::string& name);
    double FontSize() const;
    // 380 for a size that is not above 0.
    void SetFontSize(double points);
    bool FontBold() const;
    void SetFontBold(bool bold);
    int Orientation() const;
    // 380 for a value other than 1 or 2; refused inside a document.
    void SetOrientation(int orientation);

    // The printable area and text extents, in twips.
    double ScaleWidth() const;
    double ScaleHeight() const;
    double TextWidth(const std::string& text) const;
    double TextHeight(const std::string& text) const;
    double CurrentX() const;
    double CurrentY() const;
    void SetCurrentX(double twips);
    void SetCurrentY(double twips);

    // Prints the text at the current position; with newLine the position
    // moves to the start of the next line, else after the text.
    void Print(const std::string& text, bool newLine = true);
    // Ends the page; the next line starts at the top of a new one.
    void NewPage();
    // The page being printed, from 1; 0 outside a document.
    int Page() const;
    // Ends the document and sends it; 482 when it could not be sent.
    void EndDoc();
    // Drops the document.
    void KillDoc();

private:
    struct State;
    void Begin();
    std::unique_ptr<State> m_state;
};

// The printer object of the program.
Printer& CurrentPrinter();

} // namespace print
