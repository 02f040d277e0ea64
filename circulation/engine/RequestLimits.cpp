/*
 * Decides whether a patron may take one more request, loan or reservation, by counting the open
 * movements against the limits of the card. The request type is first reduced to reading or loan,
 * which gives the movement flags to count; one grouped query then returns totals for each flag,
 * and these fill m_contaRic and m_contaPre. Overdue loans are judged before the limits, since they
 * can refuse a loan whatever the count. The answer is a tagged text with action, message and
 * request label, while prenoObb and permissive carry state back to the caller.
 */
#include "circulation/engine/RequestLimits.h"

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementChecks.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/Passwords.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

Hook<bool(const std::string& typed)>& OperatorCodeHook() {
    static Hook<bool(const std::string&)> hook;
    return hook;
}

namespace {

// One row of the limit table. The member pointer names the card field that holds the limit, so a
// single comparison serves all four cases. A null label means that the text depends on whether
// this is a request or a delivery.
struct Limit {
    const char* label;
    std::int16_t ParmTes::*limit;
    bool reservation;
    const char* ending;
    const char* beginning;
};

} // namespace

// The flags a request of class cls counts: its own class and the one it
// includes (reservations stand for their request class), with deposits
// for readings. Movements of other flags never change the verdict.
static std::string CountedFlags(const std::string& cls, const std::string& classMore) {
    std::string flags;
    for (const char flag : std::string("12345678")) {
        const std::string original(1, flag);
        const std::string mapped = flag == '7' ? "1" : flag == '8' ? "2" : original;
        // Class "1" with "3" gives "1357": 7 maps to 1, and 5 is added for readings. Class "2"
        // with "4" gives "248". An empty classMore matches no flag.
        if (mapped == cls || mapped == classMore || (flag == '5' && cls == "1")) flags += flag;
    }
    return flags;
}

// The patron's open movements of the counted flags, counted by flag in one
// query, with the loans past due: the rows the history check takes as over
// (requests of earlier days, lapsed notices, readings and deposits past due
// where the library closes them) and the movement left out are not
// counted. The flag list makes the index seek each counted flag's own
// range, so the patron's other movements are never read; the row tests
// are plain null-safe comparisons, judged by the database engine alone.
static std::string OpenMovementsSql(const std::string& cod, std::int32_t unk,
                                    const std::string& flags) {
    const LoanParmsRecord& p = LoanParms();
    const long today = static_cast<long>(std::floor(vb::Today()));
    const std::string t = std::to_string(today);
    // First day on which a notice still holds: with today at 45000 and P_GGLEVPR at 3 this is
    // 44998, so a notice of 44997 has lapsed.
    const std::string x = std::to_string(today - p.P_GGLEVPR + 1);
    // Movements without the EffectiveFlLevPr mark cannot lapse. For the others the notice date
    // counts, or the movement date when there is none; with neither, the row stays open.
    const std::string notLapsed =
        "(M_SOLLE IS NULL OR M_SOLLE <> '" + EscapeQuotes(EffectiveFlLevPr()) +
        "' OR (M_DATASOLL IS NOT NULL AND M_DATASOLL >= " + x +
        ") OR (M_DATASOLL IS NULL AND (M_DATA IS NULL OR M_DATA >= " + x + ")))";
    // The stored due date wins; without one it is the start plus the days. A start of 44990 with
    // 10 days is still open on day 45000 and over on 45001.
    const std::string notDue = "((M_DATARES IS NOT NULL AND M_DATARES >= " + t +
                               ") OR (M_DATARES IS NULL AND (M_DATA IS NULL OR (M_GIORNI IS NULL "
                               "AND M_DATA >= " +
                               t + ") OR M_DATA + M_GIORNI >= " + t + ")))";
    const std::string request = "M_DATA >= " + t + (p.TIPO_PREN ? " AND " + notLapsed : "");
    const std::string reservation = p.TIPO_PREN ? notLapsed : "M_DATA >= " + t;
    // Loans and items to buy again are always open: tested first, they end
    // the test of most rows at once.
    std::string open, list;
    // Adds a flag to both the IN list and the row test, so the two cannot differ. The parentheses
    // around the test are needed because the notice and due tests contain OR, which binds more
    // loosely than AND.
    auto add = [&](char flag, const std::string& test) {
        if (flags.find(flag) == std::string::npos) return;
        const std::string quoted = std::string("'") + flag + "'";
        list += (list.empty() ? "" : ", ") + quoted;
        open += (open.empty() ? "" : " OR ") + ("M_FLAG = " + quoted) +
                (test.empty() ? "" : " AND (" + test + ")");
    };
    add('4', {});
    add('6', {});
    add('1', request);
    add('2', request);
    add('7', reservation);
    add('8', reservation);
    add('3', p.P_MOVLET ? notDue : std::string());
    add('5', p.P_MOVDEP ? notDue : std::string());
    // A loan due today is not late yet, while one without a due date counts as late.
    const std::string late = "(M_DATARES IS NULL OR M_DATARES < " + t + ")";
    // The flag list must not be empty, or IN () would be invalid SQL; the caller skips the query
    // in that case.
    std::string sql = "SELECT M_FLAG, SUM(" + late + ") AS LATE, COUNT(*) AS N FROM " +
                      LoanSet("MOVIM").Table + " WHERE M_CODICE = '" + EscapeQuotes(cod) +
                      "' AND M_FLAG IN (" + list + ") AND (" + open + ")";
    // Leaves out the movement being worked on, so that it is not counted against itself; 0 leaves
    // none out.
    if (unk != 0) sql += " AND UNK <> " + std::to_string(unk);
    return sql + " GROUP BY M_FLAG";
}

std::string User::TestMaxNumRic(bool& prenoObb, std::int32_t unk, std::int16_t& permissive) {
    std::string action = "OK", message, label;
    try {
        SetDefaults();
        // A closed serial switches on prenoObb, and the caller sees the change through the
        // reference.
        prenoObb = prenoObb || m_serChiuso;
        const auto card = ParmTesCollection().Find(UteTessera);
        auto finish = [&]() {
            if (action != "OK") message = vb::UCase(message);
            return action + "#MSG#" + message + "#TIPORIC#" + label + "#";
        };
        if (!card) {
            message = "Tessera " + UteTessera +
                      " non valida: impossibile evadere la richiesta per problemi tecnici";
            action = "STOP";
            return finish();
        }
        // Deposits have no limit here, so they are answered before anything is counted.
        if (tipo == "5") {
            label = "Consegna in deposito";
            return finish();
        }
        std::string cls = tipo;
        if (cls == "7" || cls == "3") cls = "1";
        if (cls == "8" || cls == "4") cls = "2";
        if (Natura == "S")
            m_numVol = static_cast<std::int16_t>(std::max<std::size_t>(1, m_serAnno.size()));

        m_contaRic = m_contaPre = 0;
        int overdue = 0;
        CirculationSet& set = LoanSet("MOVIM");
        DbObjRef db = LoanDb();
        if (!set.IsOpen() || !db) vb::Raise(ErrGeneral, {}, "Tabella dei movimenti non aperta");
        // The class that goes with the request: deliveries in reading for "1", loans for "2". Both
        // share one limit.
        const std::string classMore = cls == "1" ? "3" : cls == "2" ? "4" : std::string();
        const std::string flags = CountedFlags(cls, classMore);
        dao::RecordsetPtr rs;
        if (!flags.empty())
            rs =
                db->WorkDb()->OpenRecordset(OpenMovementsSql(Cod, unk, flags), dao::dbOpenSnapshot);
        // With no flags to count there is no recordset, and both counters stay at 0.
        for (; rs && !rs->Eof(); rs->MoveNext()) {
            const std::string original = vb::Trim(rs->Value("M_FLAG").ToString());
            const int n = rs->Value("N").ToLong();
            const bool reservation = original == "7" || original == "8";
            const std::string flag = original == "7" ? "1" : original == "8" ? "2" : original;
            if (flag != cls && flag != classMore) {
                // Deposits add to the readings but are not of the request's class, so they are
                // handled before the skip.
                if (flag == "5" && cls == "1")
                    m_contaRic = static_cast<std::int16_t>(m_contaRic + n);
                continue;
            }
            if (reservation) {
                m_contaPre = static_cast<std::int16_t>(m_contaPre + n);
            } else {
                m_contaRic = static_cast<std::int16_t>(m_contaRic + n);
                // The query sums late rows for every counted flag, but only actual loans matter
                // here. A null sum is left out.
                const vb::Variant late = rs->Value("LATE");
                if (original == "4" && !late.IsNull() && !late.IsEmpty()) overdue += late.ToLong();
            }
        }
        if (rs) rs->Close();

        if (cls == "2" && overdue > 0) {
            message = overdue == 1 ? std::string("ATTENZIONE: un'opera in prestito non restituita")
                                   : "ATTENZIONE: " + std::to_string(overdue) +
                                         " opere in prestito non restituite";
            message += "\r\nRiconsegnare o rinnovare prima di effettuare altri prestiti";
            if (card->PERSONALE == "S") permissive = 2;
            // From here permissive decides: 0 or less refuses at once, 1 asks for the operator
            // code, and 2 goes straight to the question. Staff cards start at 2.
            if (permissive <= 0) {
                action = "ASKTIPORIC";
                return finish();
            }
            if (permissive == 1 &&
                AskPassword([](const std::string& typed) { return OperatorCodeHook()(typed); },
                            1)) {
                permissive = 0;
                action = "ASKTIPORIC";
                return finish();
            }
            // Remembered for the caller, so that a later check with the same variable does not ask
            // for the code again.
            permissive = 2;
            if (AskIgnore(message)) {
                action = "ASKTIPORIC";
                return finish();
            }
        }

        // The accented letters are single bytes written as hex escapes. The blank after each one
        // ends the escape; a letter from a to f there would be read as part of it.
        static const Limit loanReservation{"Prenotazione in prestito", &ParmTes::PREPRE, true,
                                           " prenotazioni di prestito",
                                           "La tessera non \xE8 abilitata a prenotare in prestito "
                                           "pi\xF9 di "};
        static const Limit loanRequest{nullptr, &ParmTes::RICPRE, false, " movimenti di prestito",
                                       "La tessera non \xE8 abilitata a richiedere in prestito "
                                       "pi\xF9 di "};
        static const Limit readingReservation{
            "Prenotazione in lettura", &ParmTes::PRELET, true, " prenotazioni in lettura",
            "La tessera non \xE8 abilitata a prenotare in lettura pi\xF9 di "};
        static const Limit readingRequest{nullptr, &ParmTes::RICLET, false, " movimenti di lettura",
                                          "La tessera non \xE8 abilitata a richiedere in lettura "
                                          "pi\xF9 di "};
        const bool reading = cls == "1";
        const Limit& row = m_preno ? (reading ? readingReservation : loanReservation)
                                   : (reading ? readingRequest : loanRequest);
        label = row.label ? row.label
                : reading ? (IsRequest() ? "Richiesta di lettura" : "Consegna in lettura")
                          : (IsRequest() ? "Richiesta di prestito" : "Consegna in prestito");
        // A mandatory reservation is not held to the reservation limit; requests and deliveries
        // are checked regardless of prenoObb.
        if (!(row.reservation && prenoObb)) {
            const int limit = (*card).*(row.limit);
            // The new volumes count too: 2 open movements and 2 volumes make 4, which exceeds a
            // limit of 3. A limit of 0 means none.
            const int n = (row.reservation ? m_contaPre : m_contaRic) + m_numVol;
            if (limit > 0 && n > limit) {
                message = "Con la presente, risultano " + std::to_string(n) + row.ending + "\r\n" +
                          row.beginning + std::to_string(limit) + " opere";
                // If the operator goes on, the action stays "OK", yet the warning text is still
                // returned with it.
                if (AskIgnore(message)) action = "ASKTIPORIC";
            }
        }
        return finish();
    } catch (...) {
        ErrSaveCurrent("TestMaxNumRic");
        ErrRaise();
        // Leaves by exception even if ErrRaise should return, so no path ends without a result.
        throw;
    }
}

} // namespace kora

namespace kora {

void InstallRequestChecks() {
    // Installs no function of its own; it resets the movement check hook.
    MovementCheckHook().Reset();
}

} // namespace kora
