/*
 * Judges whether an item can be requested, delivered, renewed or reserved, and answers with an
 * action word plus a text for the reader or operator. TestDispo collects the item's open movements
 * into entries, one per serial issue or a single one otherwise, and hands what it finds to
 * TestStatus as numbered cases. TestStatus keeps the worst action of an entry and gathers its
 * messages, asking TestDoPreno, TestScaffale and TestPrenota about opening times, open shelves and
 * reservation limits. Those helpers answer as "ACTION#MSG#text", which callers split with TokenAt
 * and GetParam. The methods share and change User members such as m_dataFmt, m_scafFlag and the
 * requested issue lists, so a full check also alters the request.
 */
#include "circulation/engine/Availability.h"

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/RoomHours.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/RecordsetHolder.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kora {

// An entry without a year has no label, and callers use that to leave out the "label: " prefix. An
// empty period counts as "A", the same default TestDispo uses.
std::string DispoEntry::Label() const {
    if (EntryAnno.empty()) return {};
    return PeriodLabel(EntryPeriod.empty() ? std::string("A") : EntryPeriod, EntryGiorno,
                       EntryAnno);
}

namespace {

// Accented letters here are single-byte hex escapes. A hex escape takes in all hex digits that
// follow it, so keep a space or another non-hex character right after it, or split the literal.
const char* const NotVerifiable = "Disponibilit\xE0 non verificabile";

// Dates are day numbers with the time as fraction; floor drops the time so that the text shows a
// day alone.
std::string DayText(double day) {
    return NormDate(vb::Variant(vb::Date{std::floor(day)}));
}

// Keeps just the fraction of the day, so 45000.75 becomes 0.75, which is 18:00.
std::string TimeText(double fraction) {
    return NormDate(vb::Variant(vb::Date{fraction - std::floor(fraction)}));
}

// Reads the current record of the MSG set. In this code that happens only after TestControl has
// returned false for the item; keep that order when adding a reader.
std::string MsgText(const char* field) {
    const vb::Variant v = MaskValue(LoanSet("MSG"), field);
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

// A missing field gives 0, and so does text that does not begin with a number, because Val reads
// leading digits only. TestScaffale relies on 0 as "no starting year" for serials.
long MsgNumber(const char* field) {
    const vb::Variant v = MaskValue(LoanSet("MSG"), field);
    return v.IsNull() || v.IsEmpty() ? 0 : static_cast<long>(vb::Val(v.ToString()));
}

// Strictly greater, so a later finding of equal rank leaves the action of the entry as it was.
bool Worse(const std::string& a, const std::string& b) {
    return ActionRank(a) > ActionRank(b);
}

// Tells TestDispo when the reservation rules (cases 9 and 10) must run. PRENOOTHER is absent
// because case 8 turns it into PRENOOBB while the entry is still OK.
bool AsksReservation(const std::string& action) {
    return action == "PRENOTA" || action == "SERCHIUSO" || action == "PRENOOBB";
}

// Joins with ", ", skipping empty parts.
void AddWithComma(std::string& text, const std::string& item) {
    if (item.empty()) return;
    if (!text.empty()) text += ", ";
    text += item;
}

// Same joining as AddWithComma, but with a line break. The break matters to the short check, which
// shows just the first line of an entry's text.
void AddLine(std::string& text, const std::string& line) {
    if (line.empty()) return;
    if (!text.empty()) text += "\r\n";
    text += line;
}

// Without a line break find returns npos, and substr then yields the whole text.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find("\r\n"));
}

// One open movement of the item, as read from Q_MOVIM.
struct MovementRow {
    std::int32_t Unk = 0;
    std::string Flag, Cod, Solle, Anno, Day, Period, Natura;
    // These stay unset when the field gives no date, so callers must test them before use. Due may
    // be calculated rather than stored, see ReadRow.
    std::optional<double> Data, Ora, Due;
};

std::string RowText(dao::Recordset& rs, const char* field) {
    const vb::Variant v = rs.Value(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

MovementRow ReadRow(dao::Recordset& rs) {
    MovementRow row;
    row.Unk = static_cast<std::int32_t>(rs.Value("UNK").ToLong());
    row.Flag = RowText(rs, "M_FLAG");
    row.Cod = RowText(rs, "M_CODICE");
    // Upper-cased here because the later tests compare with a capital "A".
    row.Solle = vb::UCase(RowText(rs, "M_SOLLE"));
    row.Anno = RowText(rs, "M_ANNO");
    row.Day = RowText(rs, "M_DAY");
    row.Period = RowText(rs, "M_PERIOD");
    row.Natura = RowText(rs, "M_NATURA");
    row.Data = FieldDate(rs.Value("M_DATA"));
    row.Ora = FieldDate(rs.Value("M_ORA"));
    row.Due = FieldDate(rs.Value("M_DATARES"));
    // Without a stored return date the due day is counted from M_DATACON, or from M_DATA if that
    // is missing. For example, day 45000.6 with 30 days gives 45030. With neither date Due stays
    // unset, and TestDispo then never treats the movement as overdue.
    if (!row.Due) {
        const vb::Variant daysValue = rs.Value("M_GIORNI");
        const long days = daysValue.IsNull() || daysValue.IsEmpty() ? 0 : daysValue.ToLong();
        if (auto con = FieldDate(rs.Value("M_DATACON")))
            row.Due = std::floor(*con) + days;
        else if (row.Data)
            row.Due = std::floor(*row.Data) + days;
    }
    return row;
}

// The request class: reading "1", loan "2" (requests, deliveries and
// reservations of either kind; a deposit counts as a reading).
std::string RequestClass(const std::string& tipo) {
    if (tipo == circ::InLettura || tipo == circ::InDeposito || tipo == circ::PrenotatoLettura)
        return "1";
    if (tipo == circ::InPrestito || tipo == circ::PrenotatoPrestito) return "2";
    return tipo;
}

} // namespace

// True for a request, with TIPO_MULT on, whose library code differs from the library configured
// here. TestDoPreno then answers PRENOOTHER, and TestPrenota adds the notice that the reservation
// is sent on.
bool User::OtherBibRequest() const {
    const LoanParmsRecord& p = LoanParms();
    return IsRequest() && p.TIPO_MULT && !SameTextTrimmed(CodBib(), p.IDBIB);
}

// ---- Judgement of one finding ---------------------------------------------------

bool User::TestStatus(int caseNumber, int state, DispoEntry& entry, bool shortCheck) {
    // STOP is final. Leaving here also keeps the m_dataFmt set by case 3, since case 8 would
    // otherwise call TestDoPreno, which resets it to today.
    if (entry.Action == "STOP") return true;
    const LoanParmsRecord& p = LoanParms();
    const bool desk = LoanHostMode() == HostMain;
    const bool delivering = IsConseGet();
    std::string action = "OK", message, hint;
    bool overridable = false, same = false;
    DispoState* st = nullptr;
    std::string name;
    if (state == -1) {
        same = entry.OwnReservation;
    } else if (state == -2) {
        // This empties the member, not a copy, so tipo is still empty after the call.
        tipo.clear();
    } else {
        st = &entry.States[static_cast<std::size_t>(state)];
        same = st->SameUser;
        name = TipoMov(std::to_string(state));
    }
    const std::string due = st && st->Due ? DayText(*st->Due) : std::string();
    const std::string availDate = st && st->AvailDate ? DayText(*st->AvailDate) : std::string();
    // Replaces STOP in cases 8, 9 and 10, so that the reader is asked for something else instead
    // of being turned away: other years, or another kind of request when ReqNatura is "M".
    const std::string askOther = ReqNatura != "M" ? "ASKANNI" : "ASKTIPORIC";

    // The action stays OK in this branch, so the text is added but the entry is not made worse.
    if (entry.InOperation && state >= 0) {
        message = m_movStato;
    } else {
        switch (caseNumber) {
        case 1:
            // The one case where the operator may waive a finding about the same user; the test
            // before AskIgnore names case 1 for this reason.
            overridable = true;
            message = name + ": da meno di " +
                      (p.P_GGLEVRES > 1 ? std::to_string(p.P_GGLEVRES) + " giorni"
                                        : std::string("un giorno")) +
                      " dallo stesso utente";
            if (!desk) message += "\r\nRivolgersi al personale della biblioteca";
            action = "STOP";
            break;
        case 2:
            // The pattern of cases 2, 4 and 6: the user's own movement stops the request, since
            // reserving one's own copy makes no sense, while someone else's movement turns a
            // request into a reservation and stops anything else.
            if (same) {
                message = name + " allo stesso utente: non restituito  dal " + due;
                action = "STOP";
            } else {
                message = name + ": non restituito dal " + due;
                action = IsRequest() ? "PRENOTA" : "STOP";
            }
            if (delivering) hint = "Per consegnare effettuare la restituzione";
            break;
        case 3:
            // In a full check the waiting time after a return matters to requests alone; the short
            // check reports it for any operation.
            if (!shortCheck && !IsRequest()) return false;
            overridable = true;
            // A later day stops the request and stores that day in m_dataFmt. If the copy is free
            // later today, the action stays OK and the text just gives the hour.
            if (st->AvailDate && std::floor(*st->AvailDate) > std::floor(vb::Today())) {
                message = name + ": disponibile dal " + availDate;
                if (!desk && !shortCheck) message += "\r\nRivolgersi al personale della biblioteca";
                m_dataFmt = availDate;
                action = "STOP";
            } else {
                message = name + ": disponibile dalle ore " + TimeText(st->AvailTime);
            }
            break;
        case 4:
            if (same) {
                message = name + " dallo stesso utente";
                action = "STOP";
            } else {
                message = name;
                action = IsRequest() ? "PRENOTA" : "STOP";
            }
            if (delivering) hint = "Per consegnare annullare la richiesta";
            break;
        case 5: {
            // Reservations and OwnReservation were summed by TestDispo over both reservation
            // states, so this case must run after its loop over the states.
            const int n = entry.Reservations;
            if (n == 0) return false;
            if (entry.OwnReservation) {
                message = "Prenotata dallo stesso utente";
                action = "STOP";
                if (delivering) hint = "Per consegnare evadere la prenotazione";
                break;
            }
            // With n = 3 and one reader notified the text is "3 prenotazioni (una avvisata)".
            if (n == 1)
                message = entry.Notified ? "Una prenotazione avvisata" : "Prenotata";
            else
                message =
                    std::to_string(n) + " prenotazioni" + (entry.Notified ? " (una avvisata)" : "");
            if (IsRequest()) {
                // A request joins the queue. Otherwise a delivery is stopped, and so is a renewal
                // once a reader has been notified. What remains, such as a renewal with no one
                // notified yet, gets a STOP that the operator may waive.
                action = "PRENOTA";
            } else if (((delivering || m_isRinno) && entry.Notified) || delivering) {
                action = "STOP";
                hint = std::string("Per consegnare annullare ") +
                       (n == 1 ? "la prenotazione" : "le prenotazioni");
            } else {
                action = "STOP";
                overridable = true;
            }
            break;
        }
        case 6:
            if (same) {
                message = name + " allo stesso utente";
                action = "STOP";
            } else {
                message = name + ": presumibilmente disponibile dal " + availDate;
                action = IsRequest() ? "PRENOTA" : "STOP";
            }
            if (delivering) hint = "Per consegnare effettuare la restituzione";
            break;
        case 7:
            overridable = true;
            message = name + (same ? " (stesso utente)" : "");
            action = "STOP";
            break;
        case 8: {
            // force goes in as false, so the reservation-only rule does not ask the operator
            // itself but sets force. The question then comes from the common AskIgnore step below,
            // together with the entry's earlier messages.
            bool force = false;
            const std::string answer = TestDoPreno(force, state == -2);
            action = TokenAt(answer, "#", 1);
            message = GetParam(answer, "MSG");
            overridable = force;
            if (action != "STOP" && IsRequest()) {
                // Besides its answer, TestScaffale sets m_scafFlag, so the call has an effect even
                // when the entry is no longer OK and the answer goes unused.
                const std::string shelf = TestScaffale();
                if (TokenAt(shelf, "#", 1) == "SCAFFALE" && entry.Action == "OK") {
                    if (action != "PRENOOBB" && action != "SERCHIUSO") {
                        AddLine(message, GetParam(shelf, "MSG"));
                        const bool exception = vb::UCase(DbOptions().Person) == "ESKA" &&
                                               action == "PRENOOTHER" && !m_dispoFlag;
                        if (state == -2 && (ReqNatura != "S" || m_dispoFlag) && !exception)
                            action = "STOP";
                    } else if (action == "SERCHIUSO") {
                        // An open-shelf copy is taken from the shelf, not reserved.
                        action = "STOP";
                    }
                }
            }
            // For a whole entry STOP becomes a question. While the entry is still OK, an item held
            // by another library becomes an obligatory reservation. Otherwise an entry with an
            // earlier finding keeps its own text and this one is dropped.
            if (action == "STOP" && state != -2) {
                action = askOther;
            } else if (action == "PRENOOTHER" && entry.Action == "OK") {
                action = "PRENOOBB";
                AddLine(message, "Prenotazione obbligatoria");
            } else if (entry.Action != "OK") {
                message.clear();
            }
            break;
        }
        case 9: {
            bool force = false;
            const std::string answer = TestPrenota(entry.Reservations, force);
            action = TokenAt(answer, "#", 1);
            message = GetParam(answer, "MSG");
            overridable = force;
            // An OK answer can still carry a notice, for instance that the reservation goes to
            // another library. It is added here, and false is returned because nothing was found
            // against the reservation.
            if (action == "OK") {
                AddLine(entry.Messages, message);
                return false;
            }
            if (action == "STOP" && state == -1) action = askOther;
            break;
        }
        case 10: {
            // Concerns reading requests and reading reservations only. They may be reserved when
            // MS_ONLYPREN is "S"; otherwise the reservation is refused.
            if (tipo != circ::RichiestoLettura && tipo != circ::PrenotatoLettura) return false;
            std::string code = Control;
            if (TestControl(code)) {
                action = "STOP";
                break;
            }
            if (vb::UCase(MsgText("MS_ONLYPREN")) == "S") return false;
            message = "Non sono accettate prenotazioni in lettura";
            action = state == -1 ? askOther : "STOP";
            break;
        }
        default:
            return false;
        }
    }

    // The operator may let an overridable finding go.
    if (Worse(action, entry.Action) && !shortCheck && overridable && (caseNumber == 1 || !same)) {
        std::string text = entry.Messages;
        const std::string label = entry.Label();
        AddWithComma(text, (label.empty() ? std::string() : label + " ") + message);
        if (!AskIgnore(text)) return false;
        if (text.empty()) {
            entry.Messages.clear();
            message.clear();
        }
    }

    // In a desk short check a STOP that could be waived is shown as FORCE. As FORCE is not STOP,
    // later findings on the entry are still collected.
    if (desk && shortCheck && overridable && action == "STOP") action = "FORCE";
    if (Worse(action, entry.Action)) entry.Action = action;
    // The hint starts on a new line, so FirstLine cuts it off in the short check.
    if (desk && !hint.empty()) {
        message +=
            "\r\n" + hint + "\r\n" +
            (same ? "(Usare F11 per situazione utente)" : "(Usare F12 per situazione libro)");
    }
    // The text is added even when the action was not worse, so an entry can list several findings
    // under its most severe action.
    AddWithComma(entry.Messages, message);
    return true;
}

// ---- Service, room and material rules -------------------------------------------

std::string User::TestDoPreno(bool& force, bool noService) {
    std::string action = "OK", message;
    try {
        const LoanParmsRecord& p = LoanParms();
        // Each check starts from today, so a date left by an earlier check or entry is not carried
        // over.
        m_dataFmt = FormatDate(TodayText());
        if (!(IsRequest() || (IsConseGet() && !m_movPreno))) return "OK#MSG#";
        // Whatever is not a reading request or reading reservation is checked against the loan
        // closure dates.
        const bool reading = tipo == circ::RichiestoLettura || tipo == circ::PrenotatoLettura;
        auto take = [&](const std::string& answer) {
            action = TokenAt(answer, "#", 1);
            message = GetParam(answer, "MSG");
        };
        if (!noService) {
            if (reading)
                take(SerChiuso(p.INILET, p.FINELET, p.MESSLET, "SERVIZIO LETTURA SOSPESO ",
                               p.NEXTLET, p.SESABATO, force));
            else
                take(SerChiuso(p.INIPRE, p.FINEPRE, p.MESSPRE, "SERVIZIO PRESTITO SOSPESO ",
                               p.NEXTPRE, p.SESABATO, force));
        }
        // If no room matches Sala, both the room closure and the opening hours are skipped.
        auto room = ParmSaleCollection().Find(Sala);
        if (action == "OK" && room)
            take(SerChiuso(room->CHIUSA_DAL, room->CHIUSA_AL, room->CHIUSA_MES,
                           "SALA " + room->DESCRIZ + " CHIUSA ", {}, p.SESABATO, force));
        if (action == "OK") {
            std::string code = Control;
            if (TestControl(code)) {
                action = "STOP";
            } else if (vb::UCase(MsgText("MS_ONLYPREN")) == "S") {
                message = "Prenotazione obbligatoria";
                // With force already set the operator is asked at once, and a refusal leaves the
                // action at OK. Otherwise the answer is PRENOOBB with force set, and the caller
                // asks the question.
                if (force) {
                    if (AskIgnore(message)) action = "PRENOOBB";
                } else {
                    action = "PRENOOBB";
                    force = true;
                }
            } else if (OtherBibRequest()) {
                std::string name = BibTest;
                // Avoids doubling the word: "Biblioteca Civica" becomes "Civica", giving "dalla
                // biblioteca Civica". If nothing follows the ten letters, substr(10) is empty and
                // the text falls back to "da un'altra biblioteca".
                if (vb::UCase(vb::Left(name, 10)) == "BIBLIOTECA") name = vb::Trim(name.substr(10));
                message = "Opera posseduta " + (name.empty() ? std::string("da un'altra biblioteca")
                                                             : "dalla biblioteca " + name);
                action = "PRENOOTHER";
            } else if (IsRequest() && room) {
                const double day = vb::DateValue(m_dataFmt.empty() ? TodayText() : m_dataFmt);
                const int weekday = vb::Weekday(day);
                std::string opens = room->ParSet(weekday, "ORAIN");
                std::string closes = room->ParSet(weekday, "ORAFI");
                // Hours are replaced as a pair: if one of the weekday values is missing, both come
                // from the room's general hours, so the two sources are never mixed.
                if (opens.empty() || closes.empty()) {
                    opens = room->ORAPREIN;
                    closes = room->ORAPREFI;
                }
                const std::string now = TimeText(vb::Now());
                // Only the closing time is tested, so a request made before opening passes. After
                // closing, m_dataFmt moves to the next open day, and the reopening date is added
                // to the text only if it lies after today.
                if (!opens.empty() && !closes.empty() && TimeBefore(closes, now)) {
                    m_dataFmt = NextOpenDay(m_dataFmt.empty() ? TodayText() : m_dataFmt,
                                            p.SESABATO ? -1 : 0);
                    message = "Il servizio distribuzione \xE8 aperto dalle " + vb::Left(opens, 5) +
                              " alle " + vb::Left(closes, 5);
                    if (vb::DateValue(m_dataFmt) > std::floor(vb::Today()))
                        message += ", riapre il " + m_dataFmt;
                    action = "SERCHIUSO";
                }
            }
        }
        if (action != "OK") {
            // In the full service check a reading request cannot end in an ordinary reservation,
            // so an answer such as PRENOOTHER becomes STOP. PRENOOBB is let through because
            // reservation-only items do accept it.
            if (!noService && action != "STOP" && action != "SERCHIUSO" && action != "PRENOOBB" &&
                reading) {
                action = "STOP";
                message += ": Non sono accettate prenotazioni in lettura";
            }
            message = vb::UCase(message);
        } else {
            // Drops a text left over from a rule that was waived.
            message.clear();
        }
    } catch (...) {
        // The error is saved before ErrRaise passes it on under this method's name. The closing
        // throw runs only if ErrRaise returns, so the method cannot fall through to its normal
        // return.
        ErrSaveCurrent("TestDoPreno");
        ErrRaise();
        throw;
    }
    return action + "#MSG#" + message;
}

// Checks whether one more reservation can be taken, given how many are open already. The first
// matching rule decides. force ends as true when the operator may waive the refusal.
std::string User::TestPrenota(int reservations, bool& force) {
    std::string action = "OK", message;
    try {
        const LoanParmsRecord& p = LoanParms();
        // A refusal that can be waived. On the first pass it gives STOP and sets force, leaving
        // the question to the caller. If force was already set it asks here, and STOP follows only
        // if AskIgnore returns true.
        auto refuse = [&](const std::string& text) {
            message = text;
            if (!force) {
                action = "STOP";
                force = true;
            } else if (AskIgnore(message)) {
                action = "STOP";
            }
        };
        std::string code = Control;
        if (!p.TIPO_PREN) {
            message = "Non sono gestite le prenotazioni";
            action = "STOP";
        } else if (TestControl(code)) {
            action = "STOP";
        } else if (m_dispoFlag && vb::UCase(MsgText("MS_ONLYPREN")) != "S") {
            message = "Prenotazione non effettuabile senza specificare l'inventario";
            // Without an inventory number there is no copy to reserve, so this refusal cannot be
            // waived.
            force = false;
            action = "STOP";
        } else if (vb::UCase(MsgText("MS_PRENOTA")) != "S") {
            const std::string blocca = MsgText("MS_BLOCCA");
            // MAXPRENO counts the new reservation too, and 0 means no limit. With a limit of 3,
            // two open reservations pass (2 + 1 = 3), while three are refused.
            refuse(blocca.empty() ? std::string("Opera non prenotabile") : blocca);
        } else if (p.MAXPRENO > 0 && reservations + 1 > p.MAXPRENO) {
            refuse(p.MAXPRENO == 1 ? std::string("Non si accetta pi\xF9 di una prenotazione")
                                   : "Non si accettano pi\xF9 di " + std::to_string(p.MAXPRENO) +
                                         " prenotazioni");
        }
        if (action != "OK")
            message = vb::UCase(message);
        else
            message = OtherBibRequest()
                          ? "La prenotazione sar\xE0 inviata telematicamente alla biblioteca"
                          : std::string();
    } catch (...) {
        ErrSaveCurrent("TestPrenota");
        ErrRaise();
        throw;
    }
    return action + "#MSG#" + message;
}

// Tells whether the item stands on an open shelf, where the reader can take it directly. The
// answer is SCAFFALE, also kept in m_scafFlag, or OK.
std::string User::TestScaffale() {
    std::string action = "OK", message;
    try {
        // Cleared before the early returns, so that a result from an earlier item cannot remain.
        m_scafFlag = false;
        if (!IsRequest() || IsConseGet()) return "OK#MSG#";
        std::string code = Control;
        if (TestControl(code) || vb::UCase(MsgText("MS_APERTO")) != "S") return "OK#MSG#";
        const std::string requestClass = RequestClass(tipo);
        const long fromYear = MsgNumber("MS_ANNO");
        const std::string given = MsgText("MS_MESSA");
        const std::string loanNote = LoanHostMode() == HostOutside
                                         ? ": per il prestito rivolgersi al personale addetto"
                                         : "";
        // Natura may have been filled in by TestDispo from a movement; the nature given in the
        // request is used only when it is empty.
        const std::string nature = Natura.empty() ? ReqNatura : Natura;
        const long year = static_cast<long>(vb::Val(Anno));
        if ((nature == "M" && (year == 0 || year >= fromYear)) ||
            (nature == "S" && fromYear == 0)) {
            message = !given.empty() ? given
                      : requestClass == circ::ClasseLettura
                          ? "Opera consultabile direttamente dallo scaffale"
                          : "Opera a scaffale aperto" + loanNote;
        } else if (nature == "S") {
            // For a serial with a starting year only the requested years from that year on count.
            // With fromYear 1990 and the years 1985, 1992 and 1995 the list becomes "1992,1995";
            // if none is left, the answer is OK without a text.
            std::vector<std::string> years;
            for (const std::string& y : m_serAnno)
                if (!y.empty() && vb::Val(y) >= fromYear) years.push_back(y);
            if (years.empty()) return "OK#MSG#";
            std::string list;
            for (const std::string& y : years)
                list += (list.empty() ? "" : ",") + y;
            // A text given in the MSG record replaces the standard wording, and then the list of
            // years is not shown.
            if (!given.empty())
                message = given;
            else if (years.size() > 1)
                message = "Anni " + list +
                          (requestClass == circ::ClasseLettura
                               ? " consultabili direttamente dallo scaffale"
                               : " a scaffale aperto" + loanNote);
            else
                message = "Anno " + list +
                          (requestClass == circ::ClasseLettura
                               ? " consultabile direttamente dallo scaffale"
                               : " a scaffale aperto" + loanNote);
        }
        action = "SCAFFALE";
        m_scafFlag = true;
        message = vb::UCase(message);
    } catch (...) {
        ErrSaveCurrent("TestScaffale");
        ErrRaise();
        throw;
    }
    return action + "#MSG#" + message;
}

// ---- The availability check ---------------------------------------------------------

std::string User::ShortDispo(const std::string& bid, const std::string& gesKey) {
    return TestDispo(true, MovUnk, bid, gesKey);
}

// Works in steps: choose index and key, read and sort the movements, spread them over entries,
// judge each entry, then combine the results. The answer has the form
// "ACTION#MSG#texts#ANNI#issues#"; a free copy that is not a serial gives
// "OK#MSG#Disponibile#ANNI##". Only a full check adjusts the issue lists, m_serChiuso, m_preno and
// MovFlags at the end.
std::string User::TestDispo(bool shortCheck, const std::optional<std::int32_t>& unkArg,
                            const std::optional<std::string>& varBidArg,
                            const std::string& varGesKey) {
    std::string result;
    try {
        const LoanParmsRecord& p = LoanParms();
        const std::int32_t unk = unkArg.value_or(MovUnk);
        const std::string varBid = varBidArg.value_or(Bid);
        // Read once, so that all date and hour tests of the loop below use the same moment, even
        // around midnight.
        const double now = vb::Now();
        const double today = std::floor(now);
        const bool delivering = IsConseGet();

        MaskField* keyField = MaskFieldOf(LoanSet("MOVIM"), "M_CHIAVE");
        const int keyLength = keyField ? keyField->FieldLen : 0;
        // A key made up entirely of asterisks over the full field length stands for an
        // uncatalogued item, as "****" does for a length of 4. Such an item has to be found by
        // inventory or shelf mark instead.
        const bool catalogued =
            !varBid.empty() &&
            !(keyLength > 0 && varBid == std::string(static_cast<std::size_t>(keyLength), '*'));

        // Which index and key find the item's movements.
        std::string index, key;
        if (!m_dispoFlag) {
            // With TIPO_GEST on, the copy is found by its shelf mark if shelf marks are unique,
            // otherwise by the title key, which brings in the movements of all copies of the
            // title. With it off, the inventory number is used.
            if (catalogued && p.TIPO_GEST) {
                key = varGesKey.empty() ? m_coll : varGesKey;
                if (p.P_UNIQUECOLL) {
                    index = "SEGNATURA";
                } else {
                    index = "CODICE OPERA";
                    key = varBid;
                }
            } else if (catalogued) {
                key = varGesKey.empty() ? m_inv : varGesKey;
                index = "INVENTARIO";
            } else if (!m_inv.empty() && !p.TIPO_GEST) {
                key = m_inv;
                index = "INVENTARIO";
            } else if (!m_coll.empty() && p.P_UNIQUECOLL && !m_collAperta) {
                key = m_coll;
                index = "SEGNATURA";
            }
            key = vb::Trim(key);
            // A blank key would match unrelated movements that have no key, so the search is
            // dropped and the result becomes "not verifiable".
            if (key.empty()) index.clear();
        }

        const bool serial = Natura == "S";
        const std::string period = m_period.empty() ? std::string("A") : m_period;
        std::vector<DispoEntry> entries;
        auto requestedIssues = [&] {
            for (std::size_t i = 0; i < m_serAnno.size(); ++i) {
                if (m_serAnno[i].empty()) continue;
                DispoEntry e;
                e.EntryAnno = m_serAnno[i];
                // The day list may be shorter than the year list; a missing day is taken as empty.
                e.EntryGiorno = i < m_serGiorno.size() ? m_serGiorno[i] : std::string();
                e.EntryPeriod = period;
                entries.push_back(e);
            }
        };

        bool searched = false, ownNotifiedReservation = false;
        std::string lastFlag;
        if (!index.empty() && TokenAt(TestCodBib(), "#", 1) != "STOP") {
            searched = true;
            // A full check judges exactly the issues asked for, so their entries exist before the
            // rows are read. The short check creates entries from the rows instead.
            if (serial && !shortCheck) requestedIssues();
            DbObjRef db = LoanDb();
            CirculationSet& movim = LoanSet("MOVIM");
            if (!db || movim.Table.empty())
                vb::Raise(ErrGeneral, {}, "Tabella dei movimenti non aperta");
            // Opened as a table because Seek and index selection work only on table-type
            // recordsets. The index must be set before Seek.
            RecordsetHolder rs(db->WorkDb()->OpenRecordset(movim.Table, dao::dbOpenTable));
            dao::IndexPtr tableIndex = db->WorkDb()->TableDefs(movim.Table)->Indexes(index);
            const std::string keyColumn = tableIndex->Fields(0)->Name();
            // If the index has M_BIB as its second field, the search and the loop are limited to
            // this library.
            const bool byLibrary = tableIndex->Fields().Count() > 1 &&
                                   vb::UCase(tableIndex->Fields(1)->Name()) == "M_BIB";
            std::vector<vb::Variant> seekKey{vb::Variant(key)};
            if (byLibrary) seekKey.push_back(vb::Variant(p.IDBIB));
            rs->SetIndex(index);
            // Moves to the first row at or after the key, which may already belong to another
            // item. That is why the loop compares the key on each row and stops at the first
            // difference.
            rs->Seek(">=", seekKey);
            std::vector<MovementRow> rows;
            for (; !rs->NoMatch() && !rs->Eof(); rs->MoveNext()) {
                if (!SameTextTrimmed(RowText(*rs.Get(), keyColumn.c_str()), key)) break;
                if (byLibrary && !SameTextTrimmed(RowText(*rs.Get(), "M_BIB"), p.IDBIB)) break;
                MovementRow row = ReadRow(*rs.Get());
                // A request of an earlier day is stale.
                if ((row.Flag == circ::RichiestoLettura || row.Flag == circ::RichiestoPrestito) &&
                    row.Data && std::floor(*row.Data) < today)
                    continue;
                if (TestStorico(*rs.Get())) continue;
                rows.push_back(row);
            }
            // Movement state order, then date, as the movement indexes keep them.
            std::stable_sort(rows.begin(), rows.end(),
                             [](const MovementRow& a, const MovementRow& b) {
                                 if (a.Flag != b.Flag) return a.Flag < b.Flag;
                                 return a.Data.value_or(0) < b.Data.value_or(0);
                             });
            for (const MovementRow& row : rows) {
                // A cancellation ends the open movements.
                if (row.Flag == circ::Annullato) break;
                // Set before the current movement is skipped, so it may hold that movement's own
                // state. The deposit test further down needs this.
                lastFlag = row.Flag;
                if (unk > 0 && row.Unk == unk) {
                    // Remembers that the movement being handled is a reservation whose reader was
                    // notified. On delivery or renewal the reservation check is then left out, so
                    // that the others in the queue do not block this reader.
                    ownNotifiedReservation = (row.Flag == circ::PrenotatoLettura ||
                                              row.Flag == circ::PrenotatoPrestito) &&
                                             row.Solle == "A";
                    continue;
                }
                // The flag becomes an index into States, so anything but a single digit from 0 to
                // 8 is skipped here.
                if (row.Flag.size() != 1 || row.Flag[0] < '0' || row.Flag[0] > '8') continue;
                // TestScaffale sees the nature taken from the row, while serial keeps the value
                // worked out before the search.
                if (Natura.empty()) Natura = row.Natura;

                DispoEntry* entry = nullptr;
                if (serial && !shortCheck) {
                    for (DispoEntry& e : entries) {
                        // Years are compared as numbers, so "1998/99" matches 1998. A request for
                        // period "A" takes in every movement of that year; other periods must also
                        // match on the day. A movement of an issue that was not requested is
                        // ignored.
                        if (vb::Val(e.EntryAnno) != vb::Val(row.Anno) || row.Anno.empty()) continue;
                        if (period != "A" && vb::Val(e.EntryGiorno) != vb::Val(row.Day)) continue;
                        entry = &e;
                        break;
                    }
                    if (!entry) continue;
                } else if (serial) {
                    const std::string rowPeriod =
                        row.Period.empty() ? std::string("A") : row.Period;
                    for (DispoEntry& e : entries) {
                        if (e.EntryAnno == row.Anno &&
                            (rowPeriod == "A" || e.EntryGiorno == row.Day)) {
                            entry = &e;
                            break;
                        }
                    }
                    if (!entry) {
                        DispoEntry e;
                        e.EntryAnno = row.Anno;
                        e.EntryGiorno = rowPeriod == "A" ? std::string() : row.Day;
                        e.EntryPeriod = rowPeriod;
                        entries.push_back(e);
                        // The pointer is taken after push_back, which may move the whole vector.
                        // It must not be kept beyond this row.
                        entry = &entries.back();
                    }
                } else {
                    if (entries.empty()) entries.emplace_back();
                    entry = &entries.front();
                }

                DispoState& st = entry->States[static_cast<std::size_t>(row.Flag[0] - '0')];
                ++st.Count;
                // The two flags stay set once one row has set them, while Since and Due always
                // come from the last row.
                st.SameUser = st.SameUser || SameTextTrimmed(row.Cod, Cod);
                st.NotifiedState = st.NotifiedState || row.Solle == "A";
                st.Since = row.Data;
                st.Due = row.Due;
                if (row.Flag == circ::Riconsegnato) {
                    if (row.Data) {
                        // A value of 24 means the whole next day from midnight. Other values are
                        // added to the hour of return: back at 16:00 with 12 hours gives 0.667 +
                        // 0.5 = 1.167, so the copy is free the next day at 04:00.
                        if (p.ORERIDISP == 24) {
                            st.AvailDate = std::floor(*row.Data) + 1;
                            st.AvailTime = 0;
                        } else {
                            const double back = std::floor(*row.Data) +
                                                (row.Ora ? *row.Ora - std::floor(*row.Ora) : 0) +
                                                p.ORERIDISP / 24.0;
                            st.AvailDate = std::floor(back);
                            st.AvailTime = back - std::floor(back);
                        }
                    }
                } else {
                    // A copy that is still out is expected on the day after its due date, so a due
                    // day of 45030 gives 45031.
                    st.AvailDate = row.Due ? std::optional<double>(*row.Due + 1) : std::nullopt;
                }
            }
        }

        if (!searched) {
            // Without a search lastFlag is still needed for the deposit test, so it is read from
            // the current movement by its number. A missing record is an error here.
            if (m_dispoFlag && unk > 0) {
                DbObjRef db = LoanDb();
                CirculationSet& movim = LoanSet("MOVIM");
                RecordsetHolder rs(db->WorkDb()->OpenRecordset(movim.Table, dao::dbOpenTable));
                rs->SetIndex("PRIMARY");
                rs->Seek("=", {vb::Variant(unk)});
                if (rs->NoMatch()) vb::Raise(ErrGeneral, {}, "Record non trovato");
                lastFlag = RowText(*rs.Get(), "M_FLAG");
            }
            if (serial) requestedIssues();
            if (entries.empty()) entries.emplace_back();
            for (DispoEntry& e : entries)
                e.NotChecked = true;
        }
        // Makes sure there is at least one entry, because the short check later reads
        // entries.front().
        if (entries.empty()) entries.emplace_back();

        for (DispoEntry& e : entries) {
            e.Action = "OK";
            e.Messages.clear();
            if (e.NotChecked) {
                if (shortCheck) e.Messages = NotVerifiable;
            } else {
                for (int flag = 0; flag <= 9; ++flag) {
                    // A full check ends at the first STOP. The short check goes on, though
                    // TestStatus adds nothing more once an entry is at STOP.
                    if (!shortCheck && e.Action == "STOP") break;
                    DispoState& st = e.States[static_cast<std::size_t>(flag)];
                    if (st.Count == 0) continue;
                    switch (flag) {
                    case 0: {
                        // With P_GGLEVRES at 0 the whole case is left, the waiting time after a
                        // return included.
                        if (p.P_GGLEVRES == 0) break;
                        // With 5 days and a return on the 10th, the same user is held back up to
                        // the 14th (10 + 5 > 14) and free again on the 15th. If the operator
                        // waives this, the test on the waiting time still follows.
                        if (st.Since && std::floor(*st.Since) + p.P_GGLEVRES > today &&
                            st.SameUser && TestStatus(1, 0, e, shortCheck))
                            break;
                        if (delivering || !st.AvailDate || *st.AvailDate < today) break;
                        // now - today is the current time as a fraction of the day, so on the day
                        // itself the finding applies only until the hour is reached.
                        if (*st.AvailDate > today || st.AvailTime > now - today)
                            TestStatus(3, 0, e, shortCheck);
                        break;
                    }
                    case 1:
                    case 2:
                        TestStatus(4, flag, e, shortCheck);
                        break;
                    case 3:
                    case 4:
                    case 5:
                        // A copy due today is not yet overdue; one without a due date is treated
                        // like a copy that is still within its term.
                        TestStatus(st.Due && *st.Due < today ? 2 : 6, flag, e, shortCheck);
                        break;
                    case 6:
                        TestStatus(7, flag, e, shortCheck);
                        break;
                    case 7:
                    case 8:
                        // The two reservation states are only summed here and judged together as
                        // case 5 after the loop, so that the message gives the total.
                        e.Reservations += st.Count;
                        e.Notified = e.Notified || st.NotifiedState;
                        e.OwnReservation = e.OwnReservation || st.SameUser;
                        break;
                    default:
                        break;
                    }
                }
            }
            if (!m_isRinno && !delivering && !IsRequest() && !shortCheck) {
                // A plain request is registered whatever the copy's state.
                e.Action = "OK";
            } else if (!(ownNotifiedReservation && (delivering || m_isRinno) && !shortCheck)) {
                TestStatus(5, -1, e, shortCheck);
            }
            if (!shortCheck) {
                // Handing over an item whose last movement is a deposit needs no check of service
                // or room.
                if (!(lastFlag == circ::InDeposito && delivering)) TestStatus(8, -1, e, shortCheck);
                if (AsksReservation(e.Action) && !m_movPreno) {
                    if (IsRequest()) TestStatus(9, -1, e, shortCheck);
                    // Tested again because case 9 may have replaced the action with a refusal or a
                    // question, after which the reading rule no longer matters.
                    if (AsksReservation(e.Action) && (IsRequest() || delivering))
                        TestStatus(10, -1, e, shortCheck);
                }
            }
        }

        std::string overall;
        // Inside an entry the worst finding counts, but across entries the lowest rank wins: if
        // one requested issue is OK and another is at STOP, the request goes ahead with the first.
        for (const DispoEntry& e : entries)
            if (overall.empty() || ActionRank(e.Action) < ActionRank(overall)) overall = e.Action;
        if (overall.empty()) overall = "OK";

        std::string messages, issues;
        if (shortCheck) {
            for (const DispoEntry& e : entries) {
                // Only entries with something to report are listed; if none is left, the text is
                // "Disponibile" or the not verifiable notice.
                if (e.Action == "OK" && e.Messages.empty()) continue;
                const std::string label = e.Label();
                messages +=
                    (label.empty() ? std::string() : label + ": ") + FirstLine(e.Messages) + "; ";
            }
            messages = vb::Trim(messages);
            if (!messages.empty() && messages.back() == ';') messages.pop_back();
            if (messages.empty())
                messages = entries.front().NotChecked ? NotVerifiable : "Disponibile";
        } else {
            for (const DispoEntry& e : entries) {
                const std::string label = e.Label();
                // An issue with another result than the overall one is taken out of the request,
                // so that what remains can be handled with a single action. The year, volume and
                // day lists run in parallel, so the same position is erased from each that reaches
                // it.
                if (e.Action != overall) {
                    if (serial) {
                        for (std::size_t i = 0; i < m_serAnno.size(); ++i) {
                            const bool sameDay =
                                e.EntryGiorno.empty() ||
                                (i < m_serGiorno.size() && m_serGiorno[i] == e.EntryGiorno);
                            if (m_serAnno[i] != e.EntryAnno || !sameDay) continue;
                            m_serAnno.erase(m_serAnno.begin() + static_cast<long>(i));
                            if (i < m_serVolume.size())
                                m_serVolume.erase(m_serVolume.begin() + static_cast<long>(i));
                            if (i < m_serGiorno.size())
                                m_serGiorno.erase(m_serGiorno.begin() + static_cast<long>(i));
                            break;
                        }
                        // Keeps one blank element in each list rather than leaving them empty.
                        if (m_serAnno.empty())
                            m_serAnno = m_serVolume = m_serGiorno = {std::string()};
                    }
                } else {
                    AddWithComma(issues, label);
                }
                // An entry that ended in OK shows the standard text, whatever findings it
                // collected on the way.
                const std::string text =
                    e.Action == "OK" ? std::string(e.NotChecked ? NotVerifiable : "Disponibile")
                                     : e.Messages;
                AddLine(messages, (label.empty() ? std::string() : label + ": ") + text);
            }
        }

        const bool fromClosure = overall == "SERCHIUSO";
        if (!shortCheck) m_serChiuso = fromClosure;
        // Callers see a closed service as an obligatory reservation; m_serChiuso keeps the real
        // reason. The MESTXTPRE text is left out in that case.
        if (fromClosure) overall = "PRENOOBB";
        if (!shortCheck) {
            m_preno = overall == "PRENOTA" || overall == "PRENOOBB";
            if (overall == "PRENOTA") MovFlags |= 4;
            if (m_preno && !fromClosure && !p.MESTXTPRE.empty()) messages += "\r\n" + p.MESTXTPRE;
            // Comes after m_preno is set, so a stopped serial request does not count as a
            // reservation but asks for other years.
            if (overall == "STOP" && serial && IsRequest()) overall = "ASKANNI";
        }
        result = overall + "#MSG#" + messages + "#ANNI#" + issues + "#";
    } catch (...) {
        ErrSaveCurrent("TestDispo");
        ErrRaise();
        throw;
    }
    return result;
}

} // namespace kora
