#pragma once
// Test seam for the walks: with KORA62_STATE_FILE set, the program rewrites
// that file while its event loop runs with what X cannot tell a driver: the
// hourglass, and each window with its caption, enabled state and place.
// Off (nothing runs) when the variable is not set.

#include <functional>
#include <string>
#include <vector>

namespace forms {

// What a window draws itself (the button bars): named places to click.
struct ReportedItem {
    std::string text;
    int x = 0, y = 0; // screen pixels, the item's centre
    bool enabled = true;
};
void SetStateReportItems(std::function<std::vector<ReportedItem>()> items);

// Starts the periodic report when the variable names a file.
void StartStateReport();
// The report as it would be written now (JSON text).
std::string StateReportText();

} // namespace forms
