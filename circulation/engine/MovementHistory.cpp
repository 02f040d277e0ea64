/*
 * Decides whether a movement row still counts, from its flag, its dates and the loan parameters.
 * TestStorico first reads the fields it needs, then takes one branch by flag; the form without
 * argument hands it the current row of MOVIM. Dates are day numbers whose fraction is the time, so
 * std::floor gives the day and Frac the hour. The row is not changed, but judging a notice can
 * fill P_FLLEVPR in the shared parameters.
 */
#include "circulation/engine/MovementHistory.h"

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanParameters.h"
#include "common/ErrorConvention.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

std::string EffectiveFlLevPr() {
    LoanParmsRecord& p = LoanParms();
    if (p.P_FLLEVPR.empty()) p.P_FLLEVPR = "A";
    return p.P_FLLEVPR;
}

std::optional<double> FieldDate(const vb::Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return std::nullopt;
    if (value.IsString() && vb::Trim(value.ToString()).empty()) return std::nullopt;
    return value.ToDate();
}

namespace {

std::string Text(dao::Recordset& rs, const char* field) {
    const vb::Variant v = rs.Value(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

double Frac(double value) {
    return value - std::floor(value);
}

bool LapsedNotice(const std::string& solle, const std::optional<double>& noticeDay, double today) {
    const LoanParmsRecord& p = LoanParms();
    if (solle != EffectiveFlLevPr() || !noticeDay) return false;
    // With P_GGLEVPR 3, a notice of day 100 lapses from day 103 on.
    return today - std::floor(*noticeDay) >= p.P_GGLEVPR;
}

} // namespace

bool TestStorico(dao::Recordset& rs) {
    bool over = false;
    try {
        const LoanParmsRecord& p = LoanParms();
        const double now = vb::Now();
        const double today = std::floor(now);
        std::string flag = Text(rs, "M_FLAG");
        const std::optional<double> data = FieldDate(rs.Value("M_DATA"));
        const vb::Variant oraValue = rs.Value("M_ORA");
        const std::optional<double> ora = FieldDate(oraValue);
        const std::string solle = vb::UCase(Text(rs, "M_SOLLE"));
        std::optional<double> notice = FieldDate(rs.Value("M_DATASOLL"));
        // A row without a notice date counts its notice from the request day.
        if (!notice) notice = data;
        std::optional<double> due = FieldDate(rs.Value("M_DATARES"));
        if (!due && data) {
            const vb::Variant days = rs.Value("M_GIORNI");
            due = std::floor(*data) + (days.IsNull() || days.IsEmpty() ? 0 : days.ToLong());
        }
        bool reservation = false;
        // A reservation is judged under a request code and the mark keeps its origin: with
        // TIPO_PREN set, an earlier day closes a request, while a reservation ends only by its
        // lapsed notice.
        if (flag == circ::PrenotatoLettura || flag == circ::PrenotatoPrestito) {
            reservation = true;
            flag = flag == circ::PrenotatoLettura ? "1" : "2";
        }
        const bool before = data && std::floor(*data) < today;
        if (flag == circ::Riconsegnato) {
            if (!ora || (p.ORERIDISP == 0 && p.P_GGLEVRES == 0) || !data) {
                over = true;
            } else {
                // Returned on day 100 at 15:00 with ORERIDISP 12, back is 101.125; P_GGLEVRES 2
                // moves the end to day 102, and the row is over from 03:00 that day.
                const double back = std::floor(*data) + Frac(*ora) + p.ORERIDISP / 24.0;
                const double endDay = std::max(std::floor(back), std::floor(*data) + p.P_GGLEVRES);
                over = endDay < today || (endDay == today && !(Frac(back) > Frac(now)));
            }
        } else if (flag == circ::RichiestoLettura || flag == circ::RichiestoPrestito) {
            if (!p.TIPO_PREN)
                over = before;
            else
                over = (!reservation && before) || LapsedNotice(solle, notice, today);
        } else if (flag == circ::InLettura) {
            // The due day itself still counts: due on day 105, the row is over on day 106.
            // InPrestito has no branch, so a loan stays open however late.
            over = p.P_MOVLET && due && *due < today;
        } else if (flag == circ::InDeposito) {
            over = p.P_MOVDEP && due && *due < today;
        } else if (flag == circ::Annullato) {
            over = true;
        }
    } catch (...) {
        ErrSaveCurrent("TestStorico");
        ErrRaise();
        throw;
    }
    return over;
}

bool TestStorico() {
    CirculationSet& set = LoanSet("MOVIM");
    if (!set.Rs) vb::Raise(ErrGeneral, {}, "Tabella dei movimenti non aperta");
    return TestStorico(*set.Rs);
}

} // namespace kora
