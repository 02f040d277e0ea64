#pragma once
// The printer a list is printed on, as the record layer needs it: extents in
// the printer's units, a line at a time, and page breaks. The program binds
// it to its paged printer; tests bind a fake one.

#include "common/Hook.h"

#include <functional>
#include <string>

namespace kora {

class ListPrintSurface {
public:
    virtual ~ListPrintSurface() = default;
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;
    virtual double TextWidth(const std::string& text) const = 0;
    virtual double TextHeight(const std::string& text) const = 0;
    // Prints the text and moves to the next line.
    virtual void PrintLine(const std::string& text) = 0;
    virtual void NewPage() = 0;
};

// The surface lists are printed on; without one, printing to the printer
// fails with 32000.
using ListPrintSurfaceHook = std::function<ListPrintSurface*()>;
Hook<ListPrintSurface*()>& ListSurfaceHook();
// Shorthand: installs the hook; nullptr resets it.
void SetListPrintSurface(ListPrintSurfaceHook hook);

} // namespace kora
