// Members still to come.

#include "data/access/DbObj.h"

#include "common/ErrorConvention.h"
#include "platform/vb/Err.h"

namespace kora {

namespace {
// Gives a body to a group of DbObj members, in two manners. Most operations on records and values
// go through one helper that raises ErrGeneral, with the member's name as source and at the head
// of the message. The others do nothing or return a neutral 0 or false, so callers run on past
// them. No member here touches the state of the object directly.
[[noreturn]] void Later(const char* member) {
    vb::Raise(ErrGeneral, member, std::string(member) + ": funzione non ancora disponibile");
}
} // namespace

void DbObj::RecEdit(const std::string&, bool) {
    Later("RecEdit");
}
void DbObj::RecAddNew(const std::string&) {
    Later("RecAddNew");
}
void DbObj::RecSave(const std::string&, std::int32_t, std::optional<bool>) {
    Later("RecSave");
}
void DbObj::RecDelete(const std::string&, bool) {
    Later("RecDelete");
}
void DbObj::RecUpdate(const std::string&, MaskCollection&, bool, std::int32_t, std::int16_t*,
                      std::optional<bool>) {
    Later("RecUpdate");
}
void DbObj::DoTbExport(const std::string&, std::int32_t, std::optional<bool>) {}
void DbObj::SaveInternal(const dao::RecordsetPtr&, bool, bool) {
    Later("SaveInternal");
}
std::int32_t DbObj::GetMainUnk() {
    return 0;
}
void DbObj::UpdateField(const std::string&, MaskCollection&, const vb::Variant&, std::int16_t,
                        std::string*) {
    Later("UpdateField");
}
// The class name is needed: without it the call would reach this same member again and never end.
void DbObj::InitLock(bool create) {
    DbDefinition::InitLock(create);
}
void DbObj::InitId(bool) {}
void DbObj::RecLock(const std::string&, bool, std::int32_t, const std::string&, bool, bool) {}
// CloseRecordset calls this for each set it closes. The result is false whatever the arguments,
// and nothing is raised.
bool DbObj::RecFreeLock(const std::string&, std::int32_t, bool, bool, bool) {
    return false;
}
bool DbObj::DoKTable(const std::string&, const std::string&) {
    return false;
}
void DbObj::SaveKTable(const std::string&, const std::string&, const vb::Variant&, std::int32_t) {}
void DbObj::SqlExecute(const std::string&, const std::string&) {
    Later("SqlExecute");
}
void DbObj::TbPurge(const std::string&, const std::string&) {
    Later("TbPurge");
}
std::int32_t DbObj::SumExecute(const std::string&, const std::string&, const std::string&) {
    // Later never returns, so this body and the others with a result need no return statement.
    Later("SumExecute");
}
void DbObj::OneValue(const std::string&, const std::string&, const std::string&, const std::string&,
                     const vb::Variant&, const std::string&) {
    Later("OneValue");
}
vb::Variant DbObj::GetLastValue(const std::string&, const std::string&) {
    Later("GetLastValue");
}
bool DbObj::SearchValue(const std::string&, const std::vector<std::string>&, const std::string&,
                        const std::string&) {
    Later("SearchValue");
}
std::int32_t DbObj::round_euro(const vb::Variant&) {
    return 0;
}
std::int32_t DbObj::round_lire(const vb::Variant&) {
    return 0;
}

} // namespace kora
