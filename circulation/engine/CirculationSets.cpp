/*
 * Keeps one entry per logical set name, shared by the whole engine. OpenLoanSet fills an entry
 * with table, handle, recordset and mask; SeekLoanSet then positions it and loads the row into the
 * mask, where MaskValue reads it. A set must therefore be open before it is sought, and a value
 * belongs to the last row loaded, not to the last key tried.
 */
#include "circulation/engine/CirculationSets.h"

#include "circulation/engine/LoanState.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "data/definition/ColumnSource.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Strings.h"

#include <map>

namespace kora {

namespace {

// CloseLoanSets walks this list alone: a set opened under a name absent from it stays open.
constexpr const char* kCloseOrder[] = {"MOVIM", "USERS", "COLL", "MSG",      "INV",      "BIB",
                                       "TIP",   "INVG",  "BOOK", "COUNTERS", "LOANSSTAT"};

std::map<std::string, CirculationSet>& Sets() {
    // Never destroyed: a service held until the process exits reaches it
    // in its own shutdown, after the function statics are gone.
    static auto& sets = *new std::map<std::string, CirculationSet>();
    return sets;
}

} // namespace

CirculationSet& LoanSet(const std::string& logical) {
    // A first call creates a closed entry; map nodes do not move, so the reference stays valid as
    // others are added.
    CirculationSet& set = Sets()[logical];
    set.Logical = logical;
    return set;
}

void OpenLoanSet(DbObj& db, const std::string& logical, const std::string& index) {
    CirculationSet& set = LoanSet(logical);
    // A set already open keeps its index; the one passed is ignored.
    if (set.IsOpen()) return;
    const std::string table = Tables(logical);
    if (table.empty()) return;
    const std::string handle = db.OpenRecordset(LoanFormId(), table, 1, index, true);
    set.Table = table;
    set.Handle = handle;
    set.Rs = db.GetRs(handle);
    set.Mask = db.MFIELDS(handle);
}

void CloseLoanSets() {
    ErrLockGuard quiet;
    DbObjRef db = LoanDb();
    for (const char* logical : kCloseOrder) {
        auto it = Sets().find(logical);
        if (it == Sets().end()) continue;
        CirculationSet& set = it->second;
        set.Mask.reset();
        set.Rs.reset();
        if (db && !set.Handle.empty()) IgnoreErrors([&] { db->CloseRecordset(set.Handle); });
        set.Handle.clear();
        set.Table.clear();
    }
}

void LoadRecord(CirculationSet& set) {
    if (set.Mask && LoanDb())
        LoanDb()->LoadRecord(set.Handle, *set.Mask, 0, nullptr, std::nullopt, nullptr, false);
}

bool SeekLoanSet(CirculationSet& set, const vb::Variant& key) {
    if (!LoanDb() || !set.IsOpen()) return false;
    // RsSeek answers true when the key is missing; the mask then keeps the earlier row.
    if (LoanDb()->RsSeek(set.Handle, {key.ToString()}, "=")) return false;
    LoadRecord(set);
    return true;
}

MaskField* MaskFieldOf(const CirculationSet& set, const std::string& field) {
    if (!set.Mask) return nullptr;
    MaskFieldRef* found = set.Mask->Find(field);
    return found && *found ? found->get() : nullptr;
}

vb::Variant MaskValue(const CirculationSet& set, const std::string& field) {
    MaskField* m = MaskFieldOf(set, field);
    return m ? m->FieldValue : vb::Variant();
}

} // namespace kora
