#pragma once
// The registration point of the option windows: the record editor, the
// list windows, the loans desk and the maintenance console register here
// the windows the shell's openers create. A kind with no window yet answers
// with a message box and opens nothing.
//
//     kora::shell::RegisterOptionWindow("RECGRID", [](const kora::shell::OptionRequest& r) {
//         auto w = std::make_shared<RecGrid>();
//         w->Origine = r.Origine; ...
//         return kora::shell::OptionWindow{w};
//     });

#include <functional>
#include <memory>
#include <string>

namespace forms {
class Form;
}

namespace kora::shell {

// Kinds of option windows, as their openers tag them.
inline constexpr const char* KindRecGrid = "RECGRID";   // record editor of a database option
inline constexpr const char* KindTList = "TLIST";       // list window of a database option
inline constexpr const char* KindQuery = "QUERY";       // list window of a stored query
inline constexpr const char* KindLoan = "LOAN";         // loans desk
inline constexpr const char* KindSegna = "SEGNA";       // shelf-mark range guide
inline constexpr const char* KindMaintenance = "MAINT"; // maintenance console (shown modally)
inline constexpr const char* KindLabels = "LOAN13";     // label dialog of the loan menu (modal)
inline constexpr const char* KindPrinter = "PRINTER";   // printer settings dialog (modal)
inline constexpr const char* KindHelp = "HELP";         // the help (none in this version)
inline constexpr const char* KindPrints = "STAMPE";     // the prints of "Altro"

// What an opener hands the factory: the properties it sets on a new window.
struct OptionRequest {
    std::string Kind;
    std::string Origine;
    int tipo = 0;
    std::string Indice;
    std::string MyCaption;
    std::string SetName;
    std::string OptName;
    std::string LoanOption;
    // The maintenance console's "/SHORT".
    bool Short = false;
};

struct OptionWindow {
    // The new window; it is shown with ShowChild (a console modally). It
    // should derive from kora::ChildWindow.
    std::shared_ptr<forms::Form> Window;
    // Run after a successful show (the desk's Start).
    std::function<void()> AfterShow;
};

using OptionWindowFactory = std::function<OptionWindow(const OptionRequest& request)>;

// Registers (or replaces, or with an empty factory removes) the factory of a kind.
void RegisterOptionWindow(const std::string& kind, OptionWindowFactory factory);
bool HasOptionWindow(const std::string& kind);
// The factory's window; an empty one when the kind has none.
OptionWindow CreateOptionWindow(const OptionRequest& request);

// The message shown for a kind that has no window yet.
std::string NotAvailableText(const std::string& kind);

} // namespace kora::shell
