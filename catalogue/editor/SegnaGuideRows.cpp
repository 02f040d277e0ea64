// The guide module's access to its bound set: field reads of the mask, key
// seeks, row writes and transactions, all through the record layer.

#include "catalogue/editor/SegnaGuideRows.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/Areas.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora::segna {

namespace {

// Both a name the mask lacks and an entry whose reference is empty raise 3265, so the accessors
// below use the returned field without testing it.
MaskField& FieldOf(MaskCollection& mask, const std::string& field) {
    MaskFieldRef* found = mask.Find(field);
    if (!found || !*found)
        vb::Raise(3265, "SegnaGuide", "Campo " + field + " mancante nella guida alle collocazioni");
    return **found;
}

// The save mode that leaves the last-update stamp as it was.
constexpr std::int32_t KeepStamps = 128;

} // namespace

Binding& Current() {
    // One binding serves the whole program. It starts without database, mask or set name, and
    // callers that need all three go through Bound, which refuses it until they are filled.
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
    // Null, Empty and object values read as empty text here, so a caller comparing shelf marks
    // needs no test of its own for an unset field.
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
    // Text counts as yes only in the listed spellings, while a number counts as yes whenever it is
    // not zero: the text "2" is no, the number 2 is yes.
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
    // The referral field replaces the text only when it holds something after trimming; a blank,
    // Null or absent one leaves DISPROW's own value standing.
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
    // "MAG.A.30" gives "MAG.A.", dot included; a mark of one segment such as "MAG" has no dot and
    // gives an empty prefix.
    const std::size_t dot = dispRow.rfind('.');
    return dot == std::string::npos ? std::string() : dispRow.substr(0, dot + 1);
}

std::string RangeFirstOf(MaskCollection& mask) {
    // FIRST holds only the last segment, so DISPROW "MAG.A.30" with FIRST "10" gives "MAG.A.10".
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
    // Seeks and moves shift only the set. The mask keeps the earlier row's values until this runs,
    // which is why Verify loads before it reads FATHER from the mask.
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
    // A missing UNK reads as 0, which Verify takes to mean that no row was found.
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
    // The key is computed, never typed: a shelf mark deeper than the field
    // holds keeps its leading segments rather than being refused.
    if (MaskFieldRef* key = mask.Find("KEYROW"); key && *key) {
        std::string text = vb::RTrim(VarText((*key)->FieldValue));
        // With a field size of 20, a key of 26 characters is cut to its first 20; a size of 0 sets
        // no limit. The cut key goes back into the caller's mask too.
        if ((*key)->FldSize > 0 && static_cast<int>(text.size()) > (*key)->FldSize)
            text.resize(static_cast<std::size_t>((*key)->FldSize));
        (*key)->FieldValue = vb::Variant(text);
    }
    b.db->RecUpdate(b.workSet, mask, newRow, keepStamps ? KeepStamps : 0);
}

void DeleteRow() {
    Binding& b = Bound();
    b.db->RecDelete(b.workSet);
}

void EditRow() {
    Binding& b = Bound();
    b.db->RecEdit(b.workSet);
}

GuideTransaction::GuideTransaction() {
    Binding& b = Bound();
    // The database and form id are kept here so that commit and rollback reach the transaction
    // begun here, even if the binding changes meanwhile.
    m_db = b.db;
    m_formId = b.db->FormId(b.workSet);
    m_db->BeginTrans(m_formId);
    m_active = true;
}

GuideTransaction::~GuideTransaction() {
    if (!m_active) return;
    ErrLockGuard quiet;
    // The destructor may run while another error is unwinding, and an exception leaving it would
    // end the program, so a failing rollback is swallowed.
    IgnoreErrors([&] { m_db->RollBack(m_formId); });
}

void GuideTransaction::Commit() {
    m_db->CommitTrans(m_formId);
    // Cleared only after the commit returns: if CommitTrans raises, the destructor still rolls
    // back.
    m_active = false;
}

} // namespace kora::segna
