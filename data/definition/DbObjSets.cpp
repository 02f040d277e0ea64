// DbObj: the open sets as the definition half reaches them, and the values
// that defaults and mask formats look up.

#include "data/definition/DaoHelpers.h"
#include "data/definition/DbObj.h"
#include "platform/dao/Dao.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <string>

namespace kora {

// Tracks the open sets by handle for DbObj and works out the values behind "$$" expressions.
// AttachSet draws its handles from a running counter, and the other methods use that handle to
// reach the set through FindSet. Readers tolerate a handle that is not attached, whereas SetOf
// and, through it, LetActiveSet raise error 5. Table lookups and OneValue work on WorkDb and give
// null or an empty Variant when there is no database.
std::string DbObj::AttachSet(RecsRef set) {
    const std::string handle = std::to_string(++m_nextSetId);
    m_sets[handle] = std::move(set);
    return handle;
}

void DbObj::DetachSet(const std::string& workSet) {
    m_sets.erase(workSet);
    if (m_activeSet == workSet) m_activeSet.clear();
}

RecsRef DbObj::FindSet(const std::string& workSet) const {
    if (workSet.empty()) return nullptr;
    auto it = m_sets.find(workSet);
    return it == m_sets.end() ? nullptr : it->second;
}

// The reference is to the set held in m_sets, so it should not be kept beyond DetachSet.
Recs& DbObj::SetOf(const std::string& workSet) const {
    RecsRef set = FindSet(workSet);
    if (!set) vb::Raise(5, "Collection");
    return *set;
}

void DbObj::LetActiveSet(const std::string& workSet) {
    if (workSet.empty() || workSet == m_activeSet) return;
    SetOf(workSet);
    m_activeSet = workSet;
}

// The null test comes before LetActiveSet, so an unknown handle gives null here and not the error
// LetActiveSet would raise.
dao::RecordsetPtr DbObj::GetRs(const std::string& workSet) {
    RecsRef set = FindSet(workSet);
    if (!set) return nullptr;
    LetActiveSet(workSet);
    CurrentRecordset() = set->Rs;
    return set->Rs;
}

std::string DbObj::SetName(const std::string& workSet) const {
    RecsRef set = FindSet(workSet);
    return set ? set->SetName : std::string();
}

std::string DbObj::Name(const std::string& workSet) const {
    RecsRef set = FindSet(workSet);
    return set ? set->Name : std::string();
}

std::int16_t DbObj::Flags(const std::string& workSet) const {
    RecsRef set = FindSet(workSet);
    return set ? set->Flags : 0;
}

// Writing flags to an unknown handle does nothing, and the caller gets no sign of it.
void DbObj::Flags(const std::string& workSet, std::int16_t flags) {
    if (RecsRef set = FindSet(workSet)) set->Flags = flags;
}

std::shared_ptr<MaskCollection> DbObj::MFIELDS(const std::string& workSet) const {
    RecsRef set = FindSet(workSet);
    return set ? set->MFIELDS : nullptr;
}

dao::TableDefPtr DbObj::TableDefs(const std::string& tbName) const {
    if (!WorkDb || tbName.empty()) return nullptr;
    try {
        return WorkDb->TableDefs().Find(tbName);
    } catch (...) {
        return nullptr;
    }
}

dao::QueryDefPtr DbObj::QueryDefs(const std::string& tbName) const {
    if (!WorkDb || tbName.empty()) return nullptr;
    try {
        return WorkDb->QueryDefs().Find(tbName);
    } catch (...) {
        return nullptr;
    }
}

// The table is found by the set's Name, not its SetName, and null covers both a missing set and a
// missing table.
dao::TableDefPtr DbObj::TableDef(const std::string& workSet) const {
    RecsRef set = FindSet(workSet);
    return set ? TableDefs(set->Name) : nullptr;
}

namespace {

// Pads to two digits: 7 gives "07" and 12 gives "12".
std::string Two(std::int32_t n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string DateText(double d) {
    return Two(vb::Day(d)) + "/" + Two(vb::Month(d)) + "/" + std::to_string(vb::Year(d));
}

std::string TimeText(double d) {
    return Two(vb::Hour(d)) + ":" + Two(vb::Minute(d)) + ":" + Two(vb::Second(d));
}

} // namespace

// Text without the "$$" prefix is returned untouched, letter case included.
vb::Variant DbObj::GetValue(const std::string& s) {
    if (!s.starts_with("$$")) return vb::Variant(s);
    const std::string rest = vb::UCase(s.substr(2));
    const double now = vb::Now();
    if (rest == "DATE") return vb::Variant(DateText(now));
    if (rest == "TIME") return vb::Variant(TimeText(now));
    if (rest == "YEAR") return vb::Variant(std::to_string(vb::Year(now)));
    if (rest == "NOW") return vb::Variant(DateText(now) + " " + TimeText(now));
    const std::size_t dot = rest.find('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < rest.size()) {
        const std::vector<std::string> parts = vb::Split(rest.substr(dot + 1), ",");
        // Parts left out read as empty strings and those past the third are ignored. "$$T.F"
        // therefore reaches OneValue without index or value, which selects its first-record
        // branch.
        auto part = [&parts](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
        return OneValue(rest.substr(0, dot), part(0), part(1), part(2));
    }
    // Unrecognised words come back in upper case without the prefix, so "$$abc" gives "ABC".
    return vb::Variant(rest);
}

vb::Variant DbObj::OneValue(const std::string& tbName, const std::string& fldName,
                            const std::string& index, const std::string& value) {
    if (!WorkDb || !WorkDb->IsOpen()) return vb::Variant();
    if (value.empty() && !index.empty()) return vb::Variant();
    // Seek needs a table-type recordset, hence dbOpenTable.
    dao::RecordsetPtr rs = WorkDb->OpenRecordset(tbName, dao::dbOpenTable, dao::dbReadOnly);
    vb::Variant result;
    try {
        if (index.empty() && value.empty()) {
            if (rs->RecordCount() > 0) result = rs->Value(fldName);
        } else {
            rs->SetIndex(index);
            rs->Seek("=", {vb::Variant(value)});
            result = rs->NoMatch() ? vb::Variant(std::string()) : rs->Value(fldName);
        }
    } catch (...) {
        // The recordset is closed on the error path too, and the error then goes on to the caller.
        rs->Close();
        throw;
    }
    rs->Close();
    return result;
}

} // namespace kora
