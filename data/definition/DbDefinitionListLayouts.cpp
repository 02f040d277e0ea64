// DbDefinition: named list layouts, kept in memory over the stored ones.

#include "common/ErrorConvention.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/StoredProperties.h"

namespace kora {

// An entry in m_listLayouts wins over the stored property of the same name, even when its text is
// empty; the database is asked only when there is no entry.
std::string DbDefinition::ListProperty(const std::string& propName) {
    if (propName.empty()) return {};
    try {
        if (m_listLayouts.Count() > 0)
            if (const StringsRef* entry = m_listLayouts.Find(propName)) return (*entry)->Stringa;
        return GetDbProperty(m_workDb, propName);
    } catch (...) {
        ErrSaveCurrent("GetListProperty");
        ErrRaise();
    }
    return {};
}

// Changes memory only, so the stored property keeps its text. An existing entry is overwritten; a
// missing one is first filed under propName, then looked up again to be filled.
void DbDefinition::ListProperty(const std::string& propName, const std::string& text) {
    if (propName.empty()) return;
    try {
        StringsRef* entry = m_listLayouts.Find(propName);
        if (!entry) {
            Collection_Add(m_listLayouts, MakeStrings(propName), propName);
            entry = m_listLayouts.Find(propName);
        }
        (*entry)->Stringa = text;
    } catch (...) {
        ErrSaveCurrent("LetListProperty");
        ErrRaise();
    }
}

} // namespace kora
