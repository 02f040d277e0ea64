// DbObj: single values and set-wide statements without a named set.

#include "data/access/DbObj.h"

#include "common/ErrorConvention.h"
#include "data/access/RecordServices.h"
#include "data/access/SqlGuard.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

// Runs one statement in the form's transaction, on the database of the form's area or, without an
// area, on the working database. dbFailOnError turns a failing statement into an error, which
// leads to the rollback below instead of a commit.
void DbObj::SqlExecute(const std::string& formId, const std::string& sql) {
    try {
        RequireSingleStatement(sql, "SqlExecute");
        BeginTrans(formId);
        std::shared_ptr<Owners> area = Area(formId);
        if (!area) {
            m_workDb->Execute(sql, dao::dbFailOnError);
        } else {
            m_activeDb = area->MyDb;
            area->MyDb->Execute(sql, dao::dbFailOnError);
        }
        dao::engine().Idle(1);
        CommitTrans(formId);
    } catch (...) {
        // Saved before the rollback, whose own failure is swallowed, so the caller sees the
        // statement's error.
        ErrSaveCurrent("SqlExecute");
        {
            ErrLockGuard quiet;
            try {
                RollBack(formId);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

// Empties the table and keeps its definition. A table that does not exist is no error.
void DbObj::TbPurge(const std::string& formId, const std::string& tbName) {
    try {
        RequirePlainName(tbName, "TbPurge");
        if (!TableDefs(tbName)) return;
        // Without this test SqlExecute would fall back to the working database and empty the table
        // there.
        if (!Area(formId)) vb::Raise(3265, "TbPurge", "Area del form mancante: " + formId);
        SqlExecute(formId, "DELETE * FROM [" + tbName + "]");
        dao::engine().Idle(1);
    } catch (...) {
        ErrSaveCurrent("TbPurge");
        ErrRaise();
    }
}

// The arguments become part of the SQL text, so they are checked before it is built. An empty
// condition sums the whole table.
std::int32_t DbObj::SumExecute(const std::string& tbName, const std::string& expr,
                               const std::string& cond) {
    dao::RecordsetPtr rs;
    try {
        RequirePlainName(tbName, "SumExecute");
        RequirePlainCriteria(expr, "SumExecute");
        RequirePlainCriteria(cond, "SumExecute");
        std::string sql = "SELECT SUM(" + expr + ") AS [^TOTAL] FROM " + tbName;
        if (!cond.empty()) sql += " WHERE " + cond;
        rs = Open_Recordset(m_workDb, sql, dao::dbOpenSnapshot, true);
        std::int32_t result = 0;
        if (!RsIsEmpty(rs)) {
            rs->MoveFirst();
            const vb::Variant v = rs->Fields(0)->Value();
            // SUM over no rows is Null and leaves the result at 0. In the default rounding mode
            // halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
            if (!v.IsNull()) result = static_cast<std::int32_t>(std::nearbyint(v.ToDouble()));
        }
        CloseRs(rs);
        return result;
    } catch (...) {
        ErrSaveCurrent("SumExecute");
        {
            ErrLockGuard quiet;
            CloseRs(rs);
        }
        ErrRaise();
    }
    return 0;
}

// Changes one field of the first record whose index key equals the value. With no database open or
// no such record it returns without an error, so the caller is not told that nothing changed.
void DbObj::OneValue(const std::string& tbName, const std::string& fldName,
                     const std::string& index, const std::string& value,
                     const vb::Variant& newValue, const std::string& formId) {
    if (!m_workDb || !m_workDb->IsOpen()) return;
    std::string handle;
    try {
        // Changing "the first record" of a table by accident is never meant.
        if (index.empty() || value.empty())
            vb::Raise(ErrGeneral, "OneValue", "OneValue: indice o valore mancante");
        // The change goes through a set of the caller's form (joining its
        // transaction) or of a form of its own: under the record's lock,
        // stamped and journalled like any save.
        const std::string form = formId.empty() ? "ONEVALUE" + m_myId : formId;
        handle = OpenRecordset(form, tbName, 1, index);
        // RsSeek answers true when nothing was found.
        if (RsSeek(handle, {value}, "=")) {
            CloseRecordset(handle);
            return;
        }
        RecEdit(handle);
        FieldValue(handle, fldName, newValue);
        RecSave(handle);
        CloseRecordset(handle);
    } catch (...) {
        ErrSaveCurrent("OneValue");
        {
            ErrLockGuard quiet;
            CloseRecordset(handle);
        }
        ErrRaise();
    }
}

// Opens the table a second time, so the set's own cursor stays where it is, and takes the last
// record in the order of an index on the field. An empty table gives an Empty variant, a field
// without an index gives Null.
vb::Variant DbObj::GetLastValue(const std::string& workSet, const std::string& fldName) {
    if (workSet.empty()) return vb::Variant();
    dao::RecordsetPtr rs;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        rs = Open_Recordset(m_workDb, set.SetName, dao::dbOpenTable, true);
        vb::Variant result;
        if (!RsIsEmpty(rs)) {
            const std::string index = IndexByFields(TableDefs(set.SetName), fldName);
            if (index.empty()) {
                result = vb::Variant::Null();
            } else {
                rs->SetIndex(index);
                rs->MoveLast();
                std::string mask;
                if (MaskFieldRef* mf = set.MFIELDS->Find(fldName))
                    mask = ResolveMask((*mf)->MaskFormat);
                if (!mask.empty()) {
                    // The literal part before the first "#" is cut off and the rest read as a
                    // number: with the mask "AB####", "AB0042" gives 42. A mask without "#" counts
                    // as prefix over its whole length, and a text no longer than the prefix gives
                    // 0.
                    const std::size_t prefix = std::min(mask.find('#'), mask.size());
                    const std::string text = VarText(RsFieldValue(rs, fldName));
                    result = vb::Variant(vb::Val(text.size() > prefix ? text.substr(prefix) : ""));
                } else {
                    result = RsFieldValue(rs, fldName);
                }
            }
        }
        CloseRs(rs);
        return result;
    } catch (...) {
        ErrSaveCurrent("GetLastValue");
        {
            ErrLockGuard quiet;
            CloseRs(rs);
        }
        ErrRaise();
    }
    return vb::Variant();
}

// Follows RsSeek, where true means not found, and an empty set name gives the same answer. The
// previous order is read before the switch to idx so that it can be put back after the seek.
bool DbObj::SearchValue(const std::string& workSet, const std::vector<std::string>& argList,
                        const std::string& op, const std::string& idx) {
    if (workSet.empty()) return true;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        const std::string previous = Order(workSet);
        Order(workSet, idx);
        const bool result = RsSeek(workSet, argList, op);
        Order(workSet, previous);
        return result;
    } catch (...) {
        ErrSaveCurrent("SearchValue");
        ErrRaise();
    }
    return true;
}

// Multiplies by the fixed rate of 1936.27 lire per euro, so the result is in whole lire. Just the
// first decimal decides, and halves go away from zero: 2 gives 3872.54 and so 3873, -2 gives
// -3873, and 1 gives 1936.27 and so 1936.
std::int32_t DbObj::round_euro(const vb::Variant& valore) {
    const double x = valore.ToDouble() * 1936.27;
    const double whole = std::trunc(x);
    const int firstDecimal = static_cast<int>(std::trunc(std::fabs(x - whole) * 10));
    return static_cast<std::int32_t>(whole) + (firstDecimal >= 5 ? (x < 0 ? -1 : 1) : 0);
}

// The opposite direction, giving whole euros. The amount is rounded to cents first and then to a
// whole number: 10000 becomes 5.16 and then 5.
std::int32_t DbObj::round_lire(const vb::Variant& valore) {
    const double cents = std::nearbyint(valore.ToDouble() / 1936.27 * 100.0) / 100.0;
    return static_cast<std::int32_t>(std::nearbyint(cents));
}

} // namespace kora
