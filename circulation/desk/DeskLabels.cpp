// The copy's label printed at the desk after a delivery or a return, on the
// label printer, from the library's label template.

#include "circulation/desk/LoanDesk.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/Loans.h"
#include "common/BusyArchive.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/definition/SupportRoutines.h"
#include "platform/vb/Strings.h"
#include "printing/TemplatePrinting.h"

namespace kora::desk {

bool LoanDesk::LabelAsked() {
    std::string h = ActHandle();
    if (XInv().empty() && !m_loans.Vars(h, "NEWINV").ToBool()) return false;
    if (EticPrinterPort().empty()) return false;
    // Only a workstation set up for it in [PARMS] prints labels at the desk.
    return vb::UCase(vb::Trim(ReadIni("PARMS", "VERANT", "", AppProfile()))) == "N";
}

void LoanDesk::PrintLabel(const std::string& msg) {
    const int scaf = LoanParms().TIPO_SCAF;
    if (!msg.empty() && scaf != 2) ShowWaitMessage(msg, 2);
    const LoanVars& v = Vars();
    // The label's item tokens read the copy just handed over.
    CurrentItem() = {v.Aut, v.Tit, v.Coll, v.Dew};
    for (;;) {
        try {
            ShowWaitMessage(std::string("Stampa Etichetta in corso..."));
            PrintEtic(LoanParms().FETICHE, EticPrinterPort(), vb::UCase(XInv()), 1);
            break;
        } catch (...) {
            ErrSaveCurrent("SchedaButt");
            ShowWaitMessage();
            int number = static_cast<int>(ErrState().SavedNumber);
            if (AskRetryBusy(number)) {
                ErrClear(true);
                continue;
            }
            // The loan is registered: the failed label is told and the desk goes on.
            ShowError();
            break;
        }
    }
    ShowWaitMessage();
}

} // namespace kora::desk
