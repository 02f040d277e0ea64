#pragma once
// What a database holds beyond SQLite's own catalogue: the DAO description of
// every table (field types, sizes, attributes, rules), its indexes with their
// flags, the stored queries and the user properties of every object. It
// lives in the hidden tables MSysFields, MSysIndexes, MSysQueries and
// MSysProperties of the same file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/Variant.h"

namespace dao {

class Connection;

struct FieldInfo {
    std::string name;
    int type = 10;
    int size = 50;
    int attributes = 2;
    bool required = false;
    bool allowZeroLength = false;
    std::string defaultValue;
    std::string validationRule;
    std::string validationText;

    bool AutoIncrement() const { return (attributes & 16) != 0; }
};

struct IndexField {
    std::string name;
    bool descending = false;
};

struct IndexInfo {
    std::string name;
    std::vector<IndexField> fields;
    bool primary = false;
    bool unique = false;
    bool required = false;
    bool ignoreNulls = false;
    bool clustered = false;
    bool foreign = false;
    std::string sqlName; // SQLite's name for it; empty when it rides on the rowid
};

struct TableInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<IndexInfo> indexes;
    bool system = false;

    const FieldInfo* FindField(std::string_view field) const;
    int FieldPosition(std::string_view field) const; // -1 when missing
    const IndexInfo* FindIndex(std::string_view index) const;
    // The auto-increment field that is the rowid, or nullptr.
    const FieldInfo* RowidField() const;
};

// Object kinds that own user properties.
enum class PropertyOwner : int { Database = 0, Table = 1, Field = 2, Index = 3, Query = 4 };

struct StoredProperty {
    std::string name;
    int type = 10;
    vb::Variant value;
};

// Size a field has when none is given.
int DefaultFieldSize(int type);
// A field that holds numbers only: Byte, Integer, Long, Currency, Single, Double.
bool IsNumberField(int type);
// The SQLite column declaration for a field.
std::string ColumnDeclaration(const FieldInfo& field);
// A stored value read back as the field's type.
vb::Variant ConvertStored(const vb::Variant& stored, int type);

class Schema {
public:
    // Creates the hidden tables when missing (not on read-only files).
    static void EnsureSystemTables(Connection& connection);
    static bool IsSystemName(std::string_view name);

    void Load(Connection& connection);
    const TableInfo* FindTable(std::string_view name) const;
    std::vector<const TableInfo*> Tables() const;
    std::optional<std::string> FindQuery(std::string_view name) const;
    std::vector<std::string> QueryNames() const;
    // Changes whenever the description changes (own changes and reloads).
    std::uint64_t Generation() const { return m_generation; }
    // Reloads when another connection changed SQLite's schema.
    void RefreshIfChanged(Connection& connection);
    // True when, as far as this connection can tell, nothing changed the
    // file since the description was read but the connection's own writes
    // (which it holds already): reading it again would give the same. A
    // catalogue on a server never tells.
    bool Current(Connection& connection) const;

    // Definition changes, each atomic and reflected in memory at once.
    void CreateTable(Connection& connection, const TableInfo& table);
    void DropTable(Connection& connection, std::string_view name);
    void RenameTable(Connection& connection, std::string_view from, std::string_view to);
    void AddField(Connection& connection, std::string_view table, const FieldInfo& field);
    void DropField(Connection& connection, std::string_view table, std::string_view field);
    void RenameField(Connection& connection, std::string_view table, std::string_view from,
                     std::string_view to);
    // Rules that need no change of the SQLite table (Required, sizes of texts, ...).
    void UpdateField(Connection& connection, std::string_view table, const FieldInfo& field);
    void AddIndex(Connection& connection, std::string_view table, const IndexInfo& index);
    void DropIndex(Connection& connection, std::string_view table, std::string_view index);
    void UpdateIndex(Connection& connection, std::string_view table, const IndexInfo& index);

    void SaveQuery(Connection& connection, std::string_view name, std::string_view sql);
    void DropQuery(Connection& connection, std::string_view name);
    void RenameQuery(Connection& connection, std::string_view from, std::string_view to);

    // User properties, read from the file each time so every connection sees them.
    static std::vector<StoredProperty> ReadProperties(Connection& connection, PropertyOwner kind,
                                                      std::string_view owner, std::string_view sub);
    static void WriteProperty(Connection& connection, PropertyOwner kind, std::string_view owner,
                              std::string_view sub, const StoredProperty& property);
    static void DeleteProperty(Connection& connection, PropertyOwner kind, std::string_view owner,
                               std::string_view sub, std::string_view name);

private:
    void Rebuild(Connection& connection, const TableInfo& from, const TableInfo& to,
                 const std::vector<std::string>& sourceOfField);
    void SaveTableMeta(Connection& connection, const TableInfo& table);
    void CreateSqliteIndex(Connection& connection, const TableInfo& table, IndexInfo& index);
    void Touch();
    static std::string Key(std::string_view name);

    std::map<std::string, TableInfo> m_tables;
    std::map<std::string, std::pair<std::string, std::string>> m_queries; // key -> (name, sql)
    std::uint64_t m_generation = 0;
    std::int64_t m_schemaVersion = -1;
    // The file's data version when the description was read; -1 unknown.
    std::int64_t m_dataVersion = -1;
};

} // namespace dao
