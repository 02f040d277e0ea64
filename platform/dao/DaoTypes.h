#pragma once
// Numbers, handles and collections of the data engine layer. The numbers are
// DAO's own: the program stores and compares them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Variant.h"

namespace dao {

// Recordset types.
inline constexpr int dbOpenTable = 1;
inline constexpr int dbOpenDynaset = 2;
inline constexpr int dbOpenSnapshot = 4;

// Recordset and Execute options.
inline constexpr int dbDenyWrite = 1;
inline constexpr int dbDenyRead = 2;
inline constexpr int dbReadOnly = 4;
inline constexpr int dbAppendOnly = 8;
inline constexpr int dbSQLPassThrough = 64;
inline constexpr int dbFailOnError = 128;
inline constexpr int dbForwardOnly = 256;
inline constexpr int dbSeeChanges = 512;

// Field types.
inline constexpr int dbBoolean = 1;
inline constexpr int dbByte = 2;
inline constexpr int dbInteger = 3;
inline constexpr int dbLong = 4;
inline constexpr int dbCurrency = 5;
inline constexpr int dbSingle = 6;
inline constexpr int dbDouble = 7;
inline constexpr int dbDate = 8;
inline constexpr int dbBinary = 9;
inline constexpr int dbText = 10;
inline constexpr int dbLongBinary = 11;
inline constexpr int dbMemo = 12;

// Field attributes.
inline constexpr int dbFixedField = 1;
inline constexpr int dbVariableField = 2;
inline constexpr int dbAutoIncrField = 16;
inline constexpr int dbUpdatableField = 32;
inline constexpr int dbDescending = 1; // index field attribute

// TableDef attributes.
inline constexpr std::int32_t dbSystemObject = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t dbHiddenObject = 1;
inline constexpr std::int32_t dbAttachedTable = 0x40000000;

// Edit modes.
inline constexpr int dbEditNone = 0;
inline constexpr int dbEditInProgress = 1;
inline constexpr int dbEditAdd = 2;

// QueryDef types.
inline constexpr int dbQSelect = 0;
inline constexpr int dbQAction = 240;
inline constexpr int dbQDelete = 32;
inline constexpr int dbQUpdate = 48;
inline constexpr int dbQAppend = 64;
inline constexpr int dbQMakeTable = 80;
inline constexpr int dbQDDL = 96;

// CreateDatabase options and locale.
inline constexpr int dbVersion30 = 32;
inline constexpr const char* dbLangGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";
// Collating order of that locale.
inline constexpr int dbSortGeneral = 1033;

class DBEngine;
class Workspace;
class Database;
class Recordset;
class Field;
class TableDef;
class Index;
class QueryDef;
class Property;
class Parameter;

using WorkspacePtr = std::shared_ptr<Workspace>;
using DatabasePtr = std::shared_ptr<Database>;
using RecordsetPtr = std::shared_ptr<Recordset>;
using FieldPtr = std::shared_ptr<Field>;
using TableDefPtr = std::shared_ptr<TableDef>;
using IndexPtr = std::shared_ptr<Index>;
using QueryDefPtr = std::shared_ptr<QueryDef>;
using PropertyPtr = std::shared_ptr<Property>;
using ParameterPtr = std::shared_ptr<Parameter>;

// Compares two program names as Jet does: letter case ignored.
bool SameName(std::string_view a, std::string_view b);

// A collection of named objects: by name without regard to case, or by
// 0-based position; a missing item raises `missingError` (3265, or 3270 for
// properties) naming it.
template <class T> class Collection {
public:
    using Ptr = std::shared_ptr<T>;
    explicit Collection(std::string object = "Collection", int missingError = 3265)
        : m_object(std::move(object)), m_missingError(missingError) {}

    int Count() const { return static_cast<int>(Items().size()); }
    Ptr operator()(std::string_view name) const { return Item(name); }
    Ptr operator()(const char* name) const { return Item(std::string_view(name)); }
    Ptr operator()(const std::string& name) const { return Item(std::string_view(name)); }
    Ptr operator()(int position) const { return Item(position); }
    Ptr operator()(const vb::Variant& key) const {
        if (key.IsString()) return Item(key.ToString());
        return Item(static_cast<int>(key.ToLong()));
    }
    Ptr Item(std::string_view name) const {
        if (Ptr found = Find(name)) return found;
        Raise(m_missingError, m_object, name);
    }
    Ptr Item(int position) const {
        const auto& items = Items();
        if (position < 0 || position >= static_cast<int>(items.size()))
            Raise(m_missingError, m_object, std::to_string(position));
        return items[static_cast<std::size_t>(position)];
    }
    // The item of this name, or nullptr; never raises.
    Ptr Find(std::string_view name) const {
        for (const auto& item : Items())
            if (SameName(item->Name(), name)) return item;
        return nullptr;
    }
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    auto begin() const { return Items().begin(); }
    auto end() const { return Items().end(); }

    // Collections that mirror stored definitions fill themselves on demand.
    void SetLoader(std::function<void(std::vector<Ptr>&)> loader) { m_loader = std::move(loader); }
    void Invalidate() { m_loaded = false; }
    std::vector<Ptr>& Items() const {
        if (m_loader && !m_loaded) {
            m_items.clear();
            m_loader(m_items);
            m_loaded = true;
        }
        return m_items;
    }

protected:
    std::string m_object;
    int m_missingError;
    std::function<void(std::vector<Ptr>&)> m_loader;
    mutable std::vector<Ptr> m_items;
    mutable bool m_loaded = false;
};

} // namespace dao
