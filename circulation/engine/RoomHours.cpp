/*
 * Answers three questions about the reading rooms: whether a period of closure stops a booking,
 * whether the distribution pause is on now, and which rooms the range guide can offer. The answers
 * go back as one tagged text, with an action such as OK or STOP before "#MSG#" in the two checks.
 * All times of day are compared as whole minutes since midnight. The User methods work on member
 * state: the closure check can move the booking day in m_dataFmt, and the room list fills
 * m_saleIdx in step with the lines it returns.
 */
#include "circulation/engine/RoomHours.h"

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

namespace {

// Accepts "13.30" as well as "13:30" by turning dots into colons first. Only the fraction of the
// day is kept, so "13.30" gives 13 * 60 + 30 = 810.
int Minutes(const std::string& text) {
    const double t = vb::TimeValue(vb::Replace(vb::Trim(text), ".", ":"));
    const double frac = t - std::floor(t);
    return vb::Hour(frac) * 60 + vb::Minute(frac);
}

int NowMinutes() {
    const double now = vb::Now();
    const double frac = now - std::floor(now);
    return vb::Hour(frac) * 60 + vb::Minute(frac);
}

} // namespace

bool TimeBefore(const std::string& a, const std::string& b) {
    return Minutes(a) < Minutes(b);
}

// Dates outside the closure, or an empty start date, return OK with no message and leave m_dataFmt
// and force alone. An empty end date means closed with no term: the message says so and no new day
// is proposed.
std::string User::SerChiuso(const std::string& dIni, const std::string& dFine,
                            const std::string& /*dMsg*/, const std::string& dMesu,
                            const std::string& dNext, bool saturdayOpen, bool& force) {
    std::string action = "OK", message;
    try {
        const double today = std::floor(vb::Today());
        const std::string from = FormatDate(dIni);
        const std::string to = FormatDate(dFine);
        if (from.empty() || today < vb::DateValue(from)) return "OK#MSG##";
        if (!to.empty() && today > vb::DateValue(to)) return "OK#MSG##";
        std::string moved = m_dataFmt;
        if (!to.empty()) {
            const std::string next = FormatDate(dNext);
            // An explicit next date wins; otherwise the day comes from NextOpenDay, counted from
            // the end of the closure, with -1 passed when Saturday is open.
            moved = !next.empty() ? next : NextOpenDay(to, saturdayOpen ? -1 : 0);
            message = dMesu + "DAL " + from + " AL " + to;
        } else {
            message = dMesu + "DAL " + from + " A TEMPO INDETERMINATO";
        }
        // The booking day moves before the operator is asked, so m_dataFmt holds the new day
        // whatever the answer.
        if (!to.empty()) m_dataFmt = moved;
        if (force) {
            if (AskIgnore(message)) action = "STOP";
        } else {
            // The first pass stops with the message and raises force; a second call with the same
            // variable then puts the question to the operator instead.
            force = true;
            action = "STOP";
        }
        if (action == "OK") message.clear();
    } catch (...) {
        ErrSaveCurrent("SerChiuso");
        ErrRaise();
        throw;
    }
    return action + "#MSG#" + message + "#";
}

std::string User::TestPausa() {
    std::string message;
    try {
        if (IsRequest()) {
            if (auto room = ParmSaleCollection().Find(Sala)) {
                const int weekday = vb::Weekday(vb::Today());
                const std::string start = room->ParSet(weekday, "ORAIN_P");
                const std::string end = room->ParSet(weekday, "ORAFI_P");
                const int now = NowMinutes();
                // Both ends count as closed: with a pause from 13.00 (780) to 14.00 (840), 780 and
                // 840 still give the message. A room without both hours has no pause. The action
                // stays OK, as the message only informs.
                if (!start.empty() && !end.empty() && now >= Minutes(start) && Minutes(end) >= now)
                    message = "Il servizio distribuzione libri \xE8 chiuso dalle " + start +
                              " alle " + end + "\r\nLa richiesta sar\xE0 evasa dalle " + end;
            }
        }
    } catch (...) {
        ErrSaveCurrent("TestPausa");
        ErrRaise();
        throw;
    }
    return "OK#MSG#" + message + "#NOME#";
}

std::string User::GetSale() {
    const LoanParmsRecord& p = LoanParms();
    std::string buffer;
    dao::RecordsetPtr rs;
    try {
        const std::string ranges = LoanSet("COLL").Table;
        std::string sql = "SELECT DISTINCT Q_PARSAL.SALA, Q_PARSAL.DESCRIZ FROM Q_PARSAL INNER "
                          "JOIN " +
                          ranges + " ON Q_PARSAL.SALA = " + ranges +
                          ".SALA WHERE Q_PARSAL.GUIDA = "
                          "'S' AND " +
                          ranges + ".GUIDA = 'S' AND " + ranges + ".ISBEGIN <> 0";
        if (p.TIPO_MULT) sql += " AND " + ranges + ".IDBIB = '" + EscapeQuotes(p.IDBIB) + "'";
        rs = LoanDb()->WorkDb()->OpenRecordset(sql + " ORDER BY Q_PARSAL.DESCRIZ",
                                               dao::dbOpenSnapshot);
        // Cleared only once the query has opened, so a failed query leaves the earlier list in
        // place.
        m_saleIdx.clear();
        for (; !rs->Eof(); rs->MoveNext()) {
            const vb::Variant descr = rs->Value("DESCRIZ");
            buffer += (descr.IsNull() ? std::string() : descr.ToString()) + "\r\n";
            // One code is stored for each line of the buffer, even when the description is null
            // and the line is empty; skipping either would shift the positions that tie a line to
            // its room.
            m_saleIdx.push_back(rs->Value("SALA").ToString());
        }
        rs->Close();
    } catch (...) {
        ErrSaveCurrent("GetSale");
        // The error is already saved, and a failure while closing is ignored so that it cannot
        // take its place.
        if (rs) IgnoreErrors([&] { rs->Close(); });
        ErrRaise();
        throw;
    }
    return "#MSG#" + p.MESSELSALA + "#BUFFER#" + buffer;
}

} // namespace kora
