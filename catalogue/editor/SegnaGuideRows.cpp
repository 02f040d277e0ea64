// The guide module's access to its bound set: field reads of the mask, key
// seeks, row writes and transactions.
//
// Rows are written straight through the set's own table recordset: the
// record layer's save (RecUpdate) is not available yet. WriteRow is the one
// place to switch over once it is.

#include "catalogue/editor/SegnaGuideRows.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/Areas.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora::segna {

namespace {

MaskField& FieldOf(MaskCollection& mask, const std::string& field) {
    MaskFieldRef* found = mask.Find(field);
    if (!found || !*found)
        vb::Raise(3265, "SegnaGuide", "Campo " + field + " mancante nella guida alle collocazioni");
    return **found;
}

bool IsSystemColumn(const std::string& name) {
    for (const char* column :
         {"UNK", "DATECREATION", "IDCREATOR", "UNIQUEKEY", "DATELASTUPDATE", "IDLASTUPDATE"})
        if (vb::SameText(name, column)) return true;
    return false;
}

dao::RecordsetPtr BoundRecordset() {
    Binding& b = Bound();
    std::shared_ptr<Recs> set = b.db->Set(b.workSet);
    if (!set || !set->RecordSet())
        vb::Raise(ErrGeneral, "SegnaGuide", "Guida alle collocazioni non aperta");
    return set->RecordSet();
}

} // namespace

Binding& Current() {
    static Binding binding;
    return binding;
}

Binding& Bound() {
    Binding& b = Current();
    if (!b.db || !b.mask || b.workSet.empty())
        vb::Raise(ErrGeneral, "SegnaGuide", "Guida alle collocazioni non collegata");
    return b;
}

std::string Text(MaskCollection& mask, const std::string& field) {
    const vb::Variant& v = FieldOf(mask, field).FieldValue;
    if (v.IsNull() || v.IsEmpty() || v.IsObject()) return {};
    return vb::RTrim(v.ToString());
}

void SetText(MaskCollection& mask, const std::string& field, const std::string& value) {
    FieldOf(mask, field).FieldValue = vb::Variant(value);
}

void SetYes(MaskCollection& mask, const std::string& field, bool value) {
    FieldOf(mask, field).FieldValue = vb::Variant(value);
}

bool IsYesValue(const vb::Variant& value) {
    if (value.IsNull() || value.IsEmpty() || value.IsObject()) return false;
    if (value.IsString()) {
        const std::string t = vb::Trim(value.ToString());
        return t == "-1" || t == "1" || vb::SameText(t, "True") || vb::SameText(t, "S") ||
               vb::SameText(t, "Vero") || vb::SameText(t, "Yes") || vb::SameText(t, "Si");
    }
    return value.ToDouble() != 0;
}

std::string ReferralDispRow(MaskCollection& mask) {
    const std::string stored = Text(mask, "DISPROW");
    const vb::Variant value = MaskValue(mask, "DISPROW");
    std::string shown = value.IsNull() || value.IsEmpty() ? stored : vb::RTrim(value.ToString());
    MaskField& field = FieldOf(mask, "DISPROW");
    if (!field.Rinvio.empty()) {
        if (MaskFieldRef* referral = mask.Find(field.Rinvio); referral && *referral) {
            const vb::Variant& r = (*referral)->FieldValue;
            const std::string text =
                r.IsNull() || r.IsEmpty() || r.IsObject() ? std::string() : vb::Trim(r.ToString());
            if (!text.empty()) shown = text;
        }
    }
    return shown;
}

std::string Prefix(const std::string& dispRow) {
    const std::size_t dot = dispRow.rfind('.');
    return dot == std::string::npos ? std::string() : dispRow.substr(0, dot + 1);
}

std::string RangeFirstOf(MaskCollection& mask) {
    return Prefix(Text(mask, "DISPROW")) + vb::Trim(Text(mask, "FIRST"));
}

std::string RangeLastOf(MaskCollection& mask) {
    return Prefix(Text(mask, "DISPROW")) + vb::Trim(Text(mask, "LAST"));
}

bool SeekAtOrAfter(const std::string& key) {
    Binding& b = Bound();
    return !b.db->RsSeek(b.workSet, {key}, ">=");
}

bool SeekEqual(const std::string& key) {
    Binding& b = Bound();
    return !b.db->RsSeek(b.workSet, {key}, "=");
}

void Load() {
    Binding& b = Bound();
    b.db->LoadRecord(b.workSet, *b.mask, 0);
}

vb::Variant Position() {
    Binding& b = Bound();
    return b.db->BookMark(b.workSet);
}

void GoTo(const vb::Variant& bookmark) {
    Binding& b = Bound();
    if (!bookmark.IsNull() && !bookmark.IsEmpty()) b.db->BookMark(b.workSet, bookmark);
}

std::int32_t CurrentUnk() {
    Binding& b = Bound();
    const vb::Variant v = b.db->FieldValue(b.workSet, "UNK");
    return v.IsNull() || v.IsEmpty() ? 0 : static_cast<std::int32_t>(v.ToLong());
}

bool Next() {
    Binding& b = Bound();
    return !b.db->MoveNext(b.workSet);
}

bool Previous() {
    Binding& b = Bound();
    return !b.db->MovePrevious(b.workSet);
}

void WriteRow(MaskCollection& mask, bool newRow, bool keepStamps) {
    Binding& b = Bound();
    const dao::RecordsetPtr rs = BoundRecordset();
    try {
        if (newRow)
            rs->AddNew();
        else
            rs->Edit();
        for (const MaskFieldRef& mf : mask) {
            if (!mf || IsSystemColumn(mf->Fieldname)) continue;
            dao::FieldPtr field = rs->Fields().Find(mf->Fieldname);
            if (!field) continue;
            vb::Variant value = mf->FieldValue;
            if (field->Type() == dao::dbText && value.IsString()) {
                std::string text = vb::RTrim(value.ToString());
                if (field->Size() > 0 && static_cast<long>(text.size()) > field->Size())
                    text.resize(static_cast<std::size_t>(field->Size()));
                value = vb::Variant(text);
            } else if (field->Type() == dao::dbBoolean) {
                value = vb::Variant(IsYesValue(value));
            }
            SetFieldValue(field, value);
        }
        const vb::Variant now(vb::Date{vb::Now()});
        auto stamp = [&](const char* name, const vb::Variant& value) {
            if (dao::FieldPtr f = rs->Fields().Find(name)) SetFieldValue(f, value);
        };
        if (newRow) {
            stamp("DATECREATION", now);
            if (!b.db->OpCode.empty()) stamp("IDCREATOR", vb::Variant(b.db->OpCode));
        }
        if (newRow || !keepStamps) {
            stamp("DATELASTUPDATE", now);
            if (!b.db->OpCode.empty()) stamp("IDLASTUPDATE", vb::Variant(b.db->OpCode));
        }
        rs->Update();
        rs->SetBookmark(rs->LastModified());
    } catch (...) {
        ErrSaveCurrent("WriteRow");
        IgnoreErrors([&] {
            if (rs->EditMode() != dao::dbEditNone) rs->CancelUpdate();
        });
        ErrRaise();
    }
}

void DeleteRow() {
    const dao::RecordsetPtr rs = BoundRecordset();
    rs->Delete();
    // A deleted row leaves no current record: go on to the one after it.
    rs->MoveNext();
    if (rs->Eof()) rs->MoveLast();
}

GuideTransaction::GuideTransaction() {
    Binding& b = Bound();
    m_db = b.db;
    m_formId = b.db->FormId(b.workSet);
    m_db->BeginTrans(m_formId);
    m_active = true;
}

GuideTransaction::~GuideTransaction() {
    if (!m_active) return;
    ErrLockGuard quiet;
    IgnoreErrors([&] { m_db->RollBack(m_formId); });
}

void GuideTransaction::Commit() {
    m_db->CommitTrans(m_formId);
    m_active = false;
}

} // namespace kora::segna
