/*
 * Keeps a map from window kind to the factory that creates its window. Kinds are upper-cased both
 * on registering and on looking up, so "tlist" and "TLIST" meet in one entry. CreateOptionWindow
 * calls the factory it finds, and NotAvailableText words the message for a kind without one.
 */
#include "common/windows/OptionWindows.h"

#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

#include <map>

namespace kora::shell {

namespace {
// A local static is built on first use, so registrations made during static initialisation find
// the map ready.
std::map<std::string, OptionWindowFactory>& Factories() {
    static std::map<std::string, OptionWindowFactory> factories;
    return factories;
}
} // namespace

void RegisterOptionWindow(const std::string& kind, OptionWindowFactory factory) {
    if (factory)
        Factories()[vb::UCase(kind)] = std::move(factory);
    else
        Factories().erase(vb::UCase(kind));
}

bool HasOptionWindow(const std::string& kind) {
    return Factories().count(vb::UCase(kind)) > 0;
}

OptionWindow CreateOptionWindow(const OptionRequest& request) {
    auto it = Factories().find(vb::UCase(request.Kind));
    // An unregistered kind gives a null Window and an empty AfterShow, which the caller has to
    // test.
    if (it == Factories().end()) return {};
    return it->second(request);
}

// Kinds are compared exactly here, without upper-casing. One with no phrase of its own, such as
// KindPrinter, gets "questa funzione"; KindPrints returns a whole message instead.
std::string NotAvailableText(const std::string& kind) {
    std::string what = "questa funzione";
    if (kind == KindRecGrid)
        what = "la scheda del record";
    else if (kind == KindTList || kind == KindQuery || kind == KindSegna)
        what = "l'elenco";
    else if (kind == KindLoan)
        what = "il banco prestiti";
    else if (kind == KindMaintenance)
        what = "la manutenzione";
    else if (kind == KindLabels)
        what = "la stampa delle etichette";
    else if (kind == KindHelp)
        what = "la guida";
    else if (kind == KindPrints)
        // The prints themselves are there, from the windows that print.
        return vb::Ansi("Le stampe si avviano dalle finestre: «Stampa lista» nel menu «Azioni» "
                        "degli elenchi, «Stampa etichette» nel menu «Prestito».");
    return vb::Ansi("Funzione non ancora disponibile in questa versione: ") + vb::Ansi(what) + ".";
}

} // namespace kora::shell
