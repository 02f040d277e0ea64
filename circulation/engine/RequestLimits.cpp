#include "circulation/engine/RequestLimits.h"

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/Passwords.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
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

std::string Text(dao::Recordset& rs, const char* field) {
    const vb::Variant v = rs.Value(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

struct Limit {
    const char* label;
    std::int16_t ParmTes::*limit;
    bool reservation;
    const char* ending;
    const char* beginning;
};

} // namespace

std::string User::TestMaxNumRic(bool& prenoObb, std::int32_t unk, std::int16_t& permissive) {
    std::string action = "OK", message, label;
    try {
        SetDefaults();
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
        // The patron's rows, whatever order the index keeps them in: flags
        // below "1", closed rows and requests of earlier days do not count.
        db->Order(set.Handle, "CODICE UTENTE");
        const double today = std::floor(vb::Today());
        const std::string classMore = cls == "1" ? "3" : cls == "2" ? "4" : std::string();
        if (!db->RsSeek(set.Handle, {Cod}, ">=")) {
            dao::Recordset& rs = *set.Rs;
            for (; !rs.Eof(); rs.MoveNext()) {
                if (!SameTextTrimmed(Text(rs, "M_CODICE"), Cod)) break;
                std::string flag = Text(rs, "M_FLAG");
                if (flag < "1" || flag >= "9") continue;
                if (flag == "1" || flag == "2") {
                    const std::optional<double> data = FieldDate(rs.Value("M_DATA"));
                    if (!data || std::floor(*data) < today) continue;
                }
                if (TestStorico(rs)) continue;
                if (unk != 0 && rs.Value("UNK").ToLong() == unk) continue;
                const std::string original = flag;
                const bool reservation = flag == "7" || flag == "8";
                if (flag == "7") flag = "1";
                if (flag == "8") flag = "2";
                if (flag != cls && flag != classMore) {
                    if (flag == "5" && cls == "1") ++m_contaRic;
                    continue;
                }
                if (reservation) {
                    ++m_contaPre;
                } else {
                    ++m_contaRic;
                    if (original == "4") {
                        const std::optional<double> due = FieldDate(rs.Value("M_DATARES"));
                        if (!due || std::floor(*due) < today) ++overdue;
                    }
                }
            }
        }

        if (cls == "2" && overdue > 0) {
            message = overdue == 1 ? std::string("ATTENZIONE: un'opera in prestito non restituita")
                                   : "ATTENZIONE: " + std::to_string(overdue) +
                                         " opere in prestito non restituite";
            message += "\r\nRiconsegnare o rinnovare prima di effettuare altri prestiti";
            if (card->PERSONALE == "S") permissive = 2;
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
            permissive = 2;
            if (AskIgnore(message)) {
                action = "ASKTIPORIC";
                return finish();
            }
        }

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
        if (!(row.reservation && prenoObb)) {
            const int limit = (*card).*(row.limit);
            const int n = (row.reservation ? m_contaPre : m_contaRic) + m_numVol;
            if (limit > 0 && n > limit) {
                message = "Con la presente, risultano " + std::to_string(n) + row.ending + "\r\n" +
                          row.beginning + std::to_string(limit) + " opere";
                if (AskIgnore(message)) action = "ASKTIPORIC";
            }
        }
        return finish();
    } catch (...) {
        ErrSaveCurrent("TestMaxNumRic");
        ErrRaise();
        throw;
    }
}

} // namespace kora
