// DbDefinition: the open sets as the definition half reaches them, and the values
// that defaults and mask formats look up.

#include "data/definition/DaoHelpers.h"
#include "data/definition/DbDefinition.h"
#include "platform/dao/Dao.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <string>

namespace kora {

// Keeps the open sets in a map under string handles and resolves the "$$" texts that stand for
// looked-up values. Lookups by handle go through FindSet, so the plain getters answer an unknown
// handle with an empty, zero or null result, while SetOf raises an error instead. GetRs also makes
// its set the active one and publishes its recordset as the current one. GetValue turns date, time
// and table expressions into values and hands the table ones to OneValue, which opens the table
// read-only for that single read.
std::string DbDefinition::AttachSet(RecsDefinitionRef set) {
    const std::string handle = std::to_string(++m_nextSetId);
    m_sets[handle] = std::move(set);
    return handle;
}

// Takes a handle chosen by the caller. A handle already in use raises error 457 with the handle on
// a second line, so an attached set is not silently replaced.
void DbDefinition::AttachSet(RecsDefinitionRef set, const std::string& handle) {
    if (m_sets.count(handle)) vb::Raise(457, "Collection", vb::ErrorText(457) + "\r\n" + handle);
    m_sets[handle] = std::move(set);
}

// An unknown handle is simply ignored. If the detached set was active, the active handle is
// emptied so that it does not name a set that is gone.
void DbDefinition::DetachSet(const std::string& workSet) {
    m_sets.erase(workSet);
    if (m_activeSet == workSet) m_activeSet.clear();
}

RecsDefinitionRef DbDefinition::FindSet(const std::string& workSet) const {
    if (workSet.empty()) return nullptr;
    auto it = m_sets.find(workSet);
    return it == m_sets.end() ? nullptr : it->second;
}

RecsDefinition& DbDefinition::SetOf(const std::string& workSet) const {
    RecsDefinitionRef set = FindSet(workSet);
    if (!set) vb::Raise(5, "Collection");
    return *set;
}

// SetOf is called just for its check: an unknown handle raises before m_activeSet changes. An
// empty handle keeps the current choice.
void DbDefinition::LetActiveSet(const std::string& workSet) {
    if (workSet.empty() || workSet == m_activeSet) return;
    SetOf(workSet);
    m_activeSet = workSet;
}

// An unknown handle returns null and leaves both the active set and the current recordset as they
// were.
dao::RecordsetPtr DbDefinition::GetRs(const std::string& workSet) {
    RecsDefinitionRef set = FindSet(workSet);
    if (!set) return nullptr;
    LetActiveSet(workSet);
    CurrentRecordset() = set->Rs;
    return set->Rs;
}

std::string DbDefinition::SetName(const std::string& workSet) const {
    RecsDefinitionRef set = FindSet(workSet);
    return set ? set->SetName : std::string();
}

std::string DbDefinition::Name(const std::string& workSet) const {
    RecsDefinitionRef set = FindSet(workSet);
    return set ? set->Name : std::string();
}

std::int16_t DbDefinition::Flags(const std::string& workSet) const {
    RecsDefinitionRef set = FindSet(workSet);
    return set ? set->Flags : 0;
}

void DbDefinition::Flags(const std::string& workSet, std::int16_t flags) {
    if (RecsDefinitionRef set = FindSet(workSet)) set->Flags = flags;
}

std::shared_ptr<MaskCollection> DbDefinition::MFIELDS(const std::string& workSet) const {
    RecsDefinitionRef set = FindSet(workSet);
    return set ? set->MFIELDS : nullptr;
}

// An error during the lookup becomes null, so callers have one result to test for.
dao::TableDefPtr DbDefinition::TableDefs(const std::string& tbName) const {
    if (!m_workDb || tbName.empty()) return nullptr;
    try {
        return m_workDb->TableDefs().Find(tbName);
    } catch (...) {
        return nullptr;
    }
}

dao::QueryDefPtr DbDefinition::QueryDefs(const std::string& tbName) const {
    if (!m_workDb || tbName.empty()) return nullptr;
    try {
        return m_workDb->QueryDefs().Find(tbName);
    } catch (...) {
        return nullptr;
    }
}

dao::TableDefPtr DbDefinition::TableDef(const std::string& workSet) const {
    RecsDefinitionRef set = FindSet(workSet);
    return set ? TableDefs(set->Name) : nullptr;
}

namespace {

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

vb::Variant DbDefinition::GetValue(const std::string& s) {
    if (!s.starts_with("$$")) return vb::Variant(s);
    const std::string rest = vb::UCase(s.substr(2));
    // The clock is read once, so the date and time halves of $$NOW belong to the same instant.
    const double now = vb::Now();
    if (rest == "DATE") return vb::Variant(DateText(now));
    if (rest == "TIME") return vb::Variant(TimeText(now));
    if (rest == "YEAR") return vb::Variant(std::to_string(vb::Year(now)));
    if (rest == "NOW") return vb::Variant(DateText(now) + " " + TimeText(now));
    const std::size_t dot = rest.find('.');
    // Text is needed on both sides of the dot. "$$loans.name,code,12" becomes OneValue("LOANS",
    // "NAME", "CODE", "12"); the search value is upper-cased with the rest.
    if (dot != std::string::npos && dot > 0 && dot + 1 < rest.size()) {
        const std::vector<std::string> parts = vb::Split(rest.substr(dot + 1), ",");
        auto part = [&parts](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
        return OneValue(rest.substr(0, dot), part(0), part(1), part(2));
    }
    return vb::Variant(rest);
}

vb::Variant DbDefinition::OneValue(const std::string& tbName, const std::string& fldName,
                                   const std::string& index, const std::string& value) {
    if (!m_workDb || !m_workDb->IsOpen()) return vb::Variant();
    // An index without a value to seek gives an empty Variant before any table is opened.
    if (value.empty() && !index.empty()) return vb::Variant();
    dao::RecordsetPtr rs = m_workDb->OpenRecordset(tbName, dao::dbOpenTable, dao::dbReadOnly);
    vb::Variant result;
    try {
        // With neither index nor value the field comes from the record the table opens on; the
        // count check keeps an empty table from being read.
        if (index.empty() && value.empty()) {
            if (rs->RecordCount() > 0) result = rs->Value(fldName);
        } else {
            rs->SetIndex(index);
            rs->Seek("=", {vb::Variant(value)});
            // No match gives an empty string, unlike the unset Variant returned for an empty table
            // or a closed database.
            result = rs->NoMatch() ? vb::Variant(std::string()) : rs->Value(fldName);
        }
    } catch (...) {
        rs->Close();
        throw;
    }
    rs->Close();
    return result;
}

} // namespace kora
