/*
 * Moves an item's waiting reservations along: finds the next one, shows it to the operator and
 * records whether the patron was told, is still to be told, or the reservation was cancelled.
 * FindNextPreno positions the shared MOVIM set, ReadMovim loads that row into the User,
 * NoticeLines describes it and UpdateMovement writes to the row in MovUnk, so this order has to be
 * kept. SetPrenoD drives the whole cycle, SetPrenoA applies one answer given for a reservation,
 * and CtrlPreno runs SetPrenoD for the notices that have lapsed. M_SOLLE holds the state: D to be
 * told, A told, N cancelled.
 */
#include "circulation/engine/ReservationNotices.h"

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanPrompts.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/SupportRoutines.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

// The + 1 with a strict comparison lets a notice lapse once P_GGLEVPR full days have gone by, even
// if the stored date carries a time. With today 45000 and 3 days the limit is 44998: a notice of
// 44997 has lapsed, one of 44998 has not.
std::string LapsedReservationsSql() {
    const LoanParmsRecord& p = LoanParms();
    const long today = static_cast<long>(std::floor(vb::Today()));
    // The notice level as the history check reads it, and the days of the
    // library's own rules rather than a join on every row of the rules table.
    return "SELECT UNK FROM " + LoanSet("MOVIM").Table +
           " WHERE (M_FLAG = '7' OR M_FLAG = '8') AND M_DATASOLL IS NOT NULL AND M_DATASOLL < " +
           std::to_string(today - p.P_GGLEVPR + 1) + " AND M_SOLLE = '" +
           EscapeQuotes(EffectiveFlLevPr()) + "' ORDER BY UNK";
}

namespace {

// Null and Empty both read as empty text, so a missing field compares equal to a blank one.
std::string Text(dao::Recordset& rs, const char* field) {
    const vb::Variant v = rs.Value(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

std::string MaskText(const CirculationSet& set, const char* field) {
    const vb::Variant v = MaskValue(set, field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

// The engine's own database, so the updates fall in its transaction.
dao::Database& EngineDb() {
    DbObjRef db = LoanDb();
    if (auto area = db->FormArea(LoanFormId()); area && area->MyDb) return *area->MyDb;
    return *db->WorkDb();
}

// The assignments go into the SQL as they stand, so the caller must quote and escape text values,
// as SetPrenoA does for IDBIB.
void UpdateMovement(std::int32_t unk, const std::string& assignments) {
    EngineDb().Execute("UPDATE " + LoanSet("MOVIM").Table + " SET " + assignments +
                       " WHERE UNK = " + std::to_string(unk));
}

const char* const CancelQuestion =
    "ATTENZIONE! SE SI CONFERMA LA PRENOTAZIONE SARA' ANNULLATA:\r\nSE SONO PRESENTI PIU' DI "
    "UNA PRENOTAZIONE VERRA' MOSTRATA LA SUCCESSIVA.\r\nCONFERMI L'ANNULLAMENTO DI QUESTA "
    "PRENOTAZIONE?";

bool ConfirmCancel() {
    std::string question = CancelQuestion;
    // No is the default button, so a stray Enter keeps the reservation.
    return ShowLoanMessage(question, mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes;
}

// The engine's transaction, opened once and rolled back unless committed.
class NoticeTransaction {
public:
    ~NoticeTransaction() {
        if (!m_open) return;
        ErrLockGuard quiet;
        // A destructor may run while another exception unwinds, where a second one would end the
        // program; hence errors of the rollback are swallowed.
        IgnoreErrors([] { LoanDb()->RollBack(LoanFormId(), true); });
    }
    // Inside a caller's transaction the work is the caller's to commit.
    void Open() {
        // If a transaction is already running, m_open stays false, and both Commit and the
        // destructor then leave it alone.
        if (m_open || LoanDb()->FlagTrans(LoanFormId()) > 0) return;
        LoanDb()->BeginTrans(LoanFormId(), true);
        m_open = true;
    }
    void Commit() {
        if (!m_open) return;
        LoanDb()->CommitTrans(LoanFormId(), true);
        m_open = false;
    }

private:
    bool m_open = false;
};

std::string Today() {
    return std::to_string(static_cast<long>(std::floor(vb::Today())));
}

} // namespace

std::string User::FlagsLetters() const {
    return FlagsToLetters(MovFlags);
}

// Leaves MOVIM on the next open reservation for the same item and returns true. If the current
// record is itself a reservation, only later ones count; after any other movement the earliest of
// all is taken. On false the set may have moved and may be on another index, so its position means
// nothing.
bool User::FindNextPreno() {
    CirculationSet& set = LoanSet("MOVIM");
    DbObjRef db = LoanDb();
    const LoanParmsRecord& p = LoanParms();
    const std::string flag = vb::Trim(MaskText(set, "M_FLAG"));
    const bool reference = flag == circ::PrenotatoLettura || flag == circ::PrenotatoPrestito;
    const std::optional<double> refDate =
        reference ? FieldDate(MaskValue(set, "M_DATA")) : std::nullopt;
    double refTime = 0;
    if (reference) {
        if (const std::optional<double> ora = FieldDate(MaskValue(set, "M_ORA")))
            refTime = *ora - std::floor(*ora);
    }
    std::string index, keyField;
    bool onRecordKey = false;
    if (p.TIPO_GEST && p.P_UNIQUECOLL) {
        index = "SEGNATURA";
        keyField = "M_SEGNAT";
    } else if (p.TIPO_GEST) {
        // The work code alone can cover several copies, so with this index the scan also compares
        // M_SEGNAT.
        index = "CODICE OPERA";
        keyField = "M_CHIAVE";
        onRecordKey = true;
    } else {
        index = "INVENTARIO";
        keyField = "M_NINVENT";
    }
    // The values to compare are taken before the seek, because the scan moves this same set.
    const std::string key = vb::Trim(MaskText(set, keyField.c_str()));
    if (key.empty()) return false;
    const std::string segna = vb::Trim(MaskText(set, "M_SEGNAT"));
    const std::string anno = vb::Trim(MaskText(set, "M_ANNO"));
    const std::string day = vb::Trim(MaskText(set, "M_DAY"));
    const std::int32_t loaded = MovUnk;
    db->Order(set.Handle, index);
    // RsSeek answers true when nothing matches, the reverse of what this method returns.
    if (db->RsSeek(set.Handle, {key}, ">=")) return false;
    // The earliest open reservation after the reference, whatever order the
    // index keeps the rows of one item in.
    dao::Recordset& rs = *set.Rs;
    vb::Variant best;
    double bestDate = 0, bestTime = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        // The index keeps equal keys together, so the first different key ends the scan.
        if (!SameTextTrimmed(Text(rs, keyField.c_str()), key)) break;
        if (rs.Value("UNK").ToLong() == loaded) continue;
        if (onRecordKey && !SameTextTrimmed(Text(rs, "M_SEGNAT"), segna)) continue;
        // A blank ReqNatura is filled from the first row that gets this far and stays set in the
        // User. With S, year and day must match too, since another issue is another item.
        if (ReqNatura.empty()) ReqNatura = vb::Trim(Text(rs, "M_NATURA"));
        if (ReqNatura == "S" && (!SameTextTrimmed(Text(rs, "M_ANNO"), anno) ||
                                 !SameTextTrimmed(Text(rs, "M_DAY"), day)))
            continue;
        const std::string rowFlag = vb::Trim(Text(rs, "M_FLAG"));
        if (rowFlag != circ::PrenotatoLettura && rowFlag != circ::PrenotatoPrestito) continue;
        if (TestStorico(rs)) continue;
        // A missing date counts as day 0: first in line without a reference date, passed over with
        // one.
        const double date = FieldDate(rs.Value("M_DATA")).value_or(0);
        const std::optional<double> time = FieldDate(rs.Value("M_ORA"));
        const double t = time ? *time - std::floor(*time) : 0;
        if (refDate) {
            const double rd = std::floor(*refDate);
            // Later means strictly later, by day and then by time. Against a reference of day
            // 45000 at 0.5, a row of that day at 0.6 qualifies and one at 0.5 does not.
            const bool after = rd < std::floor(date) || (rd == std::floor(date) && refTime < t);
            if (!after) continue;
        }
        if (best.IsEmpty() || date < bestDate || (date == bestDate && t < bestTime)) {
            best = rs.Value("UNK");
            bestDate = date;
            bestTime = t;
        }
    }
    if (best.IsEmpty()) return false;
    db->Order(set.Handle, "PRIMARY");
    return !db->RsSeek(set.Handle, {best.ToString()}, "=");
}

void User::NoticeLines(const std::string& lineOne) {
    const LoanParmsRecord& p = LoanParms();
    CirculationSet& set = LoanSet("MOVIM");
    SetInfoLine(0, {});
    const int offset = p.TIPO_MULT ? 0 : -2;
    SetInfoLine(1, lineOne);
    SetInfoLine(2, {});
    SetInfoLine(3, "Autore    : " + MaskText(set, "M_AUT"));
    SetInfoLine(4, "Titolo    : " + MaskText(set, "M_TIT"));
    SetInfoLine(5, "Inventario: " + MaskText(set, "M_NINVENT"));
    SetInfoLine(6, "Segnatura : " + MaskText(set, "M_SEGNAT"));
    SetInfoLine(7, "Prenot.dal: " + NormDate(MaskValue(set, "M_DATA")));
    if (p.TIPO_MULT) {
        auto library = [&](const char* field) {
            CirculationSet& bib = LoanSet("BIB");
            return SeekLoanSet(bib, MaskValue(set, field)) ? MaskText(bib, "NOME") : std::string();
        };
        SetInfoLine(8, "Bibl. pos.: " + library("M_BIB"));
        SetInfoLine(9, "Bibl.cons.: " + library("M_BIBCON"));
    }
    std::string year;
    if (vb::Trim(MaskText(set, "M_NATURA")) == "S") {
        year = "Anno/Vol. : " + MaskText(set, "M_ANNO");
        if (!MaskText(set, "M_DAY").empty()) year += "-" + MaskText(set, "M_DAY");
        if (!MaskText(set, "M_VOLUME").empty()) year += " / " + MaskText(set, "M_VOLUME");
    } else {
        year = "Anno      : " + MaskText(set, "M_ANNO");
    }
    auto line = [&](int n, const std::string& text) {
        SetInfoLine(static_cast<std::int16_t>(n + offset), text);
    };
    line(10, year);
    line(12, "Cod.Utente: " + MaskText(set, "M_CODICE"));
    // TestUteCod comes before USERS is read; for a patron not on file the lines are still written,
    // so no data of an earlier patron stays on show.
    const std::string patron = TestUteCod();
    if (GetParam(patron, "ACTION") == "UTEMISSING" || UteMissing) {
        line(13, "Nominativo: l'utente non esiste in archivio");
        line(14, "Telefono  : ");
        line(15, "Indirizzo : ");
        line(16, "Citt\xE0     : ");
    } else {
        CirculationSet& users = LoanSet("USERS");
        const std::string sex = vb::UCase(vb::Trim(MaskText(users, "U_SESSO")));
        line(13, "Nominativo: " + MaskText(users, "U_NOME") +
                     (sex == "M"   ? " nato il "
                      : sex == "F" ? " nata il "
                                   : "") +
                     NormDate(MaskValue(users, "U_DATNAS")));
        line(14, "Telefono  : " + MaskText(users, "U_TELEFONO"));
        line(15, "Indirizzo : " + MaskText(users, "U_INDRES"));
        line(16, "Citt\xE0     : " + MaskText(users, "U_CITRES"));
    }
    line(18, "PREMERE:      <F2>  se si avvisa subito l'utente");
    line(19, "              <F5>  per stampare la scheda");
    line(20, "              <F9>  per annullare la prenotazione");
    line(21, "              <ESC> se non si avvisa subito");
}

// With unk above 0 that movement is loaded first; otherwise the current one is used. noFind marks
// the loaded movement itself, without a search or a prompt; immediate marks the next reservation
// without a prompt. The answer is OK#MSG#text#, with empty text when none is waiting, STOP when a
// movement cannot be read, and an empty string when TIPO_PREN is off.
std::string User::SetPrenoD(bool immediate, bool noFind, std::int32_t unk) {
    const LoanParmsRecord& p = LoanParms();
    if (!p.TIPO_PREN) return {};
    std::string action = "OK", message;
    NoticeTransaction trans;
    try {
        std::string state = "D";
        int count = 0;
        if (unk > 0) {
            const std::string read = ReadMovim(unk);
            if (GetParam(read, "ACTION") == "STOP")
                return "STOP#MSG#" + GetParam(read, "MSG") + "#";
        }
        CirculationSet& set = LoanSet("MOVIM");
        // Type 10 is DAO's text type: such a column takes the flags as quoted letters, any other
        // as a number.
        const bool textFlags =
            MaskFieldOf(set, "M_FLAGS") && set.Rs->Fields("M_FLAGS")->Type() == 10;
        bool mark = noFind;
        std::string extra;
        if (noFind && Vars("ISPRENOALTRA").ToBool()) {
            state = "S";
            MovFlags |= 32;
            if (MaskFieldOf(set, "M_FLAGS"))
                extra = ", M_FLAGS = " +
                        (textFlags ? "'" + FlagsLetters() + "'" : std::to_string(MovFlags));
        }
        while (true) {
            if (!mark) {
                if (!FindNextPreno()) break;
                // The next patron in line has already been told, so no further notice is made.
                if (vb::UCase(vb::Trim(Text(*set.Rs, "M_SOLLE"))) == "A") break;
                // Loading the row sets MovUnk, which the updates below write to and the next
                // search starts from.
                const std::string read = ReadMovim(set.Rs->Value("UNK").ToLong());
                if (GetParam(read, "ACTION") == "STOP")
                    return "STOP#MSG#" + GetParam(read, "MSG") + "#";
                ++count;
            }
            bool cancelled = false;
            bool notified = false;
            if (!immediate && !mark) {
                NoticeLines(count == 1 ? "E' PRESENTE UNA PRENOTAZIONE PER QUEST'OPERA"
                                       : "E' PRESENTE UN'ALTRA PRENOTAZIONE PER QUEST'OPERA");
                for (bool again = true; again;) {
                    again = false;
                    const int key = ReservationPromptHook()(true, true, vb::Variant::Missing());
                    // The codes are those of the keys NoticeLines offers: 113 is F2, 116 F5 and
                    // 120 F9. Printing, or a refused cancellation, asks again; any other key
                    // leaves both flags false and the reservation is marked D.
                    if (key == 113) {
                        notified = true;
                    } else if (key == 116) {
                        PrintNoticeSlip(true);
                        again = true;
                    } else if (key == 120) {
                        if (ConfirmCancel())
                            cancelled = true;
                        else
                            again = true;
                    }
                }
            }
            if (notified) {
                UpdateMovement(MovUnk, "M_DATASOLL = " + Today() + ", M_SOLLE = 'A'");
                message = "Utente avvisato";
                break;
            }
            if (cancelled) {
                // From here on the work is one unit: the cancellation is committed together with
                // whatever is settled for the reservations after it, and an error or a STOP on the
                // way undoes it, unless a caller's transaction is in charge.
                trans.Open();
                UpdateMovement(MovUnk, "M_FLAG = '9', M_SOLLE = 'N'");
                message = "Prenotazione annullata";
                mark = false;
                continue;
            }
            // M_DATASOLL restarts at today, the date LapsedReservationsSql counts from.
            UpdateMovement(MovUnk, "M_DATASOLL = " + Today() + ", M_SOLLE = 'D'" + extra);
            message = state == "S" ? "Libro spedito" : "Utente da avvisare";
            break;
        }
        trans.Commit();
    } catch (...) {
        ErrSaveCurrent("SetPrenoD");
        ErrRaise();
        throw;
    }
    return action + "#MSG#" + message + "#";
}

bool User::PrintNoticeSlip(bool warnWithoutPrinter) {
    const std::string port = TextPrinterPort();
    if (port.empty()) {
        if (warnWithoutPrinter) {
            std::string text = "Stampante locale non configurata";
            ShowLoanMessage(text, mb::Critical);
        }
        return false;
    }
    ShowWaitMessage("Stampa in corso");
    // A slip that cannot be printed is no error here: the prompt comes back.
    bool printed = false;
    // The sign is turned because StpScheda answers true when no slip was printed.
    IgnoreErrors([&] { printed = !StpScheda(port); });
    if (printed) ShowWaitMessage("Scheda stampata", 1);
    return printed;
}

// Action 12 only shows the reservation and prompts, then returns empty text. Action 13 loads and
// shows it, then applies the key code in var. Other actions apply the key without reading unk, so
// the movement must already be loaded. DOAGAIN tells the caller to ask once more.
std::string User::SetPrenoA(std::int32_t unk, std::int16_t myAction, const vb::Variant& var) {
    std::string message;
    NoticeTransaction trans;
    try {
        if (myAction == 13) ReservationPromptHook()(false, true, vb::Variant::Missing());
        if (myAction == 12 || myAction == 13) {
            ReadMovim(unk);
            CirculationSet& set = LoanSet("MOVIM");
            std::string lineOne;
            if (vb::UCase(vb::Trim(MaskText(set, "M_SOLLE"))) == "D") {
                // Bit 32 is the one SetPrenoD sets when it marks a book as sent, so the same date
                // then reads as the day of sending.
                const std::string since = NormDate(MaskValue(set, "M_DATASOLL"));
                lineOne = (MovFlags & 32) ? "IL LIBRO E' STATO SPEDITO DAL " + since
                                          : "L'UTENTE E' DA AVVISARE DAL " + since;
            }
            NoticeLines(lineOne);
            if (myAction == 12) {
                ReservationPromptHook()(true, true, var);
                return {};
            }
        }
        const double number = var.IsNull() || var.IsEmpty() ? 0 : vb::Val(var.ToString());
        // The range is checked before the cast, as a double too large for an int has no defined
        // result. Such a number becomes 0 and ends in STOP, like any key not handled here.
        const int key = number >= -32768 && number <= 32767 ? static_cast<int>(number) : 0;
        std::string assignments;
        bool cancelled = false;
        switch (key) {
        case 113:
            message = "Utente avvisato";
            assignments = "M_SOLLE = 'A', M_DATASOLL = " + Today() + ", M_BIBCON = '" +
                          EscapeQuotes(LoanParms().IDBIB) + "'";
            break;
        case 116:
            PrintNoticeSlip(false);
            return "DOAGAIN#MSG##";
        case 120:
            if (!ConfirmCancel()) return "DOAGAIN#MSG##";
            message = "Prenotazione annullata";
            assignments = "M_FLAG = '9', M_SOLLE = 'N'";
            cancelled = true;
            break;
        default:
            return "STOP#MSG##";
        }
        trans.Open();
        UpdateMovement(MovUnk, assignments);
        // Run inside the open transaction, so the cancellation and the D mark on the next
        // reservation stand or fall together. Afterwards the User may hold that next reservation
        // instead of the cancelled one.
        if (cancelled) SetPrenoD(true);
        trans.Commit();
    } catch (...) {
        ErrSaveCurrent("SetPrenoA");
        ErrRaise();
        throw;
    }
    return "OK#MSG#" + message + "#";
}

void User::CtrlPreno() {
    if (!LoanParms().TIPO_PREN) return;
    dao::RecordsetPtr rs;
    try {
        rs = LoanDb()->WorkDb()->OpenRecordset(LapsedReservationsSql(), dao::dbOpenSnapshot);
        // The numbers are gathered and the snapshot closed before any work starts, because
        // SetPrenoD updates the table this query reads.
        std::vector<std::int32_t> lapsed;
        for (; !rs->Eof(); rs->MoveNext())
            lapsed.push_back(rs->Value("UNK").ToLong());
        rs->Close();
        // With rs cleared, an error in the loop below does not close the recordset a second time.
        rs.reset();
        for (std::int32_t unk : lapsed)
            SetPrenoD(true, false, unk);
    } catch (...) {
        ErrSaveCurrent("CtrlPreno");
        if (rs) IgnoreErrors([&] { rs->Close(); });
        ErrRaise();
        throw;
    }
}

} // namespace kora
