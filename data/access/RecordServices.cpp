// The services the record half calls of counters, budgets, the journal and
// the list members, with the answers of a database that has none of them.

#include "data/access/RecordServices.h"

#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/access/RecordLayerServices.h"
#include "platform/vb/Err.h"

namespace kora {

namespace {

// Raises with the member's name as both source and start of the text, for example "LoadRows:
// funzione non disponibile". Being noreturn, it lets members with a result end without a return
// statement.
[[noreturn]] void Unavailable(const char* member) {
    vb::Raise(ErrGeneral, member, std::string(member) + ": funzione non disponibile");
}

} // namespace

// Both objects are built at the first call, so use during the start of the program does not depend
// on the order of initialization. defaults comes first because the hook refers to it, and statics
// are destroyed in reverse order.
Hook<RecordServices&()>& RecordServicesHook() {
    static RecordLayerServices defaults;
    static Hook<RecordServices&()> hook(ServiceOf(defaults));
    return hook;
}

// The first call fetches the hook, the second runs it. Asking anew each time lets a later
// SetRecordServices take effect, so the returned reference should not be kept.
RecordServices& RecordServicesInUse() {
    return RecordServicesHook()();
}

// The lambda holds its own copy of the shared pointer, so the object lives at least as long as it
// is installed, even if the caller lets go of it. Null restores the static default instead of
// installing a null reference.
void SetRecordServices(std::shared_ptr<RecordServices> services) {
    if (!services) {
        RecordServicesHook().Reset();
        return;
    }
    RecordServicesHook().Install([services]() -> RecordServices& { return *services; });
}

// The base bodies from here on answer for a class that leaves a member out; RecordLayerServices
// overrides them all. Those whose absence can be ignored do nothing or return a neutral value, and
// those whose result the caller depends on raise.
std::int32_t RecordServices::GetAutoIncr(DbObj&, const std::string&, const std::string&,
                                         const std::string&, const std::string&) {
    Unavailable("GetAutoIncr");
}
void RecordServices::SaveAutoIncr(DbObj&, const std::string&) {}
void RecordServices::GetBudget(DbObj&, const std::string&, bool) {}
void RecordServices::SaveBudget(DbObj&, const std::string&) {}
// Reports no budget record by setting unk to 0 and returns true; residuo is left untouched, so a
// caller must not read it without having set it.
bool RecordServices::GetAcquiBudget(DbObj&, const std::string&, std::int32_t* unk, double*, bool) {
    if (unk) *unk = 0;
    return true;
}
bool RecordServices::TestAcquiBudget(DbObj&, const std::string&, const MaskField&) {
    return false;
}
// Writing, committing and rolling back the journal do nothing instead of raising, so a save or its
// transaction goes through without a journal. Printing and reading it are requests of their own
// and do raise.
void RecordServices::LogDb_Write(DbObj&, const dao::RecordsetPtr&, const std::string&, bool,
                                 const std::string&, const std::string&, std::int32_t) {}
void RecordServices::LogDb_Commit(DbObj&, const std::string&) {}
void RecordServices::LogDb_Rollback(DbObj&, const std::string&) {}
void RecordServices::LogDb_Print(DbObj&, const std::string&, const std::string&, const std::string&,
                                 const std::string&, bool) {
    Unavailable("LogDb_Print");
}
bool RecordServices::LogDb_Read(DbObj&, const std::string&, const std::string&, bool) {
    Unavailable("LogDb_Read");
}
bool RecordServices::LoadRows(DbObj&, const std::string&, std::string&, std::int16_t&,
                              std::int16_t&, std::optional<std::int16_t>) {
    Unavailable("LoadRows");
}
void RecordServices::ListFind(DbObj&, const std::string&, const std::string&) {
    Unavailable("ListFind");
}
void RecordServices::Totals(DbObj&, const std::string&) {
    Unavailable("Totals");
}
void RecordServices::ListPrint(DbObj&, const std::string&, const std::string&, const std::string&) {
    Unavailable("ListPrint");
}
// The selection queries down to SelNext answer as with nothing selected, so code that merely asks
// can run without selection support.
void RecordServices::InitSelections(DbObj&, const std::string&) {}
bool RecordServices::Selected(DbObj&, const std::string&) {
    return false;
}
std::int32_t RecordServices::SelElements(DbObj&, const std::string&) {
    return 0;
}
vb::Variant RecordServices::SelectedBk(DbObj&, const std::string&, std::int32_t) {
    return vb::Variant::Null();
}
std::int32_t RecordServices::SelectedUnk(DbObj&, const std::string&, std::int32_t) {
    return 0;
}
// true here, as in SelNext, is also what DbObj returns for an empty workSet. Returning false would
// change what a loop over the selection sees.
bool RecordServices::SelStart(DbObj&, const std::string&) {
    return true;
}
bool RecordServices::SelNext(DbObj&, const std::string&) {
    return true;
}
// Changing a selection, or records through it, raises: a silent return would let the caller
// believe the change was made.
bool RecordServices::SelectItem(DbObj&, const std::string&, std::int16_t) {
    Unavailable("SelectItem");
}
void RecordServices::SelectGroup(DbObj&, const std::string&, std::int16_t) {
    Unavailable("SelectGroup");
}
void RecordServices::SelectAll(DbObj&, const std::string&) {
    Unavailable("SelectAll");
}
void RecordServices::BookMarkLSet(DbObj&, const std::string&, std::int16_t) {
    Unavailable("BookMarkLSet");
}
// Answers true, unlike Selected above; it matches the answer of DbObj::BookMarkLSelected for an
// empty workSet.
bool RecordServices::BookMarkLSelected(DbObj&, const std::string&, std::int32_t) {
    return true;
}
void RecordServices::ReplaceCurrent(DbObj&, const std::string&, const std::string&,
                                    const vb::Variant&, std::int32_t, std::int32_t) {
    Unavailable("ReplaceCurrent");
}
void RecordServices::ReplaceSelected(DbObj&, const std::string&, const std::string&,
                                     const vb::Variant&) {
    Unavailable("ReplaceSelected");
}
void RecordServices::ReplaceAll(DbObj&, const std::string&, const std::string&,
                                const vb::Variant&) {
    Unavailable("ReplaceAll");
}
void RecordServices::DeleteSelected(DbObj&, const std::string&) {
    Unavailable("DeleteSelected");
}
// An empty text means there is nothing to add for the field.
std::string RecordServices::AddKField(DbObj&, const std::string&, const std::string&) {
    return {};
}

// ---- DbObj members served through RecordServices ---------------------------

std::int32_t DbObj::GetAutoIncr(const std::string& workSet, const std::string& fldName,
                                const std::string& tbName, const std::string& value) {
    // An empty workSet is answered here without reaching the services; 0 then means that no number
    // was drawn. The members below follow the same pattern, each with its own neutral answer.
    if (workSet.empty()) return 0;
    return Services().GetAutoIncr(*this, workSet, fldName, tbName, value);
}
void DbObj::SaveAutoIncr(const std::string& workSet) {
    if (!workSet.empty()) Services().SaveAutoIncr(*this, workSet);
}
void DbObj::GetBudget(const std::string& workSet, bool flagDelete) {
    if (!workSet.empty()) Services().GetBudget(*this, workSet, flagDelete);
}
void DbObj::SaveBudget(const std::string& workSet) {
    if (!workSet.empty()) Services().SaveBudget(*this, workSet);
}
bool DbObj::GetAcquiBudget(const std::string& workSet, std::int32_t* unk, double* residuo,
                           bool userBudget) {
    // Cleared before the test of workSet, so the caller reads 0 even when no service is called.
    // residuo gets no such reset.
    if (unk) *unk = 0;
    if (workSet.empty()) return true;
    return Services().GetAcquiBudget(*this, workSet, unk, residuo, userBudget);
}
bool DbObj::LoadRows(const std::string& workSet, std::string& bufList, std::int16_t& rows,
                     std::int16_t& action, std::optional<std::int16_t> prevListIndex) {
    // An empty set returns true and leaves bufList, rows and action as the caller had them.
    if (workSet.empty()) return true;
    return Services().LoadRows(*this, workSet, bufList, rows, action, prevListIndex);
}
void DbObj::ListFind(const std::string& workSet, const std::string& expr) {
    if (!workSet.empty()) Services().ListFind(*this, workSet, expr);
}
std::string DbObj::ListHeader(const std::string& workSet) {
    if (workSet.empty()) return {};
    // Served by DbObj itself, not by the services. Reading the header makes workSet the active
    // set, which a caller working on another set has to allow for.
    if (workSet != ActiveSet()) LetActiveSet(workSet);
    return ActiveSetObject()->ListHeader;
}
std::int16_t DbObj::ListSize(const std::string& workSet) {
    if (workSet.empty()) return 0;
    if (workSet != ActiveSet()) LetActiveSet(workSet);
    const Recs& set = *ActiveSetObject();
    // The width is the larger of the set's own size and the header's length: 80 with a header of
    // 120 characters gives 120. A negative size becomes 0 before the cast, which would otherwise
    // turn it into a huge number.
    const std::size_t size = std::max<std::size_t>(
        static_cast<std::size_t>(std::max<int>(set.ListSize, 0)), set.ListHeader.size());
    // The cap of 1000 also keeps the result within 16 bits, whatever the header's length.
    return static_cast<std::int16_t>(std::min<std::size_t>(size, 1000));
}
void DbObj::Totals(const std::string& workSet) {
    if (!workSet.empty()) Services().Totals(*this, workSet);
}
void DbObj::ListPrint(const std::string& workSet, const std::string& title,
                      const std::string& printFile) {
    if (!workSet.empty()) Services().ListPrint(*this, workSet, title, printFile);
}
void DbObj::InitSelections(const std::string& workSet) {
    if (!workSet.empty()) Services().InitSelections(*this, workSet);
}
bool DbObj::Selected(const std::string& workSet) {
    // The test comes first and short-circuits, so the services never see an empty set name from
    // here. Members joined with && answer false for it, those joined with || answer true.
    return !workSet.empty() && Services().Selected(*this, workSet);
}
std::int32_t DbObj::SelElements(const std::string& workSet) {
    return workSet.empty() ? 0 : Services().SelElements(*this, workSet);
}
vb::Variant DbObj::SelectedBk(const std::string& workSet, std::int32_t index) {
    // Null, not an empty text or 0, marks the absence of a bookmark.
    return workSet.empty() ? vb::Variant::Null() : Services().SelectedBk(*this, workSet, index);
}
std::int32_t DbObj::SelectedUnk(const std::string& workSet, std::int32_t index) {
    return workSet.empty() ? 0 : Services().SelectedUnk(*this, workSet, index);
}
bool DbObj::SelStart(const std::string& workSet) {
    return workSet.empty() || Services().SelStart(*this, workSet);
}
bool DbObj::SelNext(const std::string& workSet) {
    return workSet.empty() || Services().SelNext(*this, workSet);
}
bool DbObj::SelectItem(const std::string& workSet, std::int16_t index) {
    return !workSet.empty() && Services().SelectItem(*this, workSet, index);
}
void DbObj::SelectGroup(const std::string& workSet, std::int16_t index) {
    if (!workSet.empty()) Services().SelectGroup(*this, workSet, index);
}
void DbObj::SelectAll(const std::string& workSet) {
    if (!workSet.empty()) Services().SelectAll(*this, workSet);
}
void DbObj::BookMarkLSet(const std::string& workSet, std::int16_t index) {
    if (!workSet.empty()) Services().BookMarkLSet(*this, workSet, index);
}
bool DbObj::BookMarkLSelected(const std::string& workSet, std::int32_t n) {
    return workSet.empty() || Services().BookMarkLSelected(*this, workSet, n);
}
void DbObj::ReplaceCurrent(const std::string& workSet, const std::string& fldName,
                           const vb::Variant& fldValue, std::int32_t unk, std::int32_t mode) {
    // An empty set name makes the replacement a silent no-op, as it does for the replacing and
    // deleting members below; the caller gets no sign that no record changed.
    if (!workSet.empty()) Services().ReplaceCurrent(*this, workSet, fldName, fldValue, unk, mode);
}
void DbObj::ReplaceSelected(const std::string& workSet, const std::string& fldName,
                            const vb::Variant& fldValue) {
    if (!workSet.empty()) Services().ReplaceSelected(*this, workSet, fldName, fldValue);
}
void DbObj::ReplaceAll(const std::string& workSet, const std::string& fldName,
                       const vb::Variant& fldValue) {
    if (!workSet.empty()) Services().ReplaceAll(*this, workSet, fldName, fldValue);
}
void DbObj::DeleteSelected(const std::string& workSet) {
    if (!workSet.empty()) Services().DeleteSelected(*this, workSet);
}
std::string DbObj::AddKField(const std::string& workSet, const std::string& fld) {
    // The field is checked as well as the set, so the services can count on both names being
    // present.
    if (workSet.empty() || fld.empty()) return {};
    return Services().AddKField(*this, workSet, fld);
}
void DbObj::LogDb_Print(const std::string& formId, const std::string& strStampa,
                        const std::string& lpt, const std::string& codBib, bool code39) {
    // The journal members take no workSet, so nothing is filtered and the services have to deal
    // with empty names themselves.
    Services().LogDb_Print(*this, formId, strStampa, lpt, codBib, code39);
}
bool DbObj::LogDb_Read(const std::string& logName, const std::string& textPrinter, bool skipError) {
    return Services().LogDb_Read(*this, logName, textPrinter, skipError);
}

} // namespace kora
