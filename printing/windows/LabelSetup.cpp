/*
 * Collects into one value what the label and card windows need, reading the loan parameters, the
 * table definitions and the loan service once.
 */
#include "printing/windows/LabelSetup.h"

#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/Loans.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/SupportRoutines.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/TableDef.h"
#include "platform/vb/Strings.h"

namespace kora {

LabelSetup LoanLabelSetup(Loans& loans, DbDefinition& db) {
    LabelSetup setup;
    const LoanParmsRecord& parms = LoanParms();
    setup.Sign = vb::UCase(parms.SIGBIB);
    setup.LibraryCode = vb::UCase(parms.CODBIB);
    const dao::DatabasePtr& work = db.WorkDb();
    // The code length is the declared size of the column, so it follows the table definition.
    setup.CodeLength = static_cast<int>(work->TableDefs("Q_UTENTI")->Fields("U_CODICE")->Size());
    setup.InventoryLength =
        static_cast<int>(work->TableDefs("Q_MOVIM")->Fields("M_NINVENT")->Size());
    setup.PartsInv = loans.PartsInv();
    // The hook holds the service by reference, so the setup and its copies must not call it after
    // the service is gone.
    setup.FormatInv = [&loans](const std::vector<std::string>& parts) {
        // The parts arrive const; the service works on a local copy and the caller's vector stays
        // unchanged.
        std::vector<std::string> buffer = parts;
        return loans.FormatInv(buffer);
    };
    setup.Labels = {parms.FETICHE, EticPrinterPort()};
    setup.Cards = {parms.FTESSERA, UsersPrinterPort()};
    setup.DatabasePath = work->Name();
    return setup;
}

} // namespace kora
