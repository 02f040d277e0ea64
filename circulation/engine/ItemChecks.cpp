#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Seeks a circulation code, padded to two digits when a plain number is
// missing as written; the code found is written back.
bool SeekCode(CirculationSet& set, std::string& code) {
    if (SeekLoanSet(set, vb::Variant(code))) return true;
    if (!IsNumberText(code)) return false;
    std::string padded = PadNumber(vb::Variant(code), 2, "0");
    if (!SeekLoanSet(set, vb::Variant(padded))) return false;
    code = padded;
    return true;
}

std::string Text(const CirculationSet& set, const char* field) {
    const vb::Variant v = MaskValue(set, field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

} // namespace

bool User::TestControl(std::string& code) {
    bool failed = true;
    try {
        CirculationSet& set = LoanSet("MSG");
        if (PosseStato.empty() && code.empty()) code = "1";
        bool ok = true;
        if (!code.empty()) ok = SeekCode(set, code);
        if (ok && !PosseStato.empty()) {
            if (code.empty()) {
                ok = SeekCode(set, PosseStato);
                code = PosseStato;
            } else {
                // The holding's status may forbid what the item's own code allows.
                const std::string itemCode = Text(set, "MS_CODICE");
                if (!SeekCode(set, PosseStato)) {
                    code = PosseStato;
                    ok = false;
                } else if (!SameTextTrimmed(itemCode, PosseStato)) {
                    const std::string lettura = Text(set, "MS_LETTURA");
                    const std::string prestito = Text(set, "MS_PRESTIT");
                    const std::string blocca = Text(set, "MS_BLOCCA");
                    SeekCode(set, code);
                    MaskFieldOf(set, "MS_LETTURA")->FieldValue = vb::Variant(lettura);
                    MaskFieldOf(set, "MS_PRESTIT")->FieldValue = vb::Variant(prestito);
                    if (vb::UCase(lettura) == "N" || vb::UCase(prestito) == "N")
                        MaskFieldOf(set, "MS_BLOCCA")->FieldValue = vb::Variant(blocca);
                    Beep();
                }
            }
        }
        if (ok) {
            failed = false;
        } else {
            std::string text = "Codice di circolazione " + code +
                               " mancante: impossibile proseguire per problemi tecnici";
            ShowLoanMessage(text, 16);
        }
    } catch (...) {
        ErrSaveCurrent("TestControl");
        ErrRaise();
        throw;
    }
    return failed;
}

} // namespace kora
