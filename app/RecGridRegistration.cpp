/*
 * Joins the record window to the shell by installing hooks and a factory for its option kind. The
 * hooks and the factory look up the main window when they are called, so registration can run
 * before that window exists. The factory fills a new window from the request, then adds the rules
 * of the matching database option.
 */
#include "app/RecGridRegistration.h"

#include "app/OperatorAccessCode.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/PatronSave.h"
#include "common/IniProfile.h"
#include "common/windows/MainWindow.h"
#include "common/windows/OptionWindows.h"
#include "shell/MenuItem.h"
#include "shell/Station.h"
#include "shell/windows/MainWindow.h"

#include "platform/vb/Strings.h"

#include <memory>

namespace kora::editor {

void RegisterRecGrid() {
    InstallPatronSaveRules();
    // Program start installs the same check once more; the repetition changes nothing.
    InstallOperatorAccessCode();
    // "Login" and "Blocca stazione" are the main window's verbs.
    MainMailboxHook().Install([](const std::string& verb) {
        // Without a main window the verb is dropped.
        if (MainWindowHost* main = MainWindowServices()) main->LinkLabel(verb);
    });
    // "Mer&ge" looks records up in the shell's comparison archives.
    LookupArchivesHook().Install([] {
        std::vector<LookupArchive> archives;
        shell::MainWindow* main = shell::MainWindow::Instance();
        // No main window or no open database gives an empty list.
        if (!main || !main->Database()) return archives;
        for (const shell::ArchiveEntry& a : main->ComparisonArchives()) {
            if (!a.Available) continue;
            LookupArchive entry;
            entry.Caption = a.Name;
            entry.Folder = a.Folder;
            // An existing slash or backslash is kept, and an empty folder stays empty instead of
            // becoming the root.
            if (!entry.Folder.empty() && entry.Folder.back() != '/' && entry.Folder.back() != '\\')
                entry.Folder += '/';
            entry.Base = a.BaseName;
            entry.Version = a.Version;
            entry.KeyTable = a.KeyTable;
            entry.Server = {a.Folder + a.BaseName + ".qrg", a.User, a.Password, a.Database};
            archives.push_back(std::move(entry));
        }
        return archives;
    });
    shell::RegisterOptionWindow(shell::KindRecGrid, [](const shell::OptionRequest& r) {
        auto w = std::make_shared<RecGrid>();
        shell::MainWindow* main = shell::MainWindow::Instance();
        w->Db = main ? main->Database() : nullptr;
        w->Origine = r.Origine;
        // A request without a type, 0, opens as type 1.
        w->tipo = static_cast<std::int16_t>(r.tipo == 0 ? 1 : r.tipo);
        w->Indice = r.Indice;
        w->MyCaption = r.MyCaption;
        w->SetName = r.SetName.empty() ? r.Origine : r.SetName;
        if (main) {
            // The options are keyed by the upper-case set name with a 2 behind it: "Catalogo" is
            // looked up as "CATALOGO2". Without a match the window keeps its default rules.
            std::string key = vb::UCase(w->SetName) + "2";
            if (const shell::MenuItemRef* found = main->DatabaseOptions().Find(key)) {
                const shell::MenuItem& item = **found;
                w->Rules.NoEmpty = item.NoEmpty;
                w->Rules.NoDelete = item.NoDelete;
                w->Rules.NoEditable = item.NoEditable;
                w->Rules.NoInser = item.NoInser;
                w->Rules.Isbd = item.Isbd;
                w->Rules.Merge = item.Merge;
                w->Rules.CopyFields = item.CopyFields;
                w->Rules.Caption = item.Caption;
                w->Rules.PrintFile = item.PrintFile;
                w->Rules.PrinterName = item.PrinterName;
            }
        }
        // An empty OptionWindow tells the shell that nothing was made; the unfinished window is
        // released on return.
        if (!w->Db) return shell::OptionWindow{};
        return shell::OptionWindow{w, nullptr};
    });
}

} // namespace kora::editor
