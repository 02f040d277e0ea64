/*
 * Asks the operator for file or paper, prepares that target and hands the window's set to the
 * installed list-printing hook. Both ways share one ending: the status text is cleared, the wait
 * pointer is put back if it was changed, and focus returns to the list. Print failures are shown
 * where they happen and do not leave the routine, so the steps after them still run. The two hooks
 * are process-wide and have to be installed before a list is printed.
 */
#include "printing/ListPrinting.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "platform/print/Printer.h"
#include "platform/vb/Error.h"
#include "printing/PrinterSettings.h"

namespace kora {
Hook<void(const std::string& workSet, const std::optional<std::string>& title,
          const std::string& printFile)>&
MainListPrintHook() {
    static Hook<void(const std::string&, const std::optional<std::string>&, const std::string&)>
        hook;
    return hook;
}

Hook<void(const std::string& text)>& MainStatusTextHook() {
    static Hook<void(const std::string&)> hook;
    return hook;
}

namespace {

void Status(const std::string& text) {
    MainStatusTextHook()(text);
}

void ListPrint(const std::string& workSet, const std::optional<std::string>& title,
               const std::string& file) {
    // A missing hook becomes an ordinary error, which the caller shows to the operator like any
    // other print failure.
    if (!MainListPrintHook().IsInstalled())
        vb::Raise(ErrGeneral, "PrintList", "Stampa delle liste non disponibile");
    MainListPrintHook()(workSet, title, file);
}

// The separator follows the folder's own style: "/srv/out" becomes "/srv/out/", while "C:\Out" and
// "C:" get a backslash. An empty folder stays empty.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += folder.find('\\') == std::string::npos && folder.find('/') != std::string::npos
                      ? "/"
                      : "\\";
    return folder;
}

// Runs one print step; its failure is shown at once for the list window.
template <class Step> void Reported(Step step) {
    try {
        step();
    } catch (...) {
        // The error ends here, so the statement after the failed step still runs.
        ErrSaveCurrent("PrintList");
        ShowError(true);
    }
}

} // namespace

void SetListPrintHook(ListPrintHook hook) {
    MainListPrintHook().Install(std::move(hook));
}

void SetStatusTextHook(StatusTextHook hook) {
    MainStatusTextHook().Install(std::move(hook));
}

void PrintList(ListPrintWindow& window, const std::string& title) {
    const int answer =
        ShowMessage("Stampa su file?", mb::YesNoCancel | mb::Question | mb::DefaultButton2);
    // Cancel leaves before the status text, pointer or focus has been touched.
    if (answer == mb::IdCancel) return;
    int pointer = PointerDefault;
    // Pairs EndWait with BeginWait: ways that print nothing leave it false.
    bool waiting = false;
    if (answer == mb::IdYes) {
        std::string folder = ReadIni("SETTINGS", "SAVEPATH", "", AppProfile());
        if (folder.empty()) folder = AppProfile().AppPath;
        folder = WithSeparator(folder);
        // With folder "C:\Kora\" and title "Autori" the proposal is "C:\Kora\Autori.prn".
        const std::string proposed = folder + (title.empty() ? "STAMPA.PRN" : title + ".prn");
        const std::string chosen = GetFileName(std::string("File di scarico (*.prn)|*.PRN"), 2,
                                               proposed, folder, std::string("File di scarico"));
        if (!chosen.empty()) {
            // Remembering the folder is a step of its own, so a failed INI write is shown and the
            // list is still printed.
            Reported([&] {
                WriteIni("SETTINGS", "SAVEPATH", vb::Variant(FolderOf(chosen)), AppProfile());
            });
            pointer = BeginWait();
            waiting = true;
            Status("Stampa in corso: attendere...");
            // A file that cannot be written is reported, not passed over.
            Reported([&] { ListPrint(window.MySet(), title, chosen); });
        }
    } else {
        const PrinterRole& role = PrinterSettings().Role(PrinterRoleKind::Text);
        // An unset device is caught first, without a search of the installed printers.
        if (role.Device.empty() || SelectPrinter(role.Device, role.Driver, role.Port) != 0) {
            ShowMessage("CONFIGURARE LA STAMPANTE");
        } else {
            pointer = BeginWait();
            waiting = true;
            Status("Stampa in corso: attendere...");
            // Taken after SelectPrinter, which has just changed the current printer. Its font is
            // kept to be put back after the job.
            print::Printer& printer = print::CurrentPrinter();
            const std::string fontName = printer.FontName();
            const double fontSize = printer.FontSize();
            const bool fontBold = printer.FontBold();
            const PrinterSettingsRecord& settings = PrinterSettings();
            // A font or orientation the printer refuses leaves its own in place.
            if (!settings.FontName.empty()) {
                try {
                    printer.SetFontName(settings.FontName);
                } catch (const vb::Error&) {
                }
                // Tried apart from the name, so a refused font name does not also lose the size.
                try {
                    printer.SetFontSize(settings.FontSize);
                } catch (const vb::Error&) {
                }
                printer.SetFontBold(settings.FontBold);
            }
            try {
                printer.SetOrientation(role.Orientation);
            } catch (const vb::Error&) {
            }
            // The empty file name sends the pages to the current printer.
            Reported([&] { ListPrint(window.MySet(), title, std::string()); });
            // Runs even when the list failed, so the document that was begun is still ended.
            Reported([&] { printer.EndDoc(); });
            try {
                printer.SetFontName(fontName);
            } catch (const vb::Error&) {
            }
            printer.SetFontSize(fontSize);
            printer.SetFontBold(fontBold);
        }
    }
    Status("");
    if (waiting) EndWait(pointer);
    window.FocusList();
}

} // namespace kora
