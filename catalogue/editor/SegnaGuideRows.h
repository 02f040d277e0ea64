#pragma once
// Inside the guide module: the bound objects, field reads of the bound mask,
// key seeks on the bound set, row writes and the guide set's transactions.

#include "data/access/DbObj.h"
#include "data/definition/MaskField.h"

#include <cstdint>
#include <string>

namespace kora::segna {

struct Binding {
    DbObj* db = nullptr;
    std::string workSet;
    MaskCollection* mask = nullptr;
};
Binding& Current();
// The binding, or error 32000 when there is none.
Binding& Bound();

// A field's text in a mask (right-trimmed); a field missing from the mask
// is an error of the guide's definition (error 3265).
std::string Text(MaskCollection& mask, const std::string& field);
void SetText(MaskCollection& mask, const std::string& field, const std::string& value);
void SetYes(MaskCollection& mask, const std::string& field, bool value);
bool IsYesValue(const vb::Variant& value);
// The referral form of DISPROW: RINVIO when the mask names it as DISPROW's
// referral field and it holds a shelf mark, else DISPROW itself.
std::string ReferralDispRow(MaskCollection& mask);
// The prefix of a shelf mark: up to and including its last ".".
std::string Prefix(const std::string& dispRow);
// The range's full first and last shelf marks and single-ness of a mask.
std::string RangeFirstOf(MaskCollection& mask);
std::string RangeLastOf(MaskCollection& mask);

// Seeks on the guide index; true when a row matched (the opposite sense of
// RsSeek, which answers true for no match).
bool SeekAtOrAfter(const std::string& key);
bool SeekEqual(const std::string& key);
// Loads the current row into the bound mask.
void Load();
vb::Variant Position();
void GoTo(const vb::Variant& bookmark);
std::int32_t CurrentUnk();
// Moves; false at either end (the set stays on the last row it had).
bool Next();
bool Previous();

// Writes every value of mask into a new row (appended) or the current row of
// the bound set, and leaves the set on that row. keepStamps leaves the
// last-update stamp as it was.
void WriteRow(MaskCollection& mask, bool newRow, bool keepStamps = false);
// Deletes the current row; the set stays where the engine leaves it.
void DeleteRow();
// Puts the current row into edit mode under its record lock.
void EditRow();

// A transaction of the guide set's form id, rolled back unless committed;
// it nests inside the caller's own on that form id.
class GuideTransaction {
public:
    GuideTransaction();
    ~GuideTransaction();
    GuideTransaction(const GuideTransaction&) = delete;
    GuideTransaction& operator=(const GuideTransaction&) = delete;
    void Commit();

private:
    DbObj* m_db;
    std::string m_formId;
    bool m_active = false;
};

} // namespace kora::segna
