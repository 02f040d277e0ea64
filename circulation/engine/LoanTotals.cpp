/*
 * Adds one movement's counts to the user's running totals and to the library's counters, in one
 * transaction, so that both change or neither does. The user's row is updated in SQL and read back
 * into the User object; the counter row is then updated, or inserted when its key has none. The
 * engine's shared database and form id from LoanState.h must be set before the call.
 */
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

namespace {

// A column that holds no value counts as zero.
long Number(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? 0 : v.ToLong();
}

} // namespace

void User::UpDateTotals(const std::string& bib, const std::string& cod, const std::string& code,
                        const std::optional<double>& datePre, long totPre, long totSoll) {
    // Code 3 adds to the TOTLET columns and code 4 to the TOTPRE ones; other codes change nothing.
    if (code != "3" && code != "4") return;
    DbObjRef db = LoanDb();
    const std::string formId = LoanFormId();
    // Tells the handler whether a transaction has begun and still needs a rollback.
    bool open = false;
    try {
        const double day = std::floor(datePre.value_or(vb::Today()));
        // Whole days as plain digits, so the number can stand in the SQL without a decimal mark.
        const std::string dayText = std::to_string(static_cast<long>(day));
        dao::DatabasePtr work = db->WorkDb();
        db->BeginTrans(formId);
        open = true;
        CirculationSet& users = LoanSet("USERS");
        const std::string usersTable = users.Table;
        const std::string where = " WHERE U_CODICE = '" + EscapeQuotes(cod) + "'";
        // The IIf starts an empty column from 0, since Null plus a number stays Null. U_LASTPRE
        // only moves forward: an older day leaves it as it is.
        std::string set =
            code == "3"
                ? "U_TOTLET = IIf(IsNull(U_TOTLET), 0, U_TOTLET) + " + std::to_string(totPre)
                : "U_TOTPRE = IIf(IsNull(U_TOTPRE), 0, U_TOTPRE) + " + std::to_string(totPre) +
                      ", U_LASTPRE = IIf(IsNull(U_LASTPRE) OR U_LASTPRE < " + dayText + ", " +
                      dayText + ", U_LASTPRE)";
        // Added only when the users' set has this field, so a database without it still gets the
        // other totals.
        if (MaskFieldOf(users, "U_TOTSOLL"))
            set +=
                ", U_TOTSOLL = IIf(IsNull(U_TOTSOLL), 0, U_TOTSOLL) + " + std::to_string(totSoll);
        work->Execute("UPDATE " + usersTable + " SET " + set + where);
        dao::RecordsetPtr rs = work->OpenRecordset(
            "SELECT U_TOTLET, U_TOTPRE FROM " + usersTable + where, dao::dbOpenSnapshot);
        // With no such user, the object's totals keep their old values.
        if (!rs->Eof()) {
            UteTotLet = Number(rs->Value("U_TOTLET"));
            UteTotPre = Number(rs->Value("U_TOTPRE"));
        }
        rs->Close();

        CirculationSet& counters = LoanSet("COUNTERS");
        if (!counters.Table.empty()) {
            // With an ANNO field there is one row per library and year; without it, one row per
            // library.
            const bool byYear = MaskFieldOf(counters, "ANNO") != nullptr;
            const std::string year = std::to_string(vb::Year(day));
            const std::string library = vb::UCase(bib);
            std::string key = " WHERE CODBIB = '" + EscapeQuotes(library) + "'";
            if (byYear) key += " AND ANNO = " + year;
            const std::string column = code == "3" ? "TOTLET" : "TOTPRE";
            rs = work->OpenRecordset("SELECT COUNT(*) AS N FROM " + counters.Table + key,
                                     dao::dbOpenSnapshot);
            // The first movement for a key inserts the row with totPre as its starting value.
            const bool found = Number(rs->Value("N")) > 0;
            rs->Close();
            if (found)
                work->Execute("UPDATE " + counters.Table + " SET " + column + " = IIf(IsNull(" +
                              column + "), 0, " + column + ") + " + std::to_string(totPre) + key);
            else
                work->Execute("INSERT INTO " + counters.Table + " (" +
                              (byYear ? std::string("ANNO, ") : std::string()) + "CODBIB, " +
                              column + ") VALUES (" + (byYear ? year + ", " : std::string()) + "'" +
                              EscapeQuotes(library) + "', " + std::to_string(totPre) + ")");
        }
        db->CommitTrans(formId);
        open = false;
    } catch (...) {
        // Saved before the rollback, so the error reported is the one that stopped the work.
        ErrSaveCurrent("UpDateTotals");
        if (open) {
            ErrLockGuard quiet;
            IgnoreErrors([&] { db->RollBack(formId); });
        }
        ErrRaise();
        throw;
    }
}

} // namespace kora
