/*
 * Forwards the list printing calls to one print::Printer, so texts are measured and printed on the
 * same device.
 */
#include "data/access/print/PrinterListSurface.h"

#include "platform/print/Printer.h"

namespace kora {

double PrinterListSurface::ScaleWidth() const {
    return m_printer.ScaleWidth();
}
double PrinterListSurface::ScaleHeight() const {
    return m_printer.ScaleHeight();
}
double PrinterListSurface::TextWidth(const std::string& text) const {
    return m_printer.TextWidth(text);
}
double PrinterListSurface::TextHeight(const std::string& text) const {
    return m_printer.TextHeight(text);
}
void PrinterListSurface::PrintLine(const std::string& text) {
    m_printer.Print(text, true);
}
void PrinterListSurface::NewPage() {
    m_printer.NewPage();
}

void BindListPrintingToCurrentPrinter() {
    // The static surface is built on the first call, not at binding, and print::CurrentPrinter()
    // is asked only then. Callers share the pointer and must not delete it.
    SetListPrintSurface([]() -> ListPrintSurface* {
        static PrinterListSurface surface(print::CurrentPrinter());
        return &surface;
    });
}

} // namespace kora
