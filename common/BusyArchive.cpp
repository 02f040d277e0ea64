/*
 * Sorts an error number into busy archive, failed printing or anything else, and for the first two
 * asks the operator whether to retry. A yes clears the error state before true goes back to the
 * caller.
 */
#include "common/BusyArchive.h"

#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorNumbers.h"
#include "common/Neighbours.h"
#include "platform/dao/sql/DaoError.h"

namespace kora {

bool IsBusyArchiveError(int number) {
    return dao::IsBusyError(number) || number == ErrRecordLock || number == ErrRecordUnlock;
}

bool AskRetryBusy(int& number) {
    std::string message;
    if (IsBusyArchiveError(number)) {
        message =
            "ATTUALMENTE E' IMPOSSIBILE COMPLETARE L'OPERAZIONE PERCHE' L'ARCHIVIO E' OCCUPATO|"
            "E' POSSIBILE CHE NEL FRATTEMPO SI SIA LIBERATO:|"
            "SI CONSIGLIA DI PROVARE A RIPETERE L'OPERAZIONE";
    } else if (number == ErrPrinting) {
        message = "IMPOSSIBILE STAMPARE";
    } else {
        // Any other error gets no dialog and no retry.
        return false;
    }
    message += "|Vuoi riprovare?";
    if (ShowLoanMessage(message, 36) != mb::IdYes) return false;
    ErrClear();
    return true;
}

} // namespace kora
