#include "circulation/engine/CirculationSets.h"

#include "common/ErrorConvention.h"
#include "data/definition/ColumnSource.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Strings.h"

#include <map>

namespace kora {

namespace {

constexpr const char* kCloseOrder[] = {"MOVIM", "USERS", "COLL", "MSG",      "INV",      "BIB",
                                       "TIP",   "INVG",  "BOOK", "COUNTERS", "LOANSSTAT"};

std::map<std::string, CirculationSet>& Sets() {
    static std::map<std::string, CirculationSet> sets;
    return sets;
}

} // namespace

CirculationSet& LoanSet(const std::string& logical) {
    CirculationSet& set = Sets()[logical];
    set.Logical = logical;
    return set;
}

void OpenLoanSet(DbObj& db, const std::string& logical, const std::string& index) {
    CirculationSet& set = LoanSet(logical);
    if (set.IsOpen()) return;
    const std::string table = Tables(logical);
    if (table.empty()) return;
    dao::RecordsetPtr rs = Open_Recordset(db.WorkDb, table, dao::dbOpenTable, true);
    if (!index.empty()) rs->SetIndex(index);
    auto mask = std::make_shared<MaskCollection>();
    dao::TableDefPtr tdf = db.WorkDb->TableDefs(table);
    ColumnSource columns = ColumnSource::FromTableDef(*tdf);
    db.MFieldInit(GetDbProperty(tdf, "MaskFields"), "", *mask, &columns);
    set.Table = table;
    set.Rs = rs;
    set.Mask = mask;
}

void CloseLoanSets() {
    ErrLockGuard quiet;
    for (const char* logical : kCloseOrder) {
        auto it = Sets().find(logical);
        if (it == Sets().end()) continue;
        try {
            if (it->second.Mask) it->second.Mask->Clear();
        } catch (...) {
        }
        it->second.Mask.reset();
        if (it->second.Rs) CloseRs(it->second.Rs);
        it->second.Rs.reset();
        it->second.Table.clear();
    }
}

void LoadRecord(CirculationSet& set) {
    if (!set.Mask) return;
    for (std::int32_t i = 1; i <= set.Mask->Count(); ++i) {
        MaskFieldRef& field = set.Mask->Item(vb::Variant(i));
        if (!field) continue;
        if (set.Rs->Fields().Find(field->Fieldname))
            field->FieldValue = set.Rs->Value(field->Fieldname);
        else
            field->FieldValue = vb::Variant();
    }
}

bool SeekLoanSet(CirculationSet& set, const vb::Variant& key) {
    set.Rs->Seek("=", {key});
    if (set.Rs->NoMatch()) return false;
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
