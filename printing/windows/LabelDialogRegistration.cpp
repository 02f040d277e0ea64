/*
 * Gives the shell one factory per window kind, each building a fresh dialog when the shell asks
 * for it. The label factory looks up the loan service and database only at that moment, while the
 * printer factory needs no input.
 */
#include "printing/windows/LabelDialogRegistration.h"

#include "common/Dialogs.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "printing/windows/FrmEtics.h"
#include "printing/windows/ParmsFrm.h"

namespace kora {

void RegisterLabelDialog(std::function<Loans*()> loans, std::function<DbObj*()> database) {
    shell::RegisterOptionWindow(
        shell::KindLabels, [loans, database](const shell::OptionRequest&) -> shell::OptionWindow {
            // Calling an empty std::function throws, so each provider is tested first; an empty
            // provider and a null answer both end in the message below.
            Loans* service = loans ? loans() : nullptr;
            DbObj* db = database ? database() : nullptr;
            if (!service || !db) {
                ShowMessage("Prestiti non abilitati per questo database.", mb::Information);
                return {};
            }
            return shell::OptionWindow{std::make_shared<FrmEtics>(LoanLabelSetup(*service, *db)),
                                       {}};
        });
}

void RegisterPrinterSetup() {
    shell::RegisterOptionWindow(shell::KindPrinter, [](const shell::OptionRequest&) {
        return shell::OptionWindow{std::make_shared<ParmsFrm>(), {}};
    });
}

} // namespace kora
