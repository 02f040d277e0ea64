#include "app/RecGridRegistration.h"

#include "app/OperatorAccessCode.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/PatronSave.h"
#include "circulation/windows/Loan.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/definition/SystemFields.h"
#include "shell/MenuItem.h"
#include "shell/Station.h"
#include "shell/windows/MainWindow.h"

#include "platform/vb/Strings.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace kora::editor {

void RegisterRecGrid() {
    InstallPatronSaveRules();
    InstallOperatorAccessCode();
    // "Mer&ge" looks records up in the shell's comparison archives.
    LookupArchivesHook().Install([] {
        std::vector<LookupArchive> archives;
        shell::MainWindow* main = shell::MainWindow::Instance();
        if (!main || !main->Database()) return archives;
        for (const shell::ArchiveEntry& a : main->ComparisonArchives()) {
            if (!a.Available) continue;
            LookupArchive entry;
            entry.Caption = a.Name;
            entry.Folder = a.Folder;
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
        w->tipo = static_cast<std::int16_t>(r.tipo == 0 ? 1 : r.tipo);
        w->Indice = r.Indice;
        w->MyCaption = r.MyCaption;
        w->SetName = r.SetName.empty() ? r.Origine : r.SetName;
        if (main) {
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
        if (!w->Db) return shell::OptionWindow{};
        return shell::OptionWindow{w, nullptr};
    });
}

void RegisterPatronRecordWindow() {
    NewPatronWindowHook().Install([](const std::string& surname) -> std::string {
        const std::string table = Tables("USERS");
        shell::OptionRequest request;
        request.Kind = shell::KindRecGrid;
        request.Origine = table;
        request.SetName = table;
        request.tipo = 1;
        FormRef window = table.empty() || !shell::HasOptionWindow(shell::KindRecGrid)
                             ? FormRef()
                             : shell::CreateOptionWindow(request).Window;
        auto* grid = dynamic_cast<RecGrid*>(window.get());
        if (!grid) {
            ShowMessage("Archivio utenti non disponibile", mb::Information);
            return {};
        }
        window->SetTag(shell::KindRecGrid);
        if (ShowChild(window, 1) != 0) return {};
        // The new patron starts from the surname typed at the desk.
        grid->TableField = Fields("UTENOME");
        grid->InsertValue = surname;
        grid->CmdAdd_Click();
        // The desk waits for the record window as for a dialog.
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!window->IsLoaded() || !window->Visible()) wait.quit();
        });
        poll.start(50);
        wait.exec();
        return {};
    });
}

} // namespace kora::editor
