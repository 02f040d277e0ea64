// The database-wide definitions read and written through DbDefinition, with the
// overlays of the extended configuration.

#include "common/ErrorConvention.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DbOpen.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/StoredProperties.h"

namespace kora {

namespace {

// Not owned: nothing here deletes it. The slot must be emptied before the object is destroyed, or
// FirstDbObj() returns a dangling pointer.
DbDefinition* g_firstDbObj = nullptr;

// Runs f and, on an exception, saves the error under the given name and raises it again. The last
// return satisfies the return type and is valid for a void f too.
template <class F> auto Guarded(const char* name, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        ErrSaveCurrent(std::string(name));
        ErrRaise();
    }
    return decltype(f())();
}

} // namespace

DbDefinition* FirstDbObj() {
    return g_firstDbObj;
}
void SetFirstDbObj(DbDefinition* dbObj) {
    g_firstDbObj = dbObj;
}

std::string DefaultLoanQuery(const std::string& qName) {
    return DefaultLoanQueryHook()(qName);
}
Hook<std::string(const std::string& qName)>& DefaultLoanQueryHook() {
    // Built on first use, so it can be installed even during static initialization.
    static Hook<std::string(const std::string&)> hook;
    return hook;
}

std::string DbDefinition::General() {
    return Guarded("GetGeneral", [&] { return GetDbProperty(m_workDb, "General"); });
}
void DbDefinition::General(const std::string& text) {
    Guarded("LetGeneral", [&] { SetDbProperty(m_workDb, "General", text); });
}
std::string DbDefinition::Isbd() {
    return Guarded("GetIsbd", [&] { return GetDbProperty(m_workDb, "Isbd"); });
}
void DbDefinition::Isbd(const std::string& text) {
    Guarded("LetIsbd", [&] { SetDbProperty(m_workDb, "Isbd", text); });
}

// Three sources in order: overlay, stored property, items computed from the tables and queries. An
// empty overlay counts as none.
std::string DbDefinition::MenuItems() {
    return Guarded("GetMenuItems", [&] {
        if (!m_menuItemsOverlay.empty()) return m_menuItemsOverlay;
        std::string stored = GetDbProperty(m_workDb, "MenuItems");
        return stored.empty() ? MenuDefaults() : stored;
    });
}
// Writes the stored property; while an overlay holds text, the reader goes on returning the
// overlay.
void DbDefinition::MenuItems(const std::string& text) {
    Guarded("LetMenuItems", [&] { SetDbProperty(m_workDb, "MenuItems", text); });
}

std::string DbDefinition::Queries() {
    return Guarded("GetQueries", [&] {
        if (!m_queriesOverlay.empty()) return m_queriesOverlay;
        return GetDbProperty(m_workDb, "Queries");
    });
}
void DbDefinition::Queries(const std::string& text) {
    Guarded("LetQueries", [&] { SetDbProperty(m_workDb, "Queries", text); });
}

std::string DbDefinition::MyQuerySql(const std::string& qName) {
    if (qName.empty()) return {};
    return Guarded("GetMyQuerySQL", [&] {
        // An entry that is found answers even when its text is empty; the loan engine is asked for
        // names without an entry.
        if (const StringsRef* entry = m_querySql.Find(qName)) return (*entry)->Stringa;
        return DefaultLoanQuery(qName);
    });
}
// Changes the collection in memory, not the database. A second call for the same name replaces the
// text.
void DbDefinition::MyQuerySql(const std::string& qName, const std::string& text) {
    if (qName.empty()) return;
    Guarded("LetMyQuerySql", [&] {
        StringsRef* entry = m_querySql.Find(qName);
        if (!entry) {
            Collection_Add(m_querySql, MakeStrings(qName), qName);
            entry = m_querySql.Find(qName);
        }
        (*entry)->Stringa = text;
    });
}

} // namespace kora
