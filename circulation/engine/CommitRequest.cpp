// Registration of a request: the movement rows of one request, a generated
// inventory number, the copy's loan-book row, the patron's and the library's
// totals, and the slip, printed once the rows are stored.

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/MovementRows.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/User.h"
#include "circulation/engine/WebRequests.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/access/FormTransaction.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Dao.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

#include <cmath>
#include <set>

namespace kora {

namespace {

// What sets one movement row apart from the others of the same request; note keeps a serial's bare
// volume, before a period label is put in front of it.
struct Unit {
    std::string year, volume, part, note;
};

std::string LibraryName(const std::string& code) {
    CirculationSet& bib = LoanSet("BIB");
    if (code.empty() || !SeekLoanSet(bib, vb::Variant(code))) return {};
    std::string name = vb::Trim(MaskValue(bib, "NOME").ToString());
    // The closing message already says "alla biblioteca", so the word is dropped here: "Biblioteca
    // Civica" gives "Civica".
    if (vb::UCase(vb::Left(name, 10)) == "BIBLIOTECA") name = vb::Trim(vb::Mid(name, 11));
    return name;
}

// Writes a value into the new row and into the movement set's mask, where
// the loan-book update reads the movement from.
class MovementValues {
public:
    // Both references are kept, not copied: the writer and the set must outlive this object.
    MovementValues(RowWriter& row, CirculationSet& movim) : m_row(row), m_movim(movim) {}
    // Every mask field back to its default; the row takes the defaults of
    // the columns nobody writes.
    void Reset() {
        if (!m_movim.Mask) return;
        for (const MaskFieldRef& f : *m_movim.Mask) {
            const std::string def = f->Default();
            // The mask takes even an empty default, which clears what the previous unit left
            // there; the row takes only non-empty ones, and no reserved field.
            f->FieldValue = vb::Variant(def);
            if (!def.empty() && !IsReservedField(vb::UCase(f->Fieldname)))
                m_row.Set(vb::UCase(f->Fieldname), vb::Variant(def));
        }
    }
    void Set(const std::string& name, const vb::Variant& value) {
        m_row.Set(name, value);
        if (MaskField* f = MaskFieldOf(m_movim, name)) f->FieldValue = value;
    }

private:
    RowWriter& m_row;
    CirculationSet& m_movim;
};

// The first open delivery of the copy, as another station may have
// registered it after this one's checks: "" when there is none, else the
// availability message. The write lock is taken first, so that nothing can
// be committed between this look and this transaction's commit, and the
// copy's loan-book row is read after it.
std::string CopyTakenBy(dao::Database& db, const std::string& table, User& user) {
    // TIPO_GEST decides what identifies a copy: its shelf mark, or else its inventory number. A
    // blank key identifies no copy, so it ends the look without a lock or a query.
    const bool byShelf = LoanParms().TIPO_GEST;
    const std::string key = byShelf ? user.Coll() : user.Inv();
    if (vb::Trim(key).empty()) return {};
    TakeWriteLock(db, table);
    dao::RecordsetPtr rs = db.OpenRecordset(
        "SELECT * FROM " + table + " WHERE " + (byShelf ? "M_SEGNAT" : "M_NINVENT") + " = '" +
            EscapeQuotes(key) + "' AND M_FLAG IN ('3', '4', '5')",
        dao::dbOpenSnapshot);
    std::string message;
    for (; !rs->Eof() && message.empty(); rs->MoveNext()) {
        if (TestStorico(*rs)) continue;
        const std::string label = user.TipoMov(vb::Trim(rs->Value("M_FLAG").ToString()));
        if (SameTextTrimmed(rs->Value("M_CODICE").IsNull() ? std::string()
                                                           : rs->Value("M_CODICE").ToString(),
                            user.Cod)) {
            message = label + " allo stesso utente";
        } else {
            // Available the day after it is due back, as the availability
            // check answers.
            const vb::Variant due = rs->Value("M_DATARES");
            // Floor drops a time of day first: a due value of 45000.75 becomes 45000, and the date
            // shown is that of day 45001.
            message =
                label + ": presumibilmente disponibile dal " +
                (due.IsNull() || due.IsEmpty() ? std::string()
                                               : NormDate(DateOf(std::floor(due.ToDate()) + 1)));
        }
    }
    rs->Close();
    return message;
}

} // namespace

// Runs in three stages: the patron check, which can stop before the transaction opens; one
// transaction for the inventory number, the rows and the totals; then, after the commit, slips and
// messages. tipoAction 5 is reading, 6 loan, 7 deposit, and another value keeps the state already
// in tipo. The answer is a tagged text such as "OK#MSG#...#INV#...#"; errors before the commit are
// raised again to the caller.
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

        // "A" stands in for an empty period, and with it the stored volume gets no period label.
        if (m_period.empty()) m_period = "A";
        // The clock is read once, so the rows of a request that runs past midnight still share one
        // date and time.
        const double today = vb::Today();
        const double now = vb::Time();
        Data = NormDate(DateOf(today));
        Ora = vb::Format(vb::Variant(vb::Date{now}), "hh:nn:ss");
        if (IsConseGet() && m_allegato && !Allegato.empty()) MovFlags |= 2;
        if (WebRequestMode()) MovFlags |= 256;
        // Every row of the call carries the station that wrote it.
        CreatorName = ComputerName();

        // Either flag gives a reserved state, which outranks immediate delivery: with action 6 the
        // code is "8" when reserved, else "4" when delivered at once, else "2".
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

        FormTransaction trans(*dbObj, formId, true);
        // Runs inside the transaction and before the copy check and the rows, which read m_newInv
        // and m_inv.
        MakeNewInv();

        if (IsRequest()) {
            // Under the lock no other station can take the same number.
            TakeWriteLock(db, movim.Table);
            dao::RecordsetPtr max = db.OpenRecordset(
                "SELECT MAX(M_NUMRIC) AS N FROM " + movim.Table, dao::dbOpenSnapshot);
            // One number serves the whole request: a highest value of 41 gives 42 to each of its
            // rows.
            m_numRic = (max->Eof() ? 0 : AsLong(max->Value("N"))) + 1;
            max->Close();
        }

        std::vector<Unit> units;
        if (Natura == "M" || Natura.empty()) {
            units.push_back({Anno, "", "", ""});
        } else {
            // One unit for each slot with a year or a volume; a day alone makes none. The three
            // lists are read with one index, so the volume and day lists must be at least as long
            // as the year list.
            for (std::size_t i = 0; i < m_serAnno.size(); ++i)
                if (!m_serAnno[i].empty() || !m_serVolume[i].empty())
                    units.push_back({m_serAnno[i], m_serVolume[i], m_serGiorno[i], ""});
            if (units.empty()) units.push_back({Anno, "", "", ""});
        }

        const bool delivered = code == "3" || code == "4" || code == "5";
        const bool dueLater = code == "2" || code == "4" || code == "5";
        // Only loans and deposits have days to run: with days at 30, code "4" falls due 30 days
        // from today, while code "3" or "8" is due today.
        const double due = dueLater ? today + days : today;
        const std::string descr = Aut.empty() ? Tit : vb::Left(Aut, 15) + "-" + Tit;
        const bool monograph = Natura == "M" || Natura.empty();
        std::vector<std::string> unitTexts;
        // Only a monograph handed over now, with no generated inventory number, is looked up
        // again; a request or a booking is stored without this look.
        const std::string taken =
            delivered && monograph && m_newInv == 0 ? CopyTakenBy(db, movim.Table, *this) : "";

        RowWriter row(db.OpenRecordset(movim.Table, dao::dbOpenTable));
        MovementValues put(row, movim);
        // A taken copy skips the loop altogether, so no movement row is written before the
        // rollback below.
        for (std::size_t u = 0; u < units.size() && taken.empty(); ++u) {
            Unit& unit = units[u];
            if (Natura == "S" && m_period != "A") {
                // The bare volume is saved first, since the next statement overwrites it with the
                // labelled one; it goes into M_NOTE in place of Note.
                unit.note = unit.volume;
                unit.volume =
                    vb::Trim(PeriodLabel(m_period, unit.part, unit.year) + " " + unit.volume);
            }
            // MovFlags outlives the call, so a bit 4 set earlier is cleared here unless this is a
            // booking.
            if (!m_preno) MovFlags &= ~4;
            // AddNew must come first, as Reset and Set write into the new row; Reset comes before
            // the values, or it would put defaults over them.
            row.Rs()->AddNew();
            put.Reset();
            if (IsRequest()) put.Set("M_NUMRIC", vb::Variant(m_numRic));
            put.Set("M_CODICE", vb::Variant(Cod));
            put.Set("M_BIB", vb::Variant(CodBib()));
            put.Set("M_BIBCON", vb::Variant(p.IDBIB));
            put.Set("M_DATA", DateOf(today));
            put.Set("M_ORA", vb::Variant(vb::Date{now}));
            put.Set("M_GIORNI", vb::Variant(days));
            put.Set("M_NATURA", vb::Variant(Natura));
            put.Set("M_DESCR", vb::Variant(vb::Left(descr, 80)));
            put.Set("M_TITP", vb::Variant(TitP));
            put.Set("M_AUT", vb::Variant(Aut));
            put.Set("M_TIT", vb::Variant(Tit));
            put.Set("M_EDI", vb::Variant(Edit));
            put.Set("M_SEGNAT", vb::Variant(m_coll));
            put.Set("M_ANNO", vb::Variant(unit.year));
            put.Set("M_VOLUME", vb::Variant(unit.volume));
            put.Set("M_DEWEY", vb::Variant(Dew));
            put.Set("M_SALA", vb::Variant(Sala));
            put.Set("M_FLAG", vb::Variant(code));
            put.Set("M_SOLLE", vb::Variant(std::string(m_serChiuso ? "A" : "N")));
            if (m_serChiuso && !m_serChiusoData.empty())
                put.Set("M_DATASOLL", DateOrEmpty(m_serChiusoData));
            put.Set("M_NEWINV", vb::Variant(std::string(m_newInv != 0 ? "S" : "N")));
            put.Set("M_NORIN", vb::Variant(std::string("N")));
            put.Set("M_NINVENT", vb::Variant(m_inv));
            if (delivered) {
                put.Set("M_DATACON", DateOf(today));
                put.Set("M_ORACON", vb::Variant(vb::Date{now}));
            }
            put.Set("M_DATARES", DateOf(due));
            put.Set("M_CONSERV", vb::Variant(Conserv));
            put.Set("M_PROVEN", vb::Variant(Proven));
            if (row.Has("M_NOTE"))
                put.Set("M_NOTE", vb::Variant(Natura == "S" && m_period != "A" ? unit.note : Note));
            // The column may be missing, and may hold text or a number; for text the same bits are
            // stored as letters.
            if (row.Has("M_FLAGS")) {
                if (row.Rs()->Fields("M_FLAGS")->Type() == dao::dbText)
                    put.Set("M_FLAGS", vb::Variant(FlagsToLetters(MovFlags)));
                else
                    put.Set("M_FLAGS", vb::Variant(MovFlags));
            }
            put.Set("M_ALLEGATO", vb::Variant(Allegato));
            put.Set("M_COMPUTER", vb::Variant(CreatorName));
            if (m_consImme) put.Set("M_TOTPRE", vb::Variant(1));
            put.Set("M_DAY", vb::Variant(unit.part));
            put.Set("M_PERIOD", vb::Variant(m_period));
            if (row.Has("M_PAGA")) {
                put.Set("M_PAGA", vb::Variant(m_paga));
                put.Set("M_TIPOMUL", vb::Variant(m_tipoMul));
                put.Set("M_MULTA", vb::Variant(m_multa));
            }
            put.Set("M_MATERIALE", vb::Variant(m_materia));
            // The copy's loan-book row follows the first unit; a copy outside
            // the catalogue comes back with its key marked.
            if (u == 0) SaveQLibri(IsConseGet(), IsConseGet() && monograph);
            // Bid is read only now because SaveQLibri may have changed it; written with the values
            // above, it would store the old key.
            put.Set("M_CHIAVE", vb::Variant(Bid));
            StampRow(row, true);
            row.Rs()->Update();
            DataRes = NormDate(DateOf(due));
            if (Natura != "M" && !m_consImme)
                AppendItem(messages, PeriodLabel(m_period, unit.part, unit.year) + " confermato");

            // Immediate delivery prints by P_STPRIC. Otherwise a web request gets its slip without
            // a further test, while at the desk m_stampaSlip must be set and a booking also needs
            // P_STPPRENOT.
            bool print = true;
            if (m_consImme) {
                // Runs once per stored row, and only for immediate delivery; without it the totals
                // are left alone here.
                UpDateTotals(CodBib(), Cod, code);
                print = p.P_STPRIC;
            } else if (!WebRequestMode() && (!m_stampaSlip || (m_preno && !p.P_STPPRENOT))) {
                print = false;
            }
            // For a serial with another period the volume already carries its label, built with
            // the year, so the year is not put in front again.
            const std::string text =
                m_period == "A" ? vb::Trim(unit.year + " " + unit.volume) : vb::Trim(unit.volume);
            unitTexts.push_back(text);
            if (!print) continue;
            // A monograph gets one slip with no volume text. For the rest, RIC_X_ANNO gives a slip
            // per unit; without it the last unit gives one for them all, so "2019 1" and "2020 2"
            // print as "2019 1, 2020 2".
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

        if (!taken.empty()) {
            trans.Rollback();
            return "STOP#MSG#" + vb::UCase(taken) + "#INV#" + m_inv + "#";
        }
        trans.Commit();
    } catch (...) {
        ErrSaveCurrent("CommitRequest");
        ErrRaise();
        throw;
    }

    // The slip goes out only for rows that are stored: a slip whose printing
    // fails leaves the registration as it is and says so.
    bool printed = false;
    for (const std::string& volume : slips) {
        m_slipVolume = volume;
        try {
            // Only 0 counts as printed; another result adds no message, and a vb::Error adds its
            // text and lets the next slip go on.
            if (RequestSlipHook()(*this, volume) == 0) printed = true;
        } catch (const vb::Error& e) {
            AppendItem(messages, "Scheda non stampata: " + e.Description());
        }
    }
    if (printed) AppendItem(messages, "Stampa effettuata");

    const LoanParmsRecord& p = LoanParms();
    if (m_consImme) {
        if (code == "4") AppendItem(messages, "Restituire il " + DataRes);
        if (m_newInv != 0 && !m_inv.empty()) AppendItem(messages, "Inventario generato: " + m_inv);
    } else {
        AppendItem(messages, m_preno || m_serChiuso ? "Prenotazione inoltrata con successo"
                                                    : "Richiesta inoltrata con successo");
        // The owning library is mentioned only when BibCon is filled and differs from CODBIB; if
        // its name is not found, a general wording takes its place.
        if (IsPreno() && !SameTextTrimmed(BibCon, p.CODBIB) && !BibCon.empty()) {
            const std::string name = LibraryName(BibCon);
            messages += " " + (name.empty() ? std::string("che possiede l'opera")
                                            : "alla biblioteca " + name);
        }
        if (m_serChiuso && !m_serChiusoData.empty())
            AppendItem(messages, "La consegna sar\xE0 effettuata il giorno " + m_serChiusoData);
        // The code picks reading or loan, but m_preno picks the booking text: a code "7" that came
        // from m_serChiuso alone gets MESSLET, not MESPLET.
        if (auto room = ParmSaleCollection().Find(Sala)) {
            const bool reading = code == "1" || code == "7";
            AppendItem(messages, reading ? (m_preno ? room->MESPLET : room->MESSLET)
                                         : (m_preno ? room->MESPPRE : room->MESSPRE));
        }
    }
    return action + "#MSG#" + messages + "#INV#" + m_inv + "#";
}

} // namespace kora
