/*
 * Connects the maintenance console to the dialogs and batch windows its jobs open. Installation
 * registers the console, hooks in the export-procedure chooser and files the window runners by
 * name; a window opens when the console calls its runner. Both batch runners go through one
 * template, which switches the shared loan state for the length of the window.
 */
#include "app/MaintenanceWiring.h"

#include <memory>

#include "catalogue/lists/TablePlan.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "exchange/ProcedureDialogs.h"
#include "maintenance/ConsoleJobs.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/windows/MaintFrm.h"
#include "printing/windows/LabelSetup.h"
#include "printing/windows/ParmsFrm.h"
#include "printing/windows/stpinv.h"
#include "printing/windows/stptess.h"
#include "shell/Station.h"

namespace kora {

namespace {

// The batch windows read the loan setup of the file the console works on;
// the loan service stays for the window's inventory composition.
template <class Window> void ShowBatch(const char* source) {
    auto db = std::make_shared<DbObj>();
    std::unique_ptr<Loans> loans;
    std::string handle;
    // Remembered here because the mode is switched to HostMain below and must be put back on the
    // way out.
    const int host = LoanHostMode();
    LabelSetup setup;
    try {
        db->OpenDataBase(CurrentDbPath());
        LoanHostMode() = HostMain;
        Loans::ShareDatabase(db);
        loans = std::make_unique<Loans>();
        handle = loans->InitLoans();
        setup = LoanLabelSetup(*loans, *db);
    } catch (...) {
        // The error is saved, not thrown on, so that the clean-up below still runs; ErrRaise comes
        // last for that reason.
        ErrSaveCurrent(source);
    }
    // The window opens the file itself.
    IgnoreErrors([&] { db->ShutDown(); });
    if (ErrState().Number == 0) {
        Window form(setup);
        form.Show(1);
    }
    // An empty handle means InitLoans never returned one, so there is nothing to end.
    IgnoreErrors([&] {
        if (loans && !handle.empty()) loans->EndLoans(handle);
    });
    // The service goes before the shared database is withdrawn.
    loans.reset();
    Loans::ShareDatabase(nullptr);
    LoanHostMode() = host;
    ErrRaise();
}

// The dumps' export procedures are chosen over the main table and its
// holdings, as the dump itself reads them.
bool ChooseExportProcedure(DbObj& db, bool layout40) {
    std::vector<lists::PlanEntry> plan;
    lists::OpenMainTablePlan("EXPORTPROC", db, plan, true);
    ProcedureDialogRequest request;
    request.Kind = ProcKind::Export;
    request.Record = plan.at(0).Fields;
    // The first holdings entry wins; without one the request's Holdings stay as constructed.
    for (const lists::PlanEntry& entry : plan)
        if (entry.Holdings) {
            request.Holdings = entry.Fields;
            break;
        }
    request.TableName = db.MainTableName();
    request.Tag = layout40 ? "330" : "300";
    request.Db = &db;
    int answer = 0;
    try {
        answer = ShowProcedureDialog(request);
    } catch (...) {
        // The plan is closed on this path too before the exception travels on.
        lists::CloseMainTablePlan(db, plan);
        throw;
    }
    lists::CloseMainTablePlan(db, plan);
    // Only -1 counts as a choice; the initial 0 gives false.
    return answer == -1;
}

} // namespace

void InstallMaintenanceConsole() {
    RegisterMaintenanceConsole();
    ExportProcedureDialogHook().Install(ChooseExportProcedure);
    ConsoleRunners()["PrinterSetup"] = [](ConsoleCall&) { ShowPrinterSetup(); };
    ConsoleRunners()["InventoryLabels"] = [](ConsoleCall&) { ShowBatch<stpinv>("stpinv"); };
    ConsoleRunners()["PatronCards"] = [](ConsoleCall&) { ShowBatch<stptess>("stptess"); };
}

} // namespace kora
