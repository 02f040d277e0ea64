/*
 * Computes the keys of hidden or non-editable fields from other fields of the same record and
 * brings stored rows into line with them. FillDerivedKeys first pairs sources with targets, then
 * loads each row into the mask and has DerivedKey compute every pair from there. DerivedKey reads
 * the mask and not the recordset, so the mask must hold the current row before it is called. Just
 * the rows whose stored key differs are edited.
 */
#include "data/access/DerivedKeys.h"

#include "data/access/DbObj.h"
#include "data/definition/Areas.h"
#include "data/definition/FieldValues.h"
#include "data/definition/ValueMasks.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Err.h"

#include <utility>
#include <vector>

namespace kora {

namespace {

bool IsDerivedKey(const MaskField& f) {
    return (f.NoEditable || f.NoVisible()) && !f.SourceField.empty();
}

class SetGuard {
public:
    SetGuard(DbObj& db, std::string set) : m_db(db), m_set(std::move(set)) {}
    ~SetGuard() { m_db.CloseRecordset(m_set); }
    SetGuard(const SetGuard&) = delete;
    SetGuard& operator=(const SetGuard&) = delete;

private:
    DbObj& m_db;
    std::string m_set;
};

} // namespace

std::string DerivedKey(DbObj& db, MaskCollection& mask, MaskField& source, MaskField& target) {
    // A comma in SourceField means several sources: their joined value is sorted without the
    // StopArt setting, which belongs to a single source.
    std::string v = target.SourceField.find(',') == std::string::npos
                        ? db.Field_Sort(GetOccValue(source, 1, 1), source.StopArt, target.Sort)
                        : db.Field_Sort(MaskValue(mask, target.SourceField), 0, target.Sort);
    if (target.FldType == dao::dbText && target.FieldLen > 0 &&
        static_cast<int>(v.size()) > target.FieldLen)
        v.resize(static_cast<std::size_t>(target.FieldLen));
    vb::Variant value(v);
    return FieldFormat(target, &value);
}

void FillDerivedKeys(DbObj& db, const std::string& formId, const std::string& table) {
    // In key order of UNK, which the rewritten keys do not move.
    const std::string set = db.OpenRecordset(formId, table, 1, "PRIMARY");
    if (set.empty()) return;
    SetGuard guard(db, set);
    std::shared_ptr<MaskCollection> mask = db.MFIELDS(set);
    if (!mask) return;
    std::vector<std::pair<MaskField*, MaskField*>> derived;
    for (const MaskFieldRef& f : *mask) {
        if (f->CopyField.empty()) continue;
        MaskFieldRef* target = mask->Find(f->CopyField);
        if (!target || !IsDerivedKey(**target) || (*target)->ForceNoWrite) continue;
        bool known = false;
        // Two fields may copy into the same target; the first in mask order becomes its source,
        // and the target is computed once per row.
        for (const auto& d : derived)
            known = known || d.second == target->get();
        if (!known) derived.emplace_back(f.get(), target->get());
    }
    if (derived.empty()) return;
    dao::RecordsetPtr rs = db.GetRs(set);
    if (!rs || (rs->Bof() && rs->Eof())) return;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        for (const MaskFieldRef& f : *mask)
            if (rs->Fields().Find(f->Fieldname)) f->FieldValue = RsFieldValue(rs, f->Fieldname);
        bool editing = false;
        for (auto& [source, target] : derived) {
            const std::string key = DerivedKey(db, *mask, *source, *target);
            dao::FieldPtr column = rs->Fields().Find(target->Fieldname);
            if (!column || VarText(RsFieldValue(rs, target->Fieldname)) == key) continue;
            // Edit is called at the first differing key, so one Edit and one Update cover all keys
            // of the row.
            if (!editing) rs->Edit();
            editing = true;
            SetFieldValue(column, vb::Variant(key));
        }
        if (editing) rs->Update();
    }
}

} // namespace kora
