/*
 * Builds two text reports on holdings and supplies the replaceable checks used by the first. That
 * report loads each line of a holdings buffer into the User context, runs the library, shelf-mark
 * and availability checks on it and returns one tab-separated answer per line, while GestBuffer
 * receives the holdings in the same order. The second walks the movements of one shelf mark in the
 * shared MOVIM set and tells when each may end. Both change state that outlives the call: the
 * first clears the loan context around each line, the second moves the position of the MOVIM
 * recordset.
 */
#include "circulation/engine/AvailabilityViews.h"

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace kora {

// The hook is a function-local static, built on the first call and shared by later ones, so a
// check put into it stays in force until it is replaced again.
Hook<std::string(User& user, bool shortCheck, std::int32_t unk, const std::string& bid,
                 const std::string& gesKey)>&
DispoCheckHook() {
    static Hook<std::string(User&, bool, std::int32_t, const std::string&, const std::string&)>
        hook(
            [](User& user, bool shortCheck, std::int32_t unk, const std::string& bid,
               const std::string& gesKey) { return user.TestDispo(shortCheck, unk, bid, gesKey); });
    return hook;
}

// Three bools stand side by side here, so a swapped pair would still compile: the order is
// noRigid, shortCheck, noSegna, the same as in TestSegna.
Hook<std::string(User& user, const std::string& segna, const std::string& nre, bool noRigid,
                 bool shortCheck, bool noSegna)>&
SegnaCheckHook() {
    static Hook<std::string(User&, const std::string&, const std::string&, bool, bool, bool)> hook(
        [](User& user, const std::string& segna, const std::string& nre, bool noRigid,
           bool shortCheck,
           bool noSegna) { return user.TestSegna(segna, nre, noRigid, shortCheck, noSegna); });
    return hook;
}

namespace {

std::string Field(const std::string& line, int n) {
    return TokenAt(line, "\t", n);
}

// The first line of a text, and of that the part before the first "|".
std::string FirstPart(const std::string& text) {
    // A text without a line break or bar passes whole. "Libero|12\r\nAltro" is cut first to
    // "Libero|12" and then to "Libero", which keeps breaks out of the one-line answers of VisNre.
    std::string line = text.substr(0, text.find("\r\n"));
    line = line.substr(0, line.find('\n'));
    return line.substr(0, line.find('|'));
}

std::string Text(dao::Recordset& rs, const char* field) {
    const vb::Variant v = rs.Value(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

std::string DayText(double day) {
    return NormDate(vb::Variant(vb::Date{std::floor(day)}));
}

// Drops the day and rounds the rest to whole minutes: 45000.75 leaves 0.75, which is 1080 minutes
// and gives "18.00".
std::string TimeText(double moment) {
    const long minutes = std::lround((moment - std::floor(moment)) * 24 * 60) % (24 * 60);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02ld.%02ld", minutes / 60, minutes % 60);
    return buffer;
}

// Whether the movement set's shelf-mark index holds the library second.
bool SegnaIndexHasLibrary(const CirculationSet& set) {
    bool found = false;
    // A failure while reading the index leaves found false, so the caller then searches by shelf
    // mark alone instead of failing.
    IgnoreErrors([&] {
        dao::IndexPtr index = LoanDb()->WorkDb()->TableDefs(set.Table)->Indexes("SEGNATURA");
        found = index && index->Fields().Count() > 1 &&
                SameTextTrimmed(index->Fields(1)->Name(), "M_BIB");
    });
    return found;
}

} // namespace

std::string User::VisNre(const std::string& buf) {
    const LoanParmsRecord& p = LoanParms();
    try {
        m_dispoFlag = false;
        GestBuffer.clear();
        if (LoanOption.empty()) LoanOption = "LOAN0";
        std::vector<std::string> otherHoldings, otherAnswers;
        std::string ownHoldings, ownAnswers;
        const bool salventia = vb::UCase(DbOptions().Person) == "SALVENTIA" && p.TIPO_MULT;
        for (const std::string& line : TextLines(buf)) {
            // PosseBuf fills the context that the checks below read, so the previous line's values
            // must be cleared first or they could carry over into this answer.
            ClearLoans();
            PosseBuf(line);
            std::string status, action, message;
            const std::string library = TestCodBib();
            // A STOP for the library settles the line without a shelf-mark check, but the line
            // still gets its answer.
            if (GetParam(library, "ACTION") == "STOP") {
                status = "Disponibilit\xE0 non verificabile";
                action = "SKIP";
                message = Capitalize(GetParam(library, "MSG"));
            } else {
                // A status that came with the holding is passed on as noSegna. With the salventia
                // setting on it is disregarded, and the check runs as for a holding without one.
                const bool hadStatus = !PosseStato.empty() && !salventia;
                const std::string check =
                    SegnaCheckHook()(*this, m_coll, m_inv, true, true, hadStatus);
                status = Capitalize(GetParam(check, "STATUS"));
                action = GetParam(check, "ACTION");
                message = Capitalize(GetParam(check, "MSG"));
                if (!hadStatus && action != "OK") status = message;
            }
            // From here on SKIP alone means that the availability check is not to be run,
            // whichever check refused.
            if (action == "STOP") action = "SKIP";
            const std::string name = BibTest.empty() ? CodBib() : BibTest;
            std::string description;
            if (!Field(line, 2).empty()) AppendItem(description, "Coll. " + Field(line, 2), ", ");
            if (!Field(line, 3).empty()) AppendItem(description, "Inv. " + Field(line, 3), ", ");
            if (!Field(line, 4).empty()) AppendItem(description, Field(line, 4), ", ");
            status = FirstPart(status);
            message = FirstPart(message);
            std::string answer = name + "\t" + description + "\t";
            // Both branches write two columns, but in a different order of content: status and
            // message for a skipped line, availability message and then status for a checked one.
            if (action == "SKIP") {
                answer += status + "\t" + message + "\t";
            } else {
                const std::string dispo = DispoCheckHook()(*this, true, MovUnk, Bid, std::string());
                answer += FirstPart(GetParam(dispo, "MSG")) + "\t" + status + "\t";
            }
            answer += "\r\n";
            const std::string code = CodBib();
            // Copies of the context's own library are gathered apart and appended after those of
            // the other libraries.
            if (vb::SameText(code, p.IDBIB)) {
                ownHoldings += line + "\r\n";
                ownAnswers += answer;
                continue;
            }
            // Before the first other library of a greater code; copies of one
            // library keep their order.
            std::size_t i = 0;
            while (i < otherAnswers.size() && !(Field(otherAnswers[i], 1) > code))
                ++i;
            // The holding and its answer go in at the same index, so that line n of GestBuffer
            // still belongs to answer n of the returned text.
            otherHoldings.insert(otherHoldings.begin() + static_cast<std::ptrdiff_t>(i),
                                 line + "\r\n");
            otherAnswers.insert(otherAnswers.begin() + static_cast<std::ptrdiff_t>(i), answer);
        }
        std::string answers;
        for (const std::string& h : otherHoldings)
            GestBuffer += h;
        for (const std::string& a : otherAnswers)
            answers += a;
        GestBuffer += ownHoldings;
        answers += ownAnswers;
        ClearLoans();
        return answers;
    } catch (...) {
        ErrSaveCurrent("VisNre");
        IgnoreErrors([this] { ClearLoans(); });
        // A caller must not find a list of holdings without the answers that go with it, so the
        // buffer is emptied on failure.
        GestBuffer.clear();
        ErrRaise();
        throw;
    }
}

std::string User::VisStatus(const std::string& segnaIn) {
    try {
        if (!IsRequest()) return {};
        const LoanParmsRecord& p = LoanParms();
        const std::string segna = vb::Trim(segnaIn);
        CirculationSet& set = LoanSet("MOVIM");
        DbObjRef db = LoanDb();
        const bool withLibrary = SegnaIndexHasLibrary(set);
        db->Order(set.Handle, "SEGNATURA");
        std::vector<std::string> key{segna};
        // The key must have as many parts as the index can match, so the library is added only
        // when M_BIB is its second field.
        if (withLibrary) key.push_back(p.IDBIB);
        if (db->RsSeek(set.Handle, key, ">=")) return {};
        const double now = vb::Now();
        const double today = std::floor(now);
        std::string list;
        dao::Recordset& rs = *set.Rs;
        for (; !rs.Eof(); rs.MoveNext()) {
            // The index keeps equal shelf marks together, so the first row with another mark, or
            // another library where that is indexed, ends the walk.
            if (!SameTextTrimmed(Text(rs, "M_SEGNAT"), segna)) break;
            if (withLibrary && !SameTextTrimmed(Text(rs, "M_BIB"), p.IDBIB)) break;
            if (TestStorico(rs)) continue;
            const std::string flag = vb::Trim(Text(rs, "M_FLAG"));
            const double days = vb::Val(Text(rs, "M_GIORNI"));
            std::optional<double> due = FieldDate(rs.Value("M_DATARES"));
            // The due day is M_DATARES if present, otherwise M_DATACON or else M_DATA, without its
            // time, plus M_GIORNI. A delivery at 45000.4 for 30 days is due on 45030, and line
            // "from" then shows 45031.
            if (!due) {
                if (auto con = FieldDate(rs.Value("M_DATACON")))
                    due = std::floor(*con) + days;
                else if (auto data = FieldDate(rs.Value("M_DATA")))
                    due = std::floor(*data) + days;
            }
            std::string from, at;
            if (flag == circ::Riconsegnato) {
                // A missing M_DATA counts as day 0, long past, so such a returned row is normally
                // dropped below.
                const double data = FieldDate(rs.Value("M_DATA")).value_or(0);
                double moment;
                if (p.ORERIDISP == 24) {
                    // A setting of 24 counts calendar days, not hours: adding the present time of
                    // day makes the test below compare days only. Returned on 45000, the item is
                    // held for all of that day and is free from the first moment of 45001.
                    moment = std::floor(data) + 1 + (now - today);
                } else {
                    const vb::Variant ora = rs.Value("M_ORA");
                    double time = 0;
                    if (ora.IsDate() || ora.IsNumeric())
                        time = ora.ToDouble() - std::floor(ora.ToDouble());
                    // Returned on 45000 at 18.00 with 12 hours to wait, the item is free at 45000
                    // + 0.75 + 0.5 = 45001.25, shown as 06.00 of the next day. An M_ORA that is no
                    // date or number counts as midnight.
                    moment = std::floor(data) + time + p.ORERIDISP / 24.0;
                }
                // Seconds aside, as the hours are shown.
                if (moment <= now + 1e-9) continue;
                from = DayText(moment);
                at = TimeText(moment);
            } else if (due) {
                from = DayText(*due + 1);
            }
            std::string entry;
            if (vb::Trim(Text(rs, "M_NATURA")) == "S")
                entry = vb::Trim(
                    Text(rs, "M_DESCR") + ": " +
                    PeriodLabel(Text(rs, "M_PERIOD"), Text(rs, "M_DAY"), Text(rs, "M_ANNO")));
            else
                entry = vb::Trim(Text(rs, "M_DESCR") + " " + Text(rs, "M_ANNO"));
            entry += "\r\n Stato: " + Capitalize(TipoMov(flag));
            if (flag == circ::PrenotatoLettura || flag == circ::PrenotatoPrestito) {
                // A booking shows the day it was made instead of a forecast, even if a due day
                // could be worked out for it.
                entry += " (prenotazione del " + NormDate(rs.Value("M_DATA")) + ")";
            } else if ((flag == circ::InLettura || flag == circ::InPrestito ||
                        flag == circ::InDeposito) &&
                       due && *due < today) {
                // The test is strict: an item due today is not yet overdue and still gets the
                // forecast.
                entry += " (non restituito dal " + DayText(*due) + ")";
            } else {
                entry += " (indicativamente disponibile dal " + from;
                if (!at.empty()) entry += " dalle ore " + at;
                entry += ")";
            }
            if (!list.empty()) list += "\r\n---\r\n";
            list += entry;
        }
        // Empty text tells the caller that no movement stands in the way; the heading is added
        // only when there is something to list.
        if (list.empty()) return {};
        return "DISPONIBILITA' NON VERIFICABILE\r\nPer la collocazione " + segna +
               " risultano i seguenti movimenti:\r\n\r\n" + list + "\r\n";
    } catch (...) {
        ErrSaveCurrent("VisStatus");
        ErrRaise();
        throw;
    }
}

} // namespace kora
