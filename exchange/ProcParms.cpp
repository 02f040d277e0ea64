/*
 * Keeps one ProcParms for the whole process, built on first call.
 */
#include "exchange/ProcParms.h"

namespace kora {

ProcParms& ChosenProc() {
    static ProcParms chosen;
    return chosen;
}

} // namespace kora
