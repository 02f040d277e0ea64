// The program: the main window is its start; the program runs until the
// main window unloads.
#include "app/MaintenanceWiring.h"
#include "app/OperatorAccessCode.h"
#include "app/RecGridRegistration.h"
#include "catalogue/editor/SegnaGuideHooks.h"
#include "catalogue/windows/ListWindows.h"
#include "circulation/engine/RequestLimits.h"
#include "circulation/windows/CirculationWindows.h"
#include "circulation/windows/LoanDeskRegistration.h"
#include "common/Dialogs.h"
#include "common/windows/WindowedDialogs.h"
#include "data/access/print/PrinterListSurface.h"
#include "exchange/windows/ProcedureDialogRegistration.h"
#include "maintenance/CatalogueServer.h"
#include "maintenance/JobRun.h"
#include "platform/com/Com.h"
#include "platform/forms/Application.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"
#include "printing/PrinterSettings.h"
#include "printing/ReminderPrinting.h"
#include "printing/windows/LabelDialogRegistration.h"
#include "shell/DemoCatalogue.h"
#include "shell/ShellCatalogueServer.h"
#include "shell/Station.h"
#include "shell/windows/ButtonPictures.h"
#include "shell/windows/MainWindow.h"

#include <QTimer>

#include <filesystem>

namespace {

// The catalogue server comes with the program: a Windows folder that does
// not know it yet gets its registration, as an installation would.
void RegisterBundledServer() {
    if (!win::ProfileString("QCLISVR.QSRV", "Library", "", com::RegistrationFile()).empty()) return;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    std::filesystem::path library = exe.parent_path().parent_path() / "lib" / "libqclisvr.so";
    if (std::filesystem::exists(library, ec)) {
        try {
            com::RegisterProgId("QCLISVR.QSRV", library.string());
        } catch (...) {
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    forms::Application app(argc, argv);
    kora::InstallWindowedDialogs();
    kora::InstallSegnaGuideHooks();
    kora::InstallRequestChecks();
    kora::InstallCirculationWindows();
    kora::InstallReminderPrinting();
    kora::BindListPrintingToCurrentPrinter();
    kora::editor::RegisterRecGrid();
    kora::editor::RegisterPatronRecordWindow();
    // The desk's limits ask for the same code as the record windows.
    kora::InstallOperatorAccessCode();
    kora::CatalogueServerHook().Install(kora::MakeShellCatalogueServer);
    // The jobs that purge or delete ask the login's profile.
    kora::MaintenanceOperatorHook().Install([] {
        const std::string profile = kora::shell::Station().Name;
        return kora::MaintenanceOperator{
            profile, kora::shell::ProfileGrantsMaintenance(profile, kora::DbIni())};
    });
    const std::string examples = kora::shell::ExamplesFolder();
    kora::shell::SetPicturesFolder(examples + "/pictures");
    if (!forms::App::PrevInstance()) {
        RegisterBundledServer();
        std::string problem = kora::shell::PrepareDemoCatalogue(win::ProgramFolder(), examples);
        if (!problem.empty()) kora::ShowMessage(problem, kora::mb::Critical);
    }
    kora::shell::MainWindow::QuitOnShutDown = true;
    auto main = std::make_unique<kora::shell::MainWindow>();
    // The list windows open their sets on the database the main window holds.
    kora::lists::RegisterListWindows([&main] { return main ? main->Database() : nullptr; });
    kora::RegisterLabelDialog([&main] { return main ? main->LoanService() : nullptr; },
                              [&main] { return main ? main->Database() : nullptr; });
    kora::RegisterPrinterSetup();
    kora::RegisterLoanDesk([&main] { return main ? main->LoanService() : nullptr; });
    // The procedure dialogs offer the legacy archive's search keys.
    std::vector<kora::ProcSearchKey> searchKeys;
    for (const kora::shell::SearchKeyRow& row : kora::shell::SearchKeyTable())
        searchKeys.push_back({row.Tags, row.IndexNo, row.Words, row.Label});
    kora::RegisterProcedureDialogs(std::move(searchKeys));
    kora::InstallMaintenanceConsole();
    main->Load();
    if (main->LoadFailed()) {
        // Refused at start (a second instance): the error, then the end,
        // without showing the main window first.
        main->Form_Activate();
        main.reset();
        return 1;
    }
    main->Show();
    forms::ActivateWindow(main->Window());
    QTimer::singleShot(0, [&] {
        main->Form_Activate();
        // The printer roles, once the station's and the database's INI are known.
        kora::LoadPrinterSettings();
    });
    int code = app.exec();
    main.reset();
    return code;
}
