// Operations on an existing movement: delivery, return with lateness and
// fine, cancellation, renewal, deposit, restore, re-buy and changes.

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementChecks.h"
#include "circulation/engine/MovementReading.h"
#include "circulation/engine/MovementRows.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/access/FormTransaction.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

namespace {

// Answered at two points when the row's stamp no longer matches MovLastUpdate: once before any
// work, and again under the write lock just before the row is written.
constexpr const char* kChanged = "Il record risulta variato: impossibile completare l'operazione";

// Null, Empty and the empty string all count as no date. Other text passes, so ToDate must be able
// to convert it.
bool HasDate(const vb::Variant& v) {
    return !v.IsNull() && !v.IsEmpty() && !(v.IsString() && v.ToString().empty());
}

double DayOf(const vb::Variant& v) {
    return std::floor(v.ToDate());
}

// Null and Empty become an empty string and padding is cut, so the one-letter codes of a row can
// be compared directly without a null test.
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

std::string DateText(double day) {
    return NormDate(DateOf(day));
}

// The stamp as kept and as stored are the same moment.
bool SameStamp(const vb::Variant& kept, const vb::Variant& stored) {
    // Two missing stamps are equal, while one missing stamp is a difference. Set stamps are
    // fractions of a day held as doubles, so they may differ by less than half a second
    // (0.5/86400); stamps a full second apart count as a change.
    const bool keptSet = HasDate(kept), storedSet = HasDate(stored);
    if (keptSet != storedSet) return false;
    return !keptSet || std::fabs(kept.ToDate() - stored.ToDate()) < 0.5 / 86400.0;
}

// Positions the table set on the movement; false when there is none.
bool SeekMovement(dao::RecordsetPtr& rs, std::int32_t unk) {
    // Seek works on the current index of a table-type recordset, so the index is set first and
    // both openings in MovOpera use dbOpenTable. After a false answer there is no current record
    // to read.
    rs->SetIndex("PRIMARY");
    rs->Seek("=", {vb::Variant(unk)});
    return !rs->NoMatch();
}

// Runs the named check through the hook and splits its tagged answer: "STOP#MSG#text#" returns
// STOP and puts "text" in message. An answer without an action counts as OK.
std::string Check(User& user, const char* name, std::int32_t unk, std::int16_t permissive,
                  std::string& message) {
    const std::string answer = MovementCheckHook()(user, name, unk, permissive);
    std::string action = TokenAt(answer, "#", 1);
    // For this one check a request to ask for the days is no refusal here, so a delivery goes on
    // with the days the context already has.
    if (std::string(name) == "TestDatiRic" && action == "ASKGIORNI") action = "OK";
    message = GetParam(answer, "MSG");
    return action.empty() ? std::string("OK") : action;
}

// The operation's name in the wait message.
std::string OperationLabel(std::int16_t tipoAction, const std::string& oldCode) {
    // The types listed here must also stand in the condition where MovOpera builds its label; a
    // type missing there is shown with the TipoMov text instead. Type 3 needs the code from before
    // the operation, since 7 and 8 are reservations and other codes are requests.
    switch (tipoAction) {
    case 1:
        return "Consegna opera";
    case 5:
    case 8:
        return "Consegna opera in lettura";
    case 6:
        return "Consegna opera in prestito";
    case 2:
        return "Restituzione opera";
    case 3:
        return oldCode == "7" || oldCode == "8" ? "Annullamento prenotazione"
                                                : "Annullamento richiesta";
    case 4:
        return "Rinnovo prestito";
    case 7:
        return "Deposito";
    case 10:
        return "Ripristino opera";
    case 12:
        return "Segnalazione opera da ricomprare";
    case 15:
        return "Modifiche";
    default:
        return {};
    }
}

// Takes the wait message away however the operation ends.
class WaitMessageGuard {
public:
    WaitMessageGuard() = default;
    WaitMessageGuard(const WaitMessageGuard&) = delete;
    WaitMessageGuard& operator=(const WaitMessageGuard&) = delete;
    // The mark is set only after the message is up, so an operation that ends before this call
    // leaves the screen alone.
    void Show(const std::string& text) {
        ShowWaitMessage(text);
        m_shown = true;
    }
    ~WaitMessageGuard() {
        // The destructor also runs while an exception unwinds, where a second exception would end
        // the program; errors from removing the message are therefore dropped.
        if (m_shown) IgnoreErrors([] { ShowWaitMessage(); });
    }

private:
    bool m_shown = false;
};

// Builds the one answer format of MovOpera: Result("STOP", "a", {}, "12") gives
// "STOP#MSG#A#WARNING##INV#12#". The message is put in capitals for every action but OK; the
// warning keeps its case.
std::string Result(const std::string& action, std::string messages, const std::string& warning,
                   const std::string& inv) {
    if (action != "OK") messages = vb::UCase(messages);
    return action + "#MSG#" + messages + "#WARNING#" + warning + "#INV#" + inv + "#";
}

} // namespace

// Works in four stages: read the row and check its stamp, settle codes, dates and questions in
// local variables, write the row with loan book and totals in one transaction, then print the slip
// and look for the next reservation. A refusal comes back as a STOP or UNDO text with the movement
// row unwritten; a technical failure is raised as an error. The context must already hold the
// movement's data and its stamp.
std::string User::MovOpera(std::int16_t tipoAction, std::int32_t unk, std::int16_t permissive) {
    // Reset before the first possible exit, so a fine found by an earlier return cannot show up in
    // this answer. Only a late return with a rate above zero sets it to S.
    FineDueMark() = "N";
    const std::string missing = TestUteMissing(tipoAction);
    if (TokenAt(missing, "#", 1) == "STOP")
        return Result("STOP", GetParam(missing, "MSG"), {}, m_inv);

    DbObjRef dbObj = LoanDb();
    const std::string formId = LoanFormId();
    // Declared outside the try block, so the message is taken away on the normal exit, on each
    // early return and after the handler has passed the error on.
    WaitMessageGuard wait;
    try {
        SetDefaults();
        if (unk < 1) vb::Raise(ErrGeneral, {}, "Errore nei parametri: Unk=0");
        auto area = dbObj ? dbObj->FormArea(formId) : nullptr;
        CirculationSet& movim = LoanSet("MOVIM");
        if (!area || !area->MyDb || movim.Table.empty())
            vb::Raise(ErrGeneral, {}, "Archivio movimenti non aperto");
        dao::Database& db = *area->MyDb;
        const LoanParmsRecord& p = LoanParms();
        RowWriter row(db.OpenRecordset(movim.Table, dao::dbOpenTable));
        // rs refers to the pointer held inside row. When row is assigned again under the write
        // lock, rs follows it to the new recordset.
        dao::RecordsetPtr& rs = row.Rs();
        if (!SeekMovement(rs, unk)) vb::Raise(ErrGeneral, {}, "Record non trovato");
        // A context that never took over this movement's stamp is refused too, because a missing
        // stamp never equals a stored one.
        if (!SameStamp(MovLastUpdate, rs->Value("DATELASTUPDATE")))
            return Result("STOP", kChanged, {}, m_inv);
        MovUnk = unk;

        const double today = vb::Today();
        const double now = vb::Time();
        std::string action, message, warning;
        std::string oldCode, base, oldOld, newCode, newOld;
        vb::Variant data, ora, dataCon, oraCon;
        double dueDay = 0;
        bool hasPrev = false;
        double prevDue = 0;
        std::int16_t days = 0;
        std::int32_t totPre = 0, totRin = 0;
        std::string norin, solle;
        bool kindChanged = false, renewing = false;

        // A second pass happens only when a refused renewal is turned into a return. Everything is
        // then read from the row again, so nothing the renewal branch had set, such as newOld,
        // reaches the return.
        for (bool again = true; again;) {
            again = false;
            action = "OK";
            message.clear();
            oldCode = Text(rs->Value("M_FLAG"));
            // A reservation is reduced to its plain request: 7 becomes 1 (reading) and 8 becomes 2
            // (loan). The branches then need to handle only one code for each kind.
            base = oldCode == "7" ? "1" : oldCode == "8" ? "2" : oldCode;
            oldOld = Text(rs->Value("M_OLDFLAG"));
            data = rs->Value("M_DATA");
            ora = rs->Value("M_ORA");
            dataCon = rs->Value("M_DATACON");
            oraCon = rs->Value("M_ORACON");
            const std::int16_t storedDays =
                static_cast<std::int16_t>(AsLong(rs->Value("M_GIORNI")));
            const vb::Variant res = rs->Value("M_DATARES");
            hasPrev = true;
            // The stored due date wins; without it the delivery date plus the stored days is used,
            // then the movement date plus those days. A delivery on day 100 for 15 days gives 115.
            // With no date at all hasPrev stays false and no lateness can be worked out.
            if (HasDate(res))
                prevDue = DayOf(res);
            else if (HasDate(dataCon))
                prevDue = DayOf(dataCon) + storedDays;
            else if (HasDate(data))
                prevDue = DayOf(data) + storedDays;
            else
                hasPrev = false;
            // Branches that set no new due date, such as return, cancellation and changes, write
            // the old one back.
            dueDay = prevDue;
            solle = Text(rs->Value("M_SOLLE"));
            norin = Text(rs->Value("M_NORIN"));
            totPre = row.Has("M_TOTPRE") ? AsLong(rs->Value("M_TOTPRE")) : 0;
            totRin = row.Has("M_TOTRIN") ? AsLong(rs->Value("M_TOTRIN")) : 0;
            // The flags start from the row, so the bits changed further down are added to or taken
            // from what is stored and the others survive.
            if (row.Has("M_FLAGS")) MovFlags = LettersToFlags(Text(rs->Value("M_FLAGS")));
            m_isConse = false;
            // By default the current code becomes the old code, which is what a restore goes back
            // to. A loan with code 4 is returned as 0 with old code 4, and type 10 then writes 4
            // again. Branches that must not lose the earlier old code override this.
            newOld = oldCode;
            days = Giorni;

            switch (tipoAction) {
            case 1:
            case 5:
            case 6: {
                m_isConse = true;
                totPre = 0;
                // A delivered request moves up by two: 1 becomes 3 (reading) and 2 becomes 4
                // (loan). Types 5 and 6 force 3 or 4 whatever was requested; delivering a request
                // 2 with type 5 gives 3 where 4 was expected, and kindChanged records it.
                const std::string plusTwo = base == "1" ? "3" : base == "2" ? "4" : base;
                newCode = tipoAction == 1 ? plusTwo : tipoAction == 5 ? "3" : "4";
                // The checks are handed this context, so it must carry the new code before they
                // run.
                tipo = newCode;
                // The first check that refuses ends the delivery with its message; the later ones
                // are not run.
                for (const char* name : {"TestDatiRic", "TestDispo", "TestMaxNumRic"}) {
                    std::string checkMessage;
                    if (Check(*this, name, unk, permissive, checkMessage) != "OK")
                        return Result("STOP", checkMessage, {}, m_inv);
                }
                data = ora = vb::Variant();
                data = DateOf(today);
                ora = vb::Variant(vb::Date{now});
                // The delivery date is kept apart from the movement date, because later renewals
                // count their days from it.
                dataCon = data;
                oraCon = ora;
                dueDay = today + days;
                totRin = 0;
                kindChanged = tipoAction != 1 && plusTwo != newCode;
                message = "Consegna registrata";
                break;
            }
            case 2: {
                newCode = "0";
                data = DateOf(today);
                ora = vb::Variant(vb::Date{now});
                message = "Opera restituita";
                // Whole days after the due date: due on 100 and returned on 103 gives 3. A return
                // on or before the due date gives zero or less, and then neither fine nor
                // reminders are mentioned.
                const auto late = hasPrev ? static_cast<long>(today - prevDue) : 0L;
                if (late > 0) {
                    warning =
                        "ATTENZIONE: L'OPERA E' STATA RESTITUITA CON " +
                        (late == 1 ? std::string("UN GIORNO") : std::to_string(late) + " GIORNI") +
                        " DI RITARDO (INVECE DEL " + DateText(prevDue) + ")";
                    // A missing column or a Null rate counts as zero, which means no fine.
                    const double rate = row.Has("M_MULTA") && !rs->Value("M_MULTA").IsNull()
                                            ? rs->Value("M_MULTA").ToDouble()
                                            : 0.0;
                    if (row.Has("M_TIPOMUL") && rate > 0) {
                        // With type G the rate is due for each late day, so 0.50 for 3 days makes
                        // 1.50. With another type the rate is the whole fine, however late the
                        // return.
                        const double fine = Text(rs->Value("M_TIPOMUL")) == "G"
                                                ? rate * static_cast<double>(late)
                                                : rate;
                        warning += "\r\n\r\nMULTA DA PAGARE EURO: " +
                                   vb::Format(vb::Variant(fine), "#,###.00");
                        FineDueMark() = "S";
                        Beep();
                    }
                    // M_SOLLE can hold a letter instead of a count; Val reads a letter such as N
                    // as 0, so no reminder line is added.
                    const long reminders = static_cast<long>(vb::Val(solle));
                    if (reminders > 0)
                        warning += "\r\n\r\n" + (reminders == 1
                                                     ? std::string("UN SOLLECITO")
                                                     : std::to_string(reminders) + " SOLLECITI");
                }
                break;
            }
            case 3:
                newCode = "9";
                message = std::string(oldCode == "7" || oldCode == "8" ? "Prenotazione di "
                                                                       : "Richiesta di ") +
                          (base == "1" ? "lettura" : "prestito") + " annullata";
                break;
            case 4: {
                newCode = base;
                // A renewal leaves the stored old code alone; taking the current code would lose
                // the state that a restore returns to.
                newOld = oldOld;
                if (IsYes(norin)) return Result("STOP", "Prestito non rinnovabile", {}, m_inv);
                const std::string patron = TestDatiUte();
                if (TokenAt(patron, "#", 1) != "OK")
                    return Result("STOP", GetParam(patron, "MSG"), {}, m_inv);
                const long maxDays = Vars("GIOPRE").ToLong();
                const std::string prompt =
                    std::string(hasPrev && prevDue < today ? "Prestito scaduto il "
                                                           : "Prestito in scadenza il ") +
                    (hasPrev ? DateText(prevDue) : std::string()) +
                    "\r\nIndicare per quanti giorni da oggi deve essere rinnovato il prestito:";
                const std::string typed =
                    LoanInput(prompt, "RINNOVO", std::to_string(maxDays),
                              static_cast<int>(std::to_string(maxDays).size()));
                // Empty or non-numeric text reads as 0 and ends in UNDO. The limit applies to the
                // days typed, counted from today, not to the whole length of the loan.
                const long asked = static_cast<long>(vb::Val(typed));
                if (asked <= 0) return Result("UNDO", "Prestito non rinnovato", {}, m_inv);
                if (asked > maxDays)
                    return Result("STOP",
                                  "Massimo numero di giorni rinnovo prestito: " +
                                      std::to_string(maxDays),
                                  {}, m_inv);
                // The availability check weighs other patrons' reservations
                // only for a renewal, so it must know this is one.
                m_isRinno = true;
                std::string dispoMessage;
                if (Check(*this, "TestDispo", unk, permissive, dispoMessage) != "OK") {
                    std::string box = dispoMessage + "\r\nVUOI EFFETTURARE SUBITO LA RESTITUZIONE?";
                    if (ShowLoanMessage(box, mb::YesNo | mb::Question | mb::DefaultButton2) ==
                        mb::IdYes) {
                        // A return counts no loan period.
                        m_isRinno = false;
                        // The type itself is changed, so the wait message, the totals and the
                        // search for the next reservation further down all treat this as a return.
                        tipoAction = 2;
                        again = true;
                        continue;
                    }
                    // The text stays empty because the operator has just read the reason in the
                    // question box.
                    return Result("STOP", {}, {}, m_inv);
                }
                renewing = true;
                data = DateOf(today);
                ora = vb::Variant(vb::Date{now});
                // The stored period is stretched so that it ends the asked number of days from
                // today. Delivered on day 100 for 30 days, due on 130, renewed on 125 for 15: 30 +
                // 15 - 5 = 40, and 100 + 40 is day 140, which is 125 + 15. For a late renewal the
                // last term is positive.
                days = static_cast<std::int16_t>(storedDays + asked +
                                                 static_cast<long>(today - prevDue));
                const double from = HasDate(dataCon) ? DayOf(dataCon) : today;
                dueDay = from + days;
                norin = "N";
                message = "Prestito rinnovato";
                if (p.TIPO_SCAF == 0) {
                    std::string question = "Blocco questo prestito da ulteriori rinnovi?";
                    if (ShowLoanMessage(question, mb::YesNo | mb::Question | mb::DefaultButton2,
                                        "Rinnovo") == mb::IdYes) {
                        // The next renewal reads this mark from the row and stops before asking
                        // anything.
                        norin = "S";
                        AppendItem(message, "Ulteriori rinnovi bloccati");
                    }
                }
                MovFlags = (MovFlags | 8 | 64) & ~128;
                break;
            }
            case 7: {
                newCode = "5";
                tipo = "5";
                // A context without days takes the deposit period from the loan parameters.
                if (days == 0) days = p.GIODEP;
                std::string dispoMessage;
                if (Check(*this, "TestDispo", unk, permissive, dispoMessage) != "OK")
                    return Result("STOP", dispoMessage, {}, m_inv);
                data = DateOf(today);
                ora = vb::Variant(vb::Date{now});
                dueDay = today + days;
                message = "Deposito registrato";
                break;
            }
            case 8:
                m_isConse = true;
                newCode = "2";
                // With 5 as the old code, a restore straight after this delivery goes back to the
                // deposit.
                newOld = "5";
                days = 0;
                data = DateOf(today);
                ora = vb::Variant(vb::Date{now});
                dueDay = today;
                message = "Consegna registrata";
                break;
            case 10:
                // Both codes take the old value, so restoring a second time changes nothing.
                newCode = oldOld;
                newOld = oldOld;
                message = "Opera ripristinata: " + TipoMov(oldOld);
                break;
            case 12:
                newCode = "6";
                data = DateOf(today);
                ora = vb::Variant(vb::Date{now});
                message = "Opera segnalata da ricomprare";
                break;
            case 15:
                // Codes and dates stay as stored; the operation serves to write the descriptive
                // data of the context.
                newCode = oldCode;
                newOld = oldOld;
                message = "Modifiche registrate";
                break;
            default:
                // The reduced code is stored here, so a row with 7 or 8 leaves this branch as 1 or
                // 2.
                newCode = base;
                newOld = oldOld;
                message = TipoMov(oldCode);
                break;
            }
        }

        const std::string label = tipoAction == 1 || tipoAction == 2 || tipoAction == 3 ||
                                          tipoAction == 4 || tipoAction == 5 || tipoAction == 6 ||
                                          tipoAction == 7 || tipoAction == 8 || tipoAction == 10 ||
                                          tipoAction == 12 || tipoAction == 15
                                      ? OperationLabel(tipoAction, oldCode)
                                      : TipoMov(oldCode);
        wait.Show(Capitalize("Registrazione " + label + " in corso..."));

        tipo = newCode;
        Data = NormDate(data);
        Ora = HasDate(ora) ? vb::Format(ora, "hh:nn:ss") : std::string();
        if (IsConseGet() && m_allegato && !Allegato.empty()) MovFlags |= 2;
        // A renewed row without a count is taken as one loan already made: 0 becomes 1, the next
        // line makes it 2, and M_TOTRIN is written as 1. A delivery starts from 0 and ends at 1.
        if (renewing && totPre == 0) totPre = 1;
        if (IsConseGet() || m_isRinno) ++totPre;

        // The questions of the renewal are answered before the transaction opens, and the slip
        // question follows the commit, so neither keeps other stations waiting.
        FormTransaction trans(*dbObj, formId, true);
        // A number generated now is the copy's from here on; it is drawn
        // before the lock, as its counter is written apart.
        MakeNewInv();
        // Another station may have changed the row while the operator was
        // asked: the stamp is compared again under the write lock, so that
        // a station that wrote first is seen and none can write in between.
        rs->Close();
        TakeWriteLock(db, movim.Table);
        row = RowWriter(db.OpenRecordset(movim.Table, dao::dbOpenTable));
        // A row that has disappeared meanwhile gets the same answer as one that was changed.
        if (!SeekMovement(rs, unk) || !SameStamp(MovLastUpdate, rs->Value("DATELASTUPDATE"))) {
            trans.Rollback();
            return Result("STOP", kChanged, {}, m_inv);
        }
        // DAO takes field changes only between Edit and Update; until Update they live in the edit
        // buffer and the stored row is unchanged.
        rs->Edit();
        row.Set("M_DATA", data);
        row.Set("M_ORA", ora);
        row.Set("M_DATACON", dataCon);
        row.Set("M_ORACON", oraCon);
        // Without an old or a new due date the column is left alone; writing would store day zero
        // as a real date.
        if (hasPrev || dueDay != 0) row.Set("M_DATARES", DateOf(dueDay));
        row.Set("M_GIORNI", vb::Variant(days));
        row.Set("M_FLAG", vb::Variant(newCode));
        row.Set("M_OLDFLAG", vb::Variant(newOld));
        // A delivery starts a new loan period, so reminders from the request stage are cleared and
        // the delivering library is recorded.
        if (IsConseGet()) {
            row.Set("M_SOLLE", vb::Variant(std::string("N")));
            row.Set("M_DATASOLL", vb::Variant::Null());
            row.Set("M_BIBCON", vb::Variant(p.IDBIB));
        }
        // Descriptive data the context holds replace the row's; what it
        // lacks stays as stored.
        auto keep = [&](const char* field, const std::string& value) {
            if (!value.empty()) row.Set(field, vb::Variant(value));
        };
        keep("M_CODICE", Cod);
        keep("M_NATURA", Natura);
        keep("M_TITP", TitP);
        keep("M_AUT", Aut);
        keep("M_TIT", Tit);
        // The description is at most 15 characters of the author, a hyphen and the title, cut to
        // 80 in all, which leaves the title at least 64. Without an author it is the title alone.
        if (!Tit.empty())
            keep("M_DESCR", vb::Left(Aut.empty() ? Tit : vb::Left(Aut, 15) + "-" + Tit, 80));
        keep("M_EDI", Edit);
        keep("M_SEGNAT", m_coll);
        // The unit: a monograph's year, or the serial issue as read, its
        // volume text led by the issue's label when the serial has a period.
        const std::string unitYear = Natura == "S" && !m_serAnno.empty() ? m_serAnno[0] : Anno;
        std::string unitVolume = Natura == "S" && !m_serVolume.empty() ? m_serVolume[0] : "";
        const std::string unitPart = !m_serGiorno.empty() ? m_serGiorno[0] : "";
        std::string note = Note;
        // The plain volume text moves to the note before the label is put in front of it, so the
        // note column keeps the issue as it was read. The context's own note is not written in
        // this case.
        if (Natura == "S" && !m_period.empty() && m_period != "A") {
            note = unitVolume;
            unitVolume = vb::Trim(PeriodLabel(m_period, unitPart, unitYear) + " " + unitVolume);
        }
        keep("M_ANNO", unitYear);
        keep("M_VOLUME", unitVolume);
        keep("M_NOTE", note);
        if (Natura == "S") keep("M_DAY", unitPart);
        keep("M_PERIOD", m_period);
        keep("M_SALA", Sala);
        keep("M_DEWEY", Dew);
        keep("M_CONSERV", Conserv);
        keep("M_PROVEN", Proven);
        keep("M_ALLEGATO", Allegato);
        row.Set("M_NORIN", vb::Variant(norin.empty() ? std::string("N") : norin));
        if (row.Has("M_FLAGS")) {
            // The column may be text or a number depending on the table; the flags are stored as
            // letters in the first case and as the number itself in the second.
            if (rs->Fields("M_FLAGS")->Type() == dao::dbText)
                row.Set("M_FLAGS", vb::Variant(FlagsToLetters(MovFlags)));
            else
                row.Set("M_FLAGS", vb::Variant(MovFlags));
        }
        row.Set("M_TOTPRE", vb::Variant(totPre));
        if (renewing) {
            // The first of the counted loans is the delivery, the rest are renewals: a total of 3
            // means 2 renewals.
            row.Set("M_TOTRIN", vb::Variant(totPre - 1));
            // A text column can only say that the loan was renewed, while a numeric one counts the
            // times.
            if (rs->Fields("M_RINNO")->Type() == dao::dbText)
                row.Set("M_RINNO", vb::Variant(std::string("S")));
            else
                row.Set("M_RINNO", vb::Variant(AsLong(rs->Value("M_RINNO")) + 1));
        } else if (tipoAction == 1 || tipoAction == 5 || tipoAction == 6) {
            row.Set("M_TOTRIN", vb::Variant(totRin));
        }
        // The location's fine rules are written only when the shelf-mark
        // check of this context found them, never from what a context
        // happens to hold (a cancellation runs no such check).
        if (m_locationSet && tipoAction != 3) {
            row.Set("M_PAGA", vb::Variant(m_paga));
            row.Set("M_TIPOMUL", vb::Variant(m_tipoMul));
            row.Set("M_MULTA", vb::Variant(m_multa));
            row.Set("M_MATERIALE", vb::Variant(m_materia));
        }
        // A row that had a number generated before keeps its mark.
        keep("M_NINVENT", m_inv);
        if (m_newInv != 0) row.Set("M_NEWINV", vb::Variant(std::string("S")));
        // The loan-book row reads the movement as it is about to be stored.
        if (movim.Mask)
            for (const MaskFieldRef& f : *movim.Mask)
                if (row.Has(vb::UCase(f->Fieldname))) f->FieldValue = rs->Value(f->Fieldname);
        const bool counted = renewing || IsConseGet();
        const bool forced =
            !newOld.empty() && newCode != newOld && tipoAction != 3 && Natura == "M";
        // Called before StampRow and Update, so the stamp handed over is the one just compared
        // under the lock.
        SaveQLibri(counted, forced, rs->Value("DATELASTUPDATE"));
        keep("M_CHIAVE", Bid);
        LabelTexts() = {Aut, Tit, Coll(), Dew};
        StampRow(row, false);
        rs->Update();
        // Done before the commit, so the totals and the movement are stored together. The
        // condition is the same one that raised the loan count above.
        if (IsConseGet() || m_isRinno) UpDateTotals(CodBib(), Cod, newCode);
        trans.Commit();
        // The context takes over the new stamp; without it the next operation on this movement
        // would be refused as changed by someone else.
        if (SeekMovement(rs, unk)) MovLastUpdate = rs->Value("DATELASTUPDATE");
        DataRes = DateText(dueDay);
        Giorni = days;
        rs->Close();
        // The movement's mask holds the row as written: the slip and the
        // notice of the next reservation read it.
        if (movim.IsOpen()) {
            dbObj->Order(movim.Handle, "PRIMARY");
            if (!dbObj->RsSeek(movim.Handle, {std::to_string(unk)}, "=")) LoadRecord(movim);
        }

        // The slip again, when its data changed.
        if (p.P_STPRIC && !SlipPort().empty()) {
            const bool delivery = tipoAction == 1 || tipoAction == 5 || tipoAction == 6;
            std::string question;
            bool print = false;
            // An immediate delivery prints without asking. Otherwise the first condition that fits
            // supplies the single question, and if none fits nothing is printed.
            if (m_consImme)
                print = true;
            else if (IsConseGet() && (oldCode == "7" || oldCode == "8"))
                question = "Vuoi ristampare la scheda?";
            else if (renewing)
                question = "Vuoi ristampare la scheda?";
            else if (delivery && kindChanged)
                question = "Tipo di consegna variato: vuoi ristampare la scheda?";
            else if (delivery && hasPrev && dueDay != prevDue)
                question = "Scadenza variata: vuoi ristampare la scheda?";
            if (!question.empty())
                print = LoanNotice(question, mb::YesNo | mb::Question | mb::DefaultButton2,
                                   "Rinnovo") != mb::IdNo;
            if (print) {
                std::string volume;
                // Only serials carry a volume text on the slip. With a period other than A the
                // text already starts with the issue label, so the year is added only in the other
                // case.
                if (Natura == "S")
                    volume = m_period == "A" || m_period.empty()
                                 ? vb::Trim(unitYear + " " + unitVolume)
                                 : vb::Trim(unitVolume);
                m_slipVolume = volume;
                // The movement is stored: a slip that fails says so and
                // leaves it as it is.
                try {
                    // Only a zero answer counts as printed; another value adds nothing to the
                    // message.
                    if (RequestSlipHook()(*this, volume) == 0)
                        AppendItem(message, "Stampa effettuata");
                } catch (const vb::Error& e) {
                    AppendItem(message, "Scheda non stampata: " + e.Description());
                }
            }
        }

        // A cancelled reservation leads on to the next one only if its M_SOLLE was A or D. Both
        // values were read before the row was written, since the stored code is 9 by now.
        const bool reservationCancel =
            tipoAction == 3 && (oldCode == "7" || oldCode == "8") && (solle == "A" || solle == "D");
        if (tipoAction == 2 || reservationCancel) {
            std::string notice;
            // The next reservation of the copy the context holds: the
            // movement itself is closed now and must not be read again.
            Check(*this, "SetPrenoD", 0, permissive, notice);
            AppendItem(message, notice);
        } else if (tipoAction != 15 && (newCode == "3" || newCode == "4" || newCode == "5")) {
            if (newCode == "4") AppendItem(message, "Restituire entro il " + DataRes);
            if (IsConseGet() && m_newInv != 0 && !m_inv.empty())
                AppendItem(message, "Inventario generato: " + m_inv);
        }
        // The action is still OK at this point, because each refusal has returned earlier.
        return Result(action, message, warning, m_inv);
    } catch (...) {
        // The error is saved first, under this member's name, while it is still the current
        // exception.
        ErrSaveCurrent("MovOpera");
        ErrRaise();
        throw;
    }
}

} // namespace kora
