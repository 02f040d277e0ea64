// What a movement changes beside its own row: the copy's row of the
// loan-book table, the patron's and the library's totals, the loan
// statistics and the generated inventory numbers. None of them keeps a
// transaction of its own against the movement writer's: they all work in the
// engine's form area, nested in the writer's transaction when it has one.

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/MovementRows.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/access/FormTransaction.h"
#include "data/definition/DbOptions.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>
#include <map>
#include <optional>

namespace kora {

namespace {

// Blank text counts as missing as well as Empty and Null, but a zero does not.
bool IsMissing(const vb::Variant& v) {
    return v.IsEmpty() || v.IsNull() || (v.IsString() && vb::Trim(v.ToString()).empty());
}

std::string Text(const vb::Variant& v) {
    return IsMissing(v) ? std::string() : vb::Trim(v.ToString());
}

// Reads a missing value as 0, so a total that was never filled starts counting from there.
double Number(const vb::Variant& v) {
    return IsMissing(v) ? 0.0 : vb::Val(v.ToString());
}

// Totals are Long fields: a count or a sum beyond them is the overflow
// error (6), never a total wrapped round to a negative one.
std::int32_t LongTotal(double value) {
    return vb::Variant(value).ToLong();
}

// The engine's own connection: its writes belong to the engine's transaction.
dao::Database& EngineDatabase() {
    DbObjRef db = LoanDb();
    auto area = db ? db->FormArea(LoanFormId()) : nullptr;
    // Covers three cases with one error: no loan database, no form area for the engine, and an
    // area without an open database.
    if (!area || !area->MyDb) vb::Raise(ErrGeneral, {}, "Db non inizializzato");
    return *area->MyDb;
}

// The later of two dates, either of which may be missing.
bool IsLater(const vb::Variant& candidate, const vb::Variant& current) {
    const std::optional<double> a = FieldDate(candidate);
    // A missing candidate is never later, while one that is present beats a missing current date.
    // Equal dates give false, so the stored date is left as it is.
    if (!a) return false;
    const std::optional<double> b = FieldDate(current);
    return !b || *a > *b;
}

// Undoes an edit left open by a failure; raises nothing.
void CancelEdit(dao::RecordsetPtr& rs) {
    // Takes the pointer by reference and empties it, so a second call does nothing. Cancelling and
    // closing are guarded separately: a failed cancel does not keep the recordset from being
    // closed.
    if (!rs) return;
    IgnoreErrors([&] {
        if (rs->EditMode() != dao::dbEditNone) rs->CancelUpdate();
    });
    IgnoreErrors([&] { rs->Close(); });
    rs.reset();
}

} // namespace

// Carries the movement held in the MOVIM mask over to the copy's row in the BOOK table, found by
// shelf mark or inventory number. It first decides whether a row may be written, then gathers the
// new values, adds the totals and writes everything in one update. It can also change
// m_updateScheda and Bid, which outlive the call.
void User::SaveQLibri(bool totals, bool forceUpdate, const vb::Variant& dateTest, bool isInternal) {
    dao::RecordsetPtr rs;
    try {
        CirculationSet& book = LoanSet("BOOK");
        CirculationSet& movim = LoanSet("MOVIM");
        if (!book.IsOpen() || !book.Mask || !movim.Mask) return;
        const LoanParmsRecord& p = LoanParms();
        auto moved = [&](const std::string& name) { return MaskValue(movim, name); };
        // TIPO_GEST picks the movement field here and the index below. The two choices must stay
        // paired, or the key would be sought in the wrong index.
        const std::string key = Text(moved(p.TIPO_GEST ? "M_SEGNAT" : "M_NINVENT"));
        if (key.empty()) return;
        const bool navo = SameTextTrimmed(Text(moved("M_PROVEN")), "NAVO");
        const std::string bib = CodBib();
        // The copy is foreign when its library is neither IDBIB nor CODBIBALT; an empty CODBIBALT
        // is not compared.
        const bool otherBib = !SameTextTrimmed(bib, p.IDBIB) &&
                              !(!p.CODBIBALT.empty() && SameTextTrimmed(bib, p.CODBIBALT));

        rs = EngineDatabase().OpenRecordset(book.Table, dao::dbOpenTable);
        rs->SetIndex(p.TIPO_GEST ? "SEGNATURA" : "INVENTARIO");
        auto seek = [&] {
            rs->Seek("=", {vb::Variant(key)});
            return rs->NoMatch();
        };
        bool notFound = false;
        if (totals || forceUpdate) {
            notFound = seek();
            // Only a missing row can be skipped. It may be added without further conditions when
            // SaveQLibriOn is set and the library is one of our own; otherwise the next test
            // decides by m_updateScheda, and for a NAVO copy also by InCatalogo.
            const bool skip = notFound && !(DbOptions().SaveQLibriOn && !otherBib);
            if ((navo && skip && InCatalogo()) || (skip && !m_updateScheda)) {
                CancelEdit(rs);
                return;
            }
        } else {
            // With neither totals nor a forced update, the only work left is copying the
            // description, so the method can leave before the seek when that is not wanted.
            if ((navo && InCatalogo()) || !m_updateScheda) {
                CancelEdit(rs);
                return;
            }
            notFound = seek();
        }

        if (!notFound) {
            SeekLoanSet(book, vb::Variant(key));
            if (m_updateScheda && !m_qLibriFound && !IsMissing(dateTest) &&
                rs->Fields().Find("DATELASTUPDATE"))
                m_updateScheda = CompareDates(dateTest, rs->Value("DATELASTUPDATE")) != 2;
        }

        // The new values by column, in mask order; a found row keeps every
        // column not named here.
        std::vector<std::pair<std::string, vb::Variant>> values;
        // Date and time of the state are kept aside because the mask may list M_DATA and M_ORA
        // before or after M_FLAG. They are put in place once all the columns are gathered.
        std::map<std::string, vb::Variant> current;
        for (const MaskFieldRef& f : *book.Mask) {
            const std::string name = vb::UCase(f->Fieldname);
            if (IsReservedField(name)) continue;
            // The starting value is the column's default for a new row and the stored value for a
            // found one, so a column that nothing below touches is written back unchanged.
            vb::Variant value = notFound ? vb::Variant(f->Default()) : rs->Value(f->Fieldname);
            std::string source = name;
            // A column whose name the movement mask lacks is looked up by its alias. This lets
            // book columns with names of their own take movement values.
            if (!movim.Mask->Find(source)) source = vb::UCase(f->Alias);
            const bool copied = !source.empty() && source != "M_VOLUME" && source != "UNK" &&
                                movim.Mask->Find(source) != nullptr;
            // The state is copied only on a forced update, even into a new row, and its date and
            // time go with it so that the three describe the same movement.
            if (copied && source == "M_FLAG") {
                if (forceUpdate) {
                    value = moved("M_FLAG");
                    if (book.Mask->Find("M_DATA")) {
                        current["M_DATA"] = moved("M_DATA");
                        current["M_ORA"] = moved("M_ORA");
                    }
                }
            } else if (copied && source != "M_DATA" && source != "M_ORA" &&
                       (m_updateScheda || notFound)) {
                value = moved(source);
                // Text is cut to the column's length: with a FieldLen of 40, a value of 55
                // characters keeps its first 40.
                if (f->FldType == dao::dbText && f->FieldLen > 0 && value.IsString())
                    value = vb::Variant(vb::Left(value.ToString(), f->FieldLen));
            }
            values.emplace_back(name, value);
        }
        for (auto& [name, value] : values)
            if (auto it = current.find(name); it != current.end()) value = it->second;

        if (totals) {
            const std::string flag = Text(moved("M_FLAG"));
            // The former state counts only for internal calls. An internal movement that leaves
            // InPrestito therefore adds to TOTPRE even though its new state is another one.
            const std::string oldFlag = isInternal ? Text(moved("M_OLDFLAG")) : std::string();
            const bool loan = flag == circ::InPrestito || oldFlag == circ::InPrestito;
            // A loan takes precedence, so one call adds to TOTPRE or to TOTLET but not to both. A
            // former InDeposito counts as a reading.
            const bool reading = !loan && (flag == circ::InLettura || oldFlag == circ::InLettura ||
                                           oldFlag == circ::InDeposito);
            if (loan || reading) {
                const std::string total = loan ? "TOTPRE" : "TOTLET";
                const std::string last = loan ? "LASTPRE" : "LASTLET";
                const vb::Variant delivered = moved("M_DATACON");
                for (auto& [name, value] : values) {
                    if (name == total) value = vb::Variant(LongTotal(Number(value) + 1));
                    // The last date moves forward only: an older M_DATACON leaves it alone, and a
                    // missing one never blanks it.
                    if (name == last && (IsMissing(value) || IsLater(delivered, value)))
                        value = IsMissing(delivered) ? value
                                                     : vb::Variant(vb::Date{vb::CDate(delivered)});
                }
            }
        }

        // The recordset still stands on the row found by the seek, so Edit changes the row whose
        // values were read above.
        RowWriter row(rs);
        if (notFound)
            rs->AddNew();
        else
            rs->Edit();
        for (const auto& [name, value] : values)
            row.Set(name, value);
        if (!isInternal) StampRow(row, notFound);
        rs->Update();
        rs->Close();
        rs.reset();

        // A copy outside the catalogue is marked as such in the movement.
        if (!InCatalogo()) {
            // Bid is filled with asterisks to the length of M_CHIAVE, or to 10 when the mask gives
            // no length. This is reached only after the row has been written; the early returns
            // leave Bid as it was.
            MaskField* chiave = MaskFieldOf(movim, "M_CHIAVE");
            const int len = chiave && chiave->FieldLen > 0 ? chiave->FieldLen : 10;
            Bid = std::string(static_cast<std::size_t>(len), '*');
        }
    } catch (...) {
        // The error is saved before the clean-up, which then cancels the open edit under the lock
        // guard before the error is raised to the caller.
        ErrSaveCurrent("SaveQLibri");
        {
            ErrLockGuard quiet;
            CancelEdit(rs);
        }
        ErrRaise();
        throw;
    }
}

// Adds totPre to the reading or loan total of the patron and of the library, and totSoll to the
// patron's reminders. Both rows are written in one transaction with a single Commit at the end, so
// a failure at the library's row also leaves the patron's uncommitted. States other than InLettura
// and InPrestito change nothing.
void User::UpDateTotals(const std::string& bib, const std::string& cod, const std::string& code,
                        const vb::Variant& datePre, const vb::Variant& totPre,
                        const vb::Variant& totSoll) {
    if (code != circ::InLettura && code != circ::InPrestito) return;
    DbObjRef dbObj = LoanDb();
    const std::string formId = LoanFormId();
    std::optional<FormTransaction> trans;
    dao::RecordsetPtr users, counters;
    try {
        const bool reading = code == circ::InLettura;
        // The time is dropped from the given date, and today stands in for a missing one. The same
        // day later picks the year of the library's row.
        const vb::Variant day = IsMissing(datePre)
                                    ? vb::Variant(vb::Date{std::floor(vb::Today())})
                                    : vb::Variant(vb::Date{std::floor(vb::CDate(datePre))});
        // The amounts are converted before the transaction starts, so one beyond the Long range
        // fails before any row is touched.
        const std::int32_t count = LongTotal(Number(totPre));
        const std::int32_t reminders = LongTotal(Number(totSoll));
        dao::Database& db = EngineDatabase();
        trans.emplace(*dbObj, formId);

        CirculationSet& patrons = LoanSet("USERS");
        if (!patrons.Table.empty()) {
            users = db.OpenRecordset(patrons.Table, dao::dbOpenTable);
            users->SetIndex("CODICE");
            users->Seek("=", {vb::Variant(cod)});
            // An unknown patron is passed over without an error, and the library's total is still
            // updated.
            if (!users->NoMatch()) {
                RowWriter row(users);
                users->Edit();
                if (reading) {
                    // The sum is made in double and checked afterwards: 2147483647 plus 1 reaches
                    // the overflow error instead of wrapping.
                    row.Set("U_TOTLET",
                            vb::Variant(LongTotal(Number(users->Value("U_TOTLET")) + count)));
                } else {
                    row.Set("U_TOTPRE",
                            vb::Variant(LongTotal(Number(users->Value("U_TOTPRE")) + count)));
                    // Tables without U_LASTPRE are accepted. Where the column exists, a loan
                    // entered late with an older day does not move it back.
                    if (row.Has("U_LASTPRE") && (IsMissing(users->Value("U_LASTPRE")) ||
                                                 IsLater(day, users->Value("U_LASTPRE"))))
                        row.Set("U_LASTPRE", day);
                }
                if (row.Has("U_TOTSOLL"))
                    row.Set("U_TOTSOLL",
                            vb::Variant(LongTotal(Number(users->Value("U_TOTSOLL")) + reminders)));
                users->Update();
                // The row is sought again after the update so that UteTotLet and UteTotPre in the
                // context take the totals as stored.
                users->Seek("=", {vb::Variant(cod)});
                UteTotLet = static_cast<std::int32_t>(Number(users->Value("U_TOTLET")));
                UteTotPre = static_cast<std::int32_t>(Number(users->Value("U_TOTPRE")));
            }
            users->Close();
            users.reset();
        }

        CirculationSet& library = LoanSet("COUNTERS");
        if (!library.Table.empty()) {
            // The mask tells whether the totals are kept by year. If so, the key is year and
            // library: a movement dated in December but recorded in January counts for the old
            // year.
            const bool byYear = library.Mask && library.Mask->Find("ANNO");
            // The code is put in upper case for the seek and for a new row alike, so the next call
            // finds the row written by this one.
            const std::string upper = vb::UCase(bib);
            const vb::Variant year(static_cast<std::int16_t>(vb::Year(vb::CDate(day))));
            counters = db.OpenRecordset(library.Table, dao::dbOpenTable);
            counters->SetIndex("CODBIB");
            if (byYear)
                counters->Seek("=", {year, vb::Variant(upper)});
            else
                counters->Seek("=", {vb::Variant(upper)});
            const std::string field = reading ? "TOTLET" : "TOTPRE";
            RowWriter row(counters);
            if (counters->NoMatch()) {
                counters->AddNew();
                // The defaults go in first because the loop also covers the library, year and
                // total columns, which are set to their real values after it.
                if (library.Mask)
                    for (const MaskFieldRef& f : *library.Mask)
                        if (!IsReservedField(vb::UCase(f->Fieldname)))
                            row.Set(vb::UCase(f->Fieldname), vb::Variant(f->Default()));
                if (byYear) row.Set("ANNO", year);
                row.Set("CODBIB", vb::Variant(upper));
                MaskField* m = MaskFieldOf(library, field);
                // A new row starts from the total's default: with a default of 5 and a count of 2
                // it holds 7. Without a mask field the start is 0.
                const double base = m ? vb::Val(m->Default()) : 0.0;
                row.Set(field, vb::Variant(LongTotal(count + base)));
                StampRow(row, true);
            } else {
                counters->Edit();
                row.Set(field, vb::Variant(LongTotal(Number(counters->Value(field)) + count)));
                StampRow(row, false);
            }
            counters->Update();
            counters->Close();
            counters.reset();
        }
        trans->Commit();
    } catch (...) {
        ErrSaveCurrent("UpDateTotals");
        {
            ErrLockGuard quiet;
            // Open edits are cancelled and both recordsets closed before the transaction object,
            // still without its Commit, is let go.
            CancelEdit(users);
            CancelEdit(counters);
            trans.reset();
        }
        ErrRaise();
        throw;
    }
}

// Appends one row per call from the current context and looks for no earlier one, so calling it
// twice for a movement counts it twice.
void User::UpDateLoanStat() {
    DbObjRef dbObj = LoanDb();
    const std::string formId = LoanFormId();
    std::optional<FormTransaction> trans;
    dao::RecordsetPtr rs;
    try {
        CirculationSet& stats = LoanSet("LOANSSTAT");
        if (stats.Table.empty()) vb::Raise(ErrGeneral, {}, "Archivio statistiche non aperto");
        dao::Database& db = EngineDatabase();
        trans.emplace(*dbObj, formId);
        rs = db.OpenRecordset(stats.Table, dao::dbOpenTable);
        RowWriter row(rs);
        rs->AddNew();
        // What the statistics are read by: day, library, state, card type,
        // room, nature and patron of the movement.
        row.Set("S_DATA", vb::Variant(vb::Date{std::floor(vb::Today())}));
        row.Set("S_CODBIB", vb::Variant(CodBib()));
        row.Set("S_FLAG", vb::Variant(tipo));
        // A missing card type is stored as an empty value rather than 0, which keeps it apart from
        // a real type 0.
        row.Set("S_TESSERA", UteTessera.empty() ? vb::Variant() : vb::Variant(vb::Val(UteTessera)));
        row.Set("S_SALA", vb::Variant(Sala));
        row.Set("S_NATURA", vb::Variant(Natura));
        row.Set("S_CODICE", vb::Variant(Cod));
        StampRow(row, true);
        rs->Update();
        rs->Close();
        rs.reset();
        trans->Commit();
    } catch (...) {
        ErrSaveCurrent("UpDateLoanStat");
        {
            ErrLockGuard quiet;
            CancelEdit(rs);
            trans.reset();
        }
        ErrRaise();
        throw;
    }
}

// Draws a new inventory number by adding a row to the INVG table and puts it into the context
// through Inv. It does nothing when m_newInv is 0, and raises an error when the context already
// has a number, which would otherwise be replaced.
void User::MakeNewInv() {
    if (m_newInv == 0) return;
    if (!m_inv.empty()) vb::Raise(ErrGeneral, {}, "Errore NewInv");
    DbObjRef db = LoanDb();
    const std::string table = Tables("INVG");
    if (!db || table.empty())
        vb::Raise(ErrGeneral, {}, "Archivio dei nuovi inventari non disponibile");
    // A set of its own, open for writing, so that the record layer numbers
    // the field as it does for every other numbered field.
    std::string handle = db->OpenRecordset(LoanFormId(), table, 1, {}, false);
    // Closes the set on each way out, including the errors raised below. It is declared after db
    // and handle and so is destroyed before them, while both can still be used.
    struct Closer {
        DbObj& db;
        std::string& handle;
        ~Closer() { db.CloseRecordset(handle); }
    } closer{*db, handle};
    std::shared_ptr<MaskCollection> mask = db->MFIELDS(handle);
    MaskFieldRef* field = mask ? mask->Find("INVENTARIO") : nullptr;
    if (!field || !*field) vb::Raise(ErrGeneral, {}, "Campo INVENTARIO mancante in " + table);
    // All fields are blanked first and INVENTARIO gets its default afterwards; in the reverse
    // order the default would be lost before the record layer sees it.
    for (const MaskFieldRef& f : *mask)
        f->FieldValue = vb::Variant(std::string());
    (*field)->FieldValue = vb::Variant((*field)->Default());
    db->RecUpdate(handle, *mask, true, 16);
    // The number comes back through the mask field, so it can be read only after RecUpdate. If it
    // is still blank, the method fails rather than leave the copy without an inventory number.
    Inv(Text((*field)->FieldValue));
    if (m_inv.empty()) vb::Raise(ErrGeneral, {}, "Errore NewInv");
}

} // namespace kora
