#pragma once
// List printing on the program's paged printer object.

#include "data/access/ListPrinting.h"

namespace print {
class Printer;
}

namespace kora {

class PrinterListSurface : public ListPrintSurface {
public:
    explicit PrinterListSurface(print::Printer& printer) : m_printer(printer) {}
    double ScaleWidth() const override;
    double ScaleHeight() const override;
    double TextWidth(const std::string& text) const override;
    double TextHeight(const std::string& text) const override;
    void PrintLine(const std::string& text) override;
    void NewPage() override;

private:
    print::Printer& m_printer;
};

// Lists print on print::CurrentPrinter() from now on.
void BindListPrintingToCurrentPrinter();

} // namespace kora
