// The database-wide definitions read and written through DbObj, with the
// overlays of the extended configuration.

#include "common/ErrorConvention.h"
#include "data/definition/DbObj.h"
#include "data/definition/DbOpen.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/StoredProperties.h"

namespace kora {

namespace {

DbObj* g_firstDbObj = nullptr;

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

DbObj* FirstDbObj() {
    return g_firstDbObj;
}
void SetFirstDbObj(DbObj* dbObj) {
    g_firstDbObj = dbObj;
}

std::string DefaultLoanQuery(const std::string& qName) {
    return DefaultLoanQueryHook()(qName);
}
Hook<std::string(const std::string& qName)>& DefaultLoanQueryHook() {
    static Hook<std::string(const std::string&)> hook;
    return hook;
}

std::string DbObj::General() {
    return Guarded("GetGeneral", [&] { return GetDbProperty(WorkDb, "General"); });
}
void DbObj::General(const std::string& text) {
    Guarded("LetGeneral", [&] { SetDbProperty(WorkDb, "General", text); });
}
std::string DbObj::Isbd() {
    return Guarded("GetIsbd", [&] { return GetDbProperty(WorkDb, "Isbd"); });
}
void DbObj::Isbd(const std::string& text) {
    Guarded("LetIsbd", [&] { SetDbProperty(WorkDb, "Isbd", text); });
}

std::string DbObj::MenuItems() {
    return Guarded("GetMenuItems", [&] {
        if (!m_menuItemsOverlay.empty()) return m_menuItemsOverlay;
        std::string stored = GetDbProperty(WorkDb, "MenuItems");
        return stored.empty() ? MenuDefaults() : stored;
    });
}
void DbObj::MenuItems(const std::string& text) {
    Guarded("LetMenuItems", [&] { SetDbProperty(WorkDb, "MenuItems", text); });
}

std::string DbObj::Queries() {
    return Guarded("GetQueries", [&] {
        if (!m_queriesOverlay.empty()) return m_queriesOverlay;
        return GetDbProperty(WorkDb, "Queries");
    });
}
void DbObj::Queries(const std::string& text) {
    Guarded("LetQueries", [&] { SetDbProperty(WorkDb, "Queries", text); });
}

std::string DbObj::MyQuerySql(const std::string& qName) {
    if (qName.empty()) return {};
    return Guarded("GetMyQuerySQL", [&] {
        if (const StringsRef* entry = m_querySql.Find(qName)) return (*entry)->Stringa;
        return DefaultLoanQuery(qName);
    });
}
void DbObj::MyQuerySql(const std::string& qName, const std::string& text) {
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
