// Search-key tables: join names, the join of a second key table into a K
// search, and the removal of a deleted record's key rows.

#include "data/access/SearchKeys.h"

#include "common/ErrorChain.h"
#include "common/ErrorNumbers.h"
#include "data/access/DbObj.h"
#include "data/access/RecordLayerServices.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

KJoinNames MakeKJoinNames(const std::string& kName) {
    KJoinNames names;
    for (const std::string& item : vb::Split(kName, "/")) {
        if (item.empty()) break;
        const std::string t = vb::UCase(item);
        const bool first = names.Count() == 0;
        names.Tables.push_back(t);
        names.FldLnk.push_back(first ? "FLDLNK" : t + ".FLDLNK");
        names.Value.push_back(first ? "VALUE" : t + ".VALUE");
    }
    if (names.Count() >= 2) {
        if (names.Count() == 2 && names.Tables[1] == names.Tables[2]) {
            names.FldLnk[2] = "FLDLNK";
            names.Value[2] = "VALUE";
        } else {
            names.FldLnk[1] = names.Tables[1] + ".FLDLNK";
            names.Value[1] = names.Tables[1] + ".VALUE";
        }
    }
    return names;
}

namespace {

std::size_t FindText(const std::string& s, const std::string& what, std::size_t from = 0) {
    return vb::UCase(s).find(what, from);
}

std::string CutOrder(const std::string& s) {
    const std::size_t order = FindText(s, " ORDER BY ");
    return order == std::string::npos ? s : s.substr(0, order);
}

} // namespace

std::string RecordLayerServices::AddKField(DbObj& db, const std::string& workSet,
                                           const std::string& fld) {
    try {
        if (workSet != db.ActiveSet()) db.LetActiveSet(workSet);
        Recs& set = *db.ActiveSetObject();
        MaskFieldRef* f = set.MFIELDS->Find(fld);
        if (!f) return {};
        const std::string t = (*f)->Table;
        if (t.empty() || !db.HasKTable(t)) return {};
        const std::string s = set.Origine();
        const auto bad = [&] {
            vb::Raise(ErrGeneral, "AddKField", "Origine della ricerca non riconosciuta: " + s);
        };
        // Only a search over a key table has one to join to; a plain set has
        // no key table in its KName.
        const std::vector<std::string> kNames = vb::Split(set.KName, "/");
        if (kNames.empty() || kNames.front().empty()) bad();
        set.KName = kNames.front() + "/K_" + vb::UCase(t);
        const KJoinNames names = MakeKJoinNames(set.KName);
        const std::string& k1 = names.Tables[1];
        const std::string& k2 = names.Tables[2];
        if (k1 != k2) {
            const std::size_t from = FindText(s, "FROM ");
            const std::size_t where = FindText(s, " WHERE", from == std::string::npos ? 0 : from);
            const std::size_t select = FindText(s, "SELECT ");
            if (from == std::string::npos || where == std::string::npos || select != 0) bad();
            std::string list = s.substr(7, from - 7);
            for (int i = 0; i < 2; ++i) {
                const std::size_t comma = list.find(',');
                list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
            }
            const std::string tables = s.substr(from + 5, where - from - 5);
            return "SELECT " + names.Value[1] + "," + names.FldLnk[1] + "," + names.Value[2] + "," +
                   names.FldLnk[2] + "," + list + "FROM " + k2 + " INNER JOIN (" + tables +
                   ") ON (" + k1 + ".UNKLNK=" + k2 + ".UNKLNK AND " + k1 + ".TABLELNK=" + k2 +
                   ".TABLELNK)" + CutOrder(s.substr(where));
        }
        const std::size_t where = FindText(s, "WHERE ");
        if (where == std::string::npos) bad();
        return s.substr(0, where + 6) + k1 + ".UNKLNK IN (SELECT UNKLNK FROM " + k1 + " WHERE " +
               CutOrder(s.substr(where + 6)) + ")";
    } catch (...) {
        ErrSaveCurrent("AddKField");
        ErrRaise();
        return {};
    }
}

// Without this a deleted record stayed findable by word. Runs inside the
// delete's transaction, so the rows go or stay with the record.
void DbObj::DeleteKRows(const std::string& workSet, std::int32_t unk) {
    if (workSet.empty() || unk == 0) return;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    std::vector<std::string> fields;
    const std::shared_ptr<MaskCollection> mask = m_activeRecs->MFIELDS;
    for (std::int32_t i = 1; i <= mask->Count(); ++i) {
        const std::string name = mask->Item(vb::Variant(i))->Fieldname;
        if (DoKTable(workSet, name)) fields.push_back(name);
    }
    for (const std::string& name : fields)
        SaveKTable(workSet, name, vb::Variant(std::string()), unk);
}

} // namespace kora
