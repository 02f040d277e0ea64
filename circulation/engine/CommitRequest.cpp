// Registration of a request: the movement rows of one request, the patron's
// and the library's totals, and the slip, printed once the rows are stored.

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementRows.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/User.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "platform/dao/Dao.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

#include <set>

namespace kora {

namespace {

struct Unit {
    std::string year, volume, part, note;
};

std::string LibraryName(const std::string& code) {
    CirculationSet& bib = LoanSet("BIB");
    if (code.empty() || !SeekLoanSet(bib, vb::Variant(code))) return {};
    std::string name = vb::Trim(MaskValue(bib, "NOME").ToString());
    if (vb::UCase(vb::Left(name, 10)) == "BIBLIOTECA") name = vb::Trim(vb::Mid(name, 11));
    return name;
}

} // namespace

std::string User::CommitRequest(std::int16_t tipoAction) {
    std::string messages;
    std::string action = "OK";
    const std::string missing = TestUteMissing(tipoAction);
    if (TokenAt(missing, "#", 1) == "STOP") {
        action = "STOP";
        messages = GetParam(missing, "MSG");
        return action + "#MSG#" + vb::UCase(messages) + "#INV#" + m_inv + "#";
    }

    DbObjRef dbObj = LoanDb();
    const std::string formId = LoanFormId();
    bool inTrans = false;
    std::vector<std::string> slips;
    std::string code;
    try {
        if (!dbObj) vb::Raise(ErrGeneral, {}, "Db non inizializzato");
        auto area = dbObj->FormArea(formId);
        CirculationSet& movim = LoanSet("MOVIM");
        if (!area || !area->MyDb || movim.Table.empty())
            vb::Raise(ErrGeneral, {}, "Archivio movimenti non aperto");
        dao::Database& db = *area->MyDb;
        const LoanParmsRecord& p = LoanParms();
        // Inventory numbers are not generated here: refuse before anything is written.
        if (m_newInv != 0)
            vb::Raise(ErrGeneral, {}, "Generazione del nuovo inventario non disponibile");

        if (m_period.empty()) m_period = "A";
        const double today = vb::Today();
        const double now = vb::Time();
        Data = NormDate(DateOf(today));
        Ora = vb::Format(vb::Variant(vb::Date{now}), "hh:nn:ss");
        if (IsConseGet() && m_allegato && !Allegato.empty()) MovFlags |= 2;
        // Every row of the call carries the station that wrote it.
        CreatorName = ComputerName();

        const bool reserved = m_preno || m_serChiuso;
        std::string opening;
        std::int16_t days = Giorni;
        switch (tipoAction) {
        case 5:
            code = reserved ? "7" : (m_consImme ? "3" : "1");
            if (m_consImme)
                opening =
                    std::string(reserved ? "Prenotazione" : "Consegna") + " in lettura registrata";
            break;
        case 6:
            code = reserved ? "8" : (m_consImme ? "4" : "2");
            if (m_consImme)
                opening =
                    std::string(reserved ? "Prenotazione" : "Consegna") + " in prestito registrata";
            break;
        case 7:
            code = "5";
            days = p.GIODEP;
            opening = "Deposito registrato";
            break;
        default:
            code = tipo;
            break;
        }
        tipo = code;
        AppendItem(messages, opening);

        dbObj->BeginTrans(formId, true);
        inTrans = true;

        if (IsRequest()) {
            dao::RecordsetPtr max = db.OpenRecordset(
                "SELECT MAX(M_NUMRIC) AS N FROM " + movim.Table, dao::dbOpenSnapshot);
            m_numRic = (max->Eof() ? 0 : AsLong(max->Value("N"))) + 1;
            max->Close();
        }

        std::vector<Unit> units;
        if (Natura == "M" || Natura.empty()) {
            units.push_back({Anno, "", "", ""});
        } else {
            for (std::size_t i = 0; i < m_serAnno.size(); ++i)
                if (!m_serAnno[i].empty() || !m_serVolume[i].empty())
                    units.push_back({m_serAnno[i], m_serVolume[i], m_serGiorno[i], ""});
            if (units.empty()) units.push_back({Anno, "", "", ""});
        }

        const bool delivered = code == "3" || code == "4" || code == "5";
        const bool dueLater = code == "2" || code == "4" || code == "5";
        const double due = dueLater ? today + days : today;
        const std::string descr = Aut.empty() ? Tit : vb::Left(Aut, 15) + "-" + Tit;
        const bool printAll = !m_consImme;
        std::vector<std::string> unitTexts;

        RowWriter row(db.OpenRecordset(movim.Table, dao::dbOpenTable));
        for (std::size_t u = 0; u < units.size(); ++u) {
            Unit& unit = units[u];
            if (Natura == "S" && m_period != "A") {
                unit.note = unit.volume;
                unit.volume =
                    vb::Trim(PeriodLabel(m_period, unit.part, unit.year) + " " + unit.volume);
            }
            if (!m_preno) MovFlags &= ~4;
            row.Rs()->AddNew();
            if (IsRequest()) row.Set("M_NUMRIC", vb::Variant(m_numRic));
            row.Set("M_CODICE", vb::Variant(Cod));
            row.Set("M_BIB", vb::Variant(CodBib()));
            row.Set("M_BIBCON", vb::Variant(p.IDBIB));
            row.Set("M_DATA", DateOf(today));
            row.Set("M_ORA", vb::Variant(vb::Date{now}));
            row.Set("M_GIORNI", vb::Variant(days));
            row.Set("M_NATURA", vb::Variant(Natura));
            row.Set("M_DESCR", vb::Variant(vb::Left(descr, 80)));
            row.Set("M_TITP", vb::Variant(TitP));
            row.Set("M_AUT", vb::Variant(Aut));
            row.Set("M_TIT", vb::Variant(Tit));
            row.Set("M_EDI", vb::Variant(Edit));
            row.Set("M_SEGNAT", vb::Variant(m_coll));
            row.Set("M_ANNO", vb::Variant(unit.year));
            row.Set("M_VOLUME", vb::Variant(unit.volume));
            row.Set("M_DEWEY", vb::Variant(Dew));
            row.Set("M_SALA", vb::Variant(Sala));
            row.Set("M_FLAG", vb::Variant(code));
            row.Set("M_SOLLE", vb::Variant(std::string(m_serChiuso ? "A" : "N")));
            if (m_serChiuso && !m_serChiusoData.empty())
                row.Set("M_DATASOLL", DateOrEmpty(m_serChiusoData));
            row.Set("M_NEWINV", vb::Variant(std::string("N")));
            row.Set("M_NORIN", vb::Variant(std::string("N")));
            row.Set("M_NINVENT", vb::Variant(m_inv));
            if (delivered) {
                row.Set("M_DATACON", DateOf(today));
                row.Set("M_ORACON", vb::Variant(vb::Date{now}));
            }
            row.Set("M_DATARES", DateOf(due));
            row.Set("M_CONSERV", vb::Variant(Conserv));
            row.Set("M_PROVEN", vb::Variant(Proven));
            row.Set("M_CHIAVE", vb::Variant(Bid));
            if (row.Has("M_NOTE"))
                row.Set("M_NOTE", vb::Variant(Natura == "S" && m_period != "A" ? unit.note : Note));
            if (row.Has("M_FLAGS")) {
                if (row.Rs()->Fields("M_FLAGS")->Type() == dao::dbText)
                    row.Set("M_FLAGS", vb::Variant(FlagsToLetters(MovFlags)));
                else
                    row.Set("M_FLAGS", vb::Variant(MovFlags));
            }
            row.Set("M_ALLEGATO", vb::Variant(Allegato));
            row.Set("M_COMPUTER", vb::Variant(CreatorName));
            if (m_consImme) row.Set("M_TOTPRE", vb::Variant(1));
            row.Set("M_DAY", vb::Variant(unit.part));
            row.Set("M_PERIOD", vb::Variant(m_period));
            if (row.Has("M_PAGA")) {
                row.Set("M_PAGA", vb::Variant(m_paga));
                row.Set("M_TIPOMUL", vb::Variant(m_tipoMul));
                row.Set("M_MULTA", vb::Variant(m_multa));
            }
            row.Set("M_MATERIALE", vb::Variant(m_materia));
            StampRow(row, true);
            row.Rs()->Update();
            DataRes = NormDate(DateOf(due));

            if (Natura != "M" && !m_consImme)
                AppendItem(messages, PeriodLabel(m_period, unit.part, unit.year) + " confermato");

            bool print = true;
            if (m_consImme) {
                UpDateTotals(db, CodBib(), Cod, code, *this);
                print = p.P_STPRIC;
            } else if (!printAll || !m_stampaSlip || (m_preno && !p.P_STPPRENOT)) {
                print = false;
            }
            const std::string text =
                m_period == "A" ? vb::Trim(unit.year + " " + unit.volume) : vb::Trim(unit.volume);
            unitTexts.push_back(text);
            if (!print) continue;
            if (Natura == "M" || Natura.empty()) {
                if (u == 0) slips.push_back(std::string());
            } else if (p.RIC_X_ANNO) {
                slips.push_back(text);
            } else if (u + 1 == units.size()) {
                std::string joined;
                for (const std::string& t : unitTexts)
                    AppendItem(joined, t, ", ");
                slips.push_back(joined);
            }
        }
        row.Rs()->Close();

        dbObj->CommitTrans(formId, true);
        inTrans = false;
    } catch (...) {
        ErrSaveCurrent("CommitRequest");
        if (inTrans && dbObj) {
            ErrLockGuard quiet;
            IgnoreErrors([&] { dbObj->RollBack(formId, true); });
        }
        ErrRaise();
        throw;
    }

    // The slip goes out only for rows that are stored: a slip whose printing
    // fails leaves the registration as it is and says so.
    bool printed = false;
    for (const std::string& volume : slips) {
        m_slipVolume = volume;
        try {
            if (RequestSlipHook()(*this, volume) == 0) printed = true;
        } catch (const vb::Error& e) {
            AppendItem(messages, "Scheda non stampata: " + e.Description());
        }
    }
    if (printed) AppendItem(messages, "Stampa effettuata");

    const LoanParmsRecord& p = LoanParms();
    if (m_consImme) {
        if (code == "4") AppendItem(messages, "Restituire il " + DataRes);
    } else {
        AppendItem(messages, m_preno || m_serChiuso ? "Prenotazione inoltrata con successo"
                                                    : "Richiesta inoltrata con successo");
        if (IsPreno() && !SameTextTrimmed(BibCon, p.CODBIB) && !BibCon.empty()) {
            const std::string name = LibraryName(BibCon);
            messages += " " + (name.empty() ? std::string("che possiede l'opera")
                                            : "alla biblioteca " + name);
        }
        if (m_serChiuso && !m_serChiusoData.empty())
            AppendItem(messages, "La consegna sar\xE0 effettuata il giorno " + m_serChiusoData);
        if (auto room = ParmSaleCollection().Find(Sala)) {
            const bool reading = code == "1" || code == "7";
            AppendItem(messages, reading ? (m_preno ? room->MESPLET : room->MESSLET)
                                         : (m_preno ? room->MESPPRE : room->MESSPRE));
        }
    }
    return action + "#MSG#" + messages + "#INV#" + m_inv + "#";
}

} // namespace kora
