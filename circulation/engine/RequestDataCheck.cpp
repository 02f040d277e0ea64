/*
 * Checks a loan or reading request field by field and answers with one tagged text: an action, a
 * message and the loan days. The order matters: missing data comes first, then the patron's card,
 * then the work itself, and the first check that stops decides the action. Some checks stop at
 * once, while others ask through AskIgnore and let the remaining ones run if the operator goes on.
 * On the way the check also sets members of User, such as Giorni, Note, ReqNatura and m_numVol, so
 * it is more than a plain test.
 */
#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

namespace {

std::string Text(const CirculationSet& set, const char* field) {
    // Null and empty both become an empty text, so the callers below compare strings without
    // testing for null.
    const vb::Variant v = MaskValue(set, field);
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

long Number(const std::string& text) {
    // Val reads the leading number and gives 0 for text without one: "1998/99" becomes 1998.
    return static_cast<long>(vb::Val(text));
}

std::string DayText(const vb::Variant& value) {
    return NormDate(value);
}

// Later than today: a date that is not set never is.
bool AfterToday(const vb::Variant& value) {
    const std::optional<double> day = FieldDate(value);
    return day && std::floor(*day) > std::floor(vb::Today());
}

bool BeforeToday(const vb::Variant& value) {
    const std::optional<double> day = FieldDate(value);
    // Whole days are compared, so a date of today is neither before nor after today, and an unset
    // date is never before it.
    return day && std::floor(*day) < std::floor(vb::Today());
}

} // namespace

// The request class: reservations, deliveries and deposits are checked as
// the reading or loan request they stand for.
static std::string RequestClass(const std::string& code) {
    if (code == circ::PrenotatoLettura || code == circ::InLettura || code == circ::InDeposito)
        return "1";
    if (code == circ::PrenotatoPrestito || code == circ::InPrestito) return "2";
    // Other codes pass unchanged. An empty one stays empty, which TestDatiRic reports as a missing
    // request type.
    return code;
}

std::string User::TestDatiRic() {
    std::string action = "OK", message;
    try {
        const LoanParmsRecord& p = LoanParms();
        SetDefaults();
        const auto card = ParmTesCollection().Find(UteTessera);
        // True when the check ends here with stopAction.
        auto warn = [&](const std::string& text, const char* stopAction) {
            // The text is stored before the question is asked, so finish can return it if the
            // check stops. If the operator ignores the warning, the action stays "OK" and finish
            // drops the text.
            message = text;
            if (!AskIgnore(message)) return false;
            action = stopAction;
            return true;
        };
        auto finish = [&]() {
            if (action != "OK")
                message = vb::UCase(message);
            else
                message.clear();
            // Giorni is read at the moment of the answer, so a value corrected further down goes
            // out too. An accepted loan of 15 days gives "OK#MSG##GIORNI#15#".
            return action + "#MSG#" + message + "#GIORNI#" + std::to_string(Giorni) + "#";
        };
        if (!card) {
            message = "Tessera " + UteTessera +
                      " non valida: impossibile evadere la richiesta per problemi tecnici";
            action = "STOP";
            return finish();
        }
        if (MovUnk > 0 && m_isConse) {
            const std::string checks = TestDatiUte();
            const std::string result = GetParam(checks, "ACTION");
            if (result != "OK") {
                // Whatever action TestDatiUte named, a refusal of the patron ends here as "STOP",
                // with its message passed on.
                action = "STOP";
                message = GetParam(checks, "MSG");
                return finish();
            }
        }
        const std::string cls = RequestClass(tipo);
        const bool catalogued = InCatalogo();
        // For a work outside the catalogue the inventory data can be asked for again; for a
        // catalogued one the request stops.
        const char* invAction = catalogued ? "STOP" : "ASKINV";
        if (cls.empty()) {
            message = "Tipo di richiesta non specificato";
            action = "ASKTIPORIC";
            return finish();
        }
        // Ignoring a disabled service lets the remaining checks run.
        if (cls == circ::ClasseLettura && !p.LETTURA &&
            warn("Richieste in lettura non abilitate", "ASKTIPORIC"))
            return finish();
        if (cls == circ::ClassePrestito && !p.PRESTITO &&
            warn("Richieste in prestito non abilitate", "ASKTIPORIC"))
            return finish();
        if (Cod.empty()) {
            message = "Numero di tessera dell'utente non specificato";
            action = "STOP";
            return finish();
        }
        if (!catalogued && Tit.empty()) {
            message = "E' obbligatorio specificare il titolo";
            action = "ASKTITOLO";
            return finish();
        }
        ReqNatura = Natura;
        // One of the two is enough: a shelf mark without an inventory number passes, and so does
        // the reverse.
        if (Inv().empty() && Coll().empty()) {
            message = "Dati gestionali mancanti: impossibile proseguire";
            action = invAction;
            return finish();
        }
        const int invLen = DbOptions().InventoryLen;
        // Of the inventory length, yet outside the mask (a tab, a quote):
        // the same wrong number.
        std::string masked = Inv();
        // ApplyMask works on the copy, so Inv keeps its value. With a length of 8 a number of 7
        // characters is wrong; a length of 0 turns off that test but not the mask. TIPO_GEST skips
        // both.
        if (!Inv().empty() && !p.TIPO_GEST &&
            ((invLen > 0 && vb::Len(Inv()) != invLen) || ApplyMask(masked, "INVMASK") != 0)) {
            message = "Inventario errato";
            action = invAction;
            return finish();
        }
        if (cls == circ::ClassePrestito && UteAutoriz != "A" &&
            warn("Utente non autorizzato al prestito", "ASKTIPORIC"))
            return finish();
        if (cls == circ::ClassePrestito && UteSospeso) {
            const std::optional<double> end = FieldDate(UteSospFine);
            const bool running =
                (end && std::floor(*end) >= std::floor(vb::Today())) || (end && UteGioSosp == 0);
            // The end day itself still counts as suspended. The message names the date only when
            // UteGioSosp is at least 1.
            if (running && warn(UteGioSosp < 1 ? std::string("Tessera sospesa dal prestito")
                                               : "Tessera sospesa dal prestito fino al " +
                                                     DayText(UteSospFine),
                                "ASKTIPORIC"))
                return finish();
        }
        if (cls == circ::ClasseLettura) {
            if (card->AUTORIZ_L == circ::Negato &&
                warn("Tessera non autorizzata a richieste in lettura", "ASKTIPORIC"))
                return finish();
        } else if (card->AUTORIZ_P == circ::Negato &&
                   warn("Tessera non autorizzata a richieste in prestito", "ASKTIPORIC")) {
            return finish();
        }
        if (TestControl(Control)) {
            // This refusal carries no text of its own: the caller gets "STOP" with an empty
            // message.
            message.clear();
            action = "STOP";
            return finish();
        }
        // No seek is made here: the MS_ fields used further down come from the row this set stands
        // on.
        const CirculationSet& codeRow = LoanSet("MSG");
        bool roomFound = false;
        // Rooms are numbered from 1. A card with no rooms finds none and gets the warning below.
        for (int i = 1; i <= card->NUMSALE && !roomFound; ++i)
            roomFound = card->SALE(i) == Number(Sala);
        if (!roomFound && warn("Tessera non autorizzata a richiedere questo materiale", "STOP"))
            return finish();
        if (Paga == "S") {
            const std::string sep = DbOptions().FieldSep;
            // Separators around both texts make the search match whole entries: with ";" as
            // separator, "A" is not found in "AB;C", because ";A;" does not occur in ";AB;C;".
            if ((sep + UteMateria + sep).find(sep + Materiale + sep) == std::string::npos) {
                if (warn("Tessera non autorizzata a richiedere questo materiale a pagamento",
                         "STOP"))
                    return finish();
            } else {
                // Both limits are inclusive, and an unset date leaves its side of the period open.
                if (AfterToday(UteMatDtIni) &&
                    warn("Tessera autorizzata a richiedere questo materiale a pagamento solo "
                         "dal:" +
                             DayText(UteMatDtIni),
                         "STOP"))
                    return finish();
                if (BeforeToday(UteMatDtEnd) &&
                    warn("Tessera autorizzata a richiedere questo materiale a pagamento solo "
                         "fino al:" +
                             DayText(UteMatDtEnd),
                         "STOP"))
                    return finish();
            }
        }
        if (cls == circ::ClassePrestito && AfterToday(DispoDal) &&
            warn("Opera prestabile solo a partire dal:" + DayText(DispoDal), "STOP"))
            return finish();
        // The limit year itself is allowed: with ANNOLET at 1900 a reading of 1899 warns and one
        // of 1900 passes. The caller picks the action, since a serial can go back to its list of
        // years while a monograph stops.
        auto yearWarning = [&](long year, const char* stopAction) {
            if (cls == circ::ClasseLettura && year < card->ANNOLET)
                return warn("Tessera non abilitata a richiedere in lettura opere prima del " +
                                std::to_string(card->ANNOLET),
                            stopAction);
            if (cls != circ::ClasseLettura && year < card->ANNOPRE)
                return warn("Tessera non abilitata a richiedere in prestito opere prima del " +
                                std::to_string(card->ANNOPRE),
                            stopAction);
            return false;
        };
        if (Natura == "M") {
            const long year = Number(Anno);
            // A missing or unreadable year counts as 0 and skips the age check.
            if (year > 0 && yearWarning(year, "STOP")) return finish();
            m_numVol = 1;
        }
        if (cls == circ::ClasseLettura && vb::UCase(Text(codeRow, "MS_LETTURA")) != "S") {
            // A text in MS_BLOCCA replaces the standard message; the action stays the same.
            const std::string block = Text(codeRow, "MS_BLOCCA");
            if (warn(block.empty() ? std::string("Opera non richiedibile in lettura") : block,
                     "ASKTIPORIC"))
                return finish();
        } else if (cls == circ::ClassePrestito && vb::UCase(Text(codeRow, "MS_PRESTIT")) != "S") {
            const std::string block = Text(codeRow, "MS_BLOCCA");
            if (warn(block.empty() ? std::string("Opera non richiedibile in prestito") : block,
                     "ASKTIPORIC"))
                return finish();
        }
        m_numVol = 1;
        if (Natura == "S") {
            std::string years, numbers;
            for (std::size_t i = 0; i < m_serAnno.size(); ++i) {
                const std::string& year = m_serAnno[i];
                // The issue numbers run parallel to the years but may be fewer; a missing one
                // counts as empty.
                const std::string number = i < m_serGiorno.size() ? m_serGiorno[i] : std::string();
                if (year.empty()) continue;
                if (!IsNumberText(year)) {
                    message = "Usare solo numeri per l'anno: indicare fascicoli e/o volumi nelle "
                              "note";
                    action = "ASKANNI";
                    return finish();
                }
                // The digits of the value are counted, without sign or leading zeros: 1998 passes,
                // 19985 is refused.
                if (std::to_string(std::labs(Number(year))).size() > 4) {
                    message = "Anno " + year + " errato";
                    action = "ASKANNI";
                    return finish();
                }
                if (years.find(year) == std::string::npos) {
                    years += "#" + year + "#";
                } else if (number.empty()) {
                    message = "Non indicare anni uguali: indicare fascicoli e/o volumi nelle note";
                    action = "ASKANNI";
                    return finish();
                } else if (numbers.find("#" + number + "#") != std::string::npos) {
                    message =
                        "Non indicare numeri uguali: indicare fascicoli e/o volumi nelle note";
                    action = "ASKANNI";
                    return finish();
                }
                numbers += "#" + number + "#";
                m_numVol = static_cast<std::int16_t>(i + 1);
                if (yearWarning(Number(year), "ASKANNI")) return finish();
            }
            // The first entry must be filled; a year further down does not make up for it.
            if (m_serAnno.empty() || m_serAnno.front().empty()) {
                message = "Opera seriale: indicare almeno un anno";
                action = "ASKANNI";
                return finish();
            }
        } else if (!catalogued && m_volDa > 0) {
            // Volumes 3 to 5 put "V.3-5 " before the note and count as 3 volumes. Without an end
            // volume the note gets "V.3 " and the count stays 1.
            std::string range = "V." + std::to_string(m_volDa);
            if (m_volA > 0) range += "-" + std::to_string(m_volA);
            Note = range + " " + Note;
            if (m_volA > 0) m_numVol = static_cast<std::int16_t>(m_volA - m_volDa + 1);
        }
        if (cls == circ::ClassePrestito) {
            const long day = vb::Val(Text(codeRow, "MS_GIORNO")) > 0
                                 ? static_cast<long>(vb::Val(Text(codeRow, "MS_GIORNO")))
                                 : 0;
            // A blank, zero or negative MS_GIORNO allows loans on any day of the week.
            if (day > 0 && vb::Weekday(vb::Today()) != day) {
                const std::string block = Text(codeRow, "MS_BLOCCA");
                if (warn(block.empty() ? "Opera richiedibile in prestito solo di " +
                                             DayNameOrAll(static_cast<int>(day))
                                       : block,
                         "ASKTIPORIC"))
                    return finish();
            }
            const std::int16_t maximum = Vars("GIOPRE").ToInt();
            // With a maximum of 30, no days given become 30, 45 is cut to 30 and sent back with
            // "ASKTIPORIC", and 20 stays. Filling in the maximum asks for confirmation only on an
            // actual delivery and when P_INSSCA is set.
            if (Giorni == 0) {
                Giorni = maximum;
                if (!IsRequest() && p.P_INSSCA) {
                    message = "Indicare o confermare i giorni della durata del prestito";
                    action = "ASKGIORNI";
                }
            } else if (Giorni > maximum) {
                Giorni = maximum;
                message = "Massimo numero di giorni prestito: " + std::to_string(maximum);
                action = "ASKTIPORIC";
            }
        } else {
            // Other classes have no loan period, so days left from an earlier choice are dropped.
            Giorni = 0;
        }
        return finish();
    } catch (...) {
        ErrSaveCurrent("TestDatiRic");
        ErrRaise();
        throw;
    }
}

} // namespace kora
