#pragma once
// A table definition: made with CreateTableDef and stored by TableDefs.Append,
// or one of the database's tables. Fields and indexes may be appended to and
// deleted from a stored table that holds rows; rows and their UNK stay.

#include <memory>
#include <string>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/Field.h"
#include "platform/dao/Index.h"
#include "platform/dao/Property.h"
#include "platform/dao/Schema.h"

namespace dao {

// Append and Delete act on the stored table when the definition is stored.
template <class T> class DefinitionCollection : public Collection<T> {
public:
    using Ptr = std::shared_ptr<T>;
    explicit DefinitionCollection(std::string object) : Collection<T>(std::move(object)) {}
    void Append(const Ptr& item) { m_append(item); }
    void Delete(std::string_view name) { m_delete(name); }
    void Refresh() { this->Invalidate(); }
    std::function<void(const Ptr&)> m_append;
    std::function<void(std::string_view)> m_delete;
};

class TableDef : public std::enable_shared_from_this<TableDef> {
public:
    explicit TableDef(std::string name);
    static TableDefPtr Create(std::string name);

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name);
    std::int32_t Attributes() const;
    void SetAttributes(std::int32_t attributes);
    const std::string& Connect() const { return m_connect; }
    void SetConnect(const std::string& connect) { m_connect = connect; }
    const std::string& SourceTableName() const { return m_sourceTableName; }
    void SetSourceTableName(const std::string& name) { m_sourceTableName = name; }
    bool Updatable() const;

    DefinitionCollection<Field>& Fields() { return m_fields; }
    FieldPtr Fields(std::string_view name) { return m_fields(name); }
    FieldPtr Fields(int position) { return m_fields(position); }
    DefinitionCollection<Index>& Indexes() { return m_indexes; }
    IndexPtr Indexes(std::string_view name) { return m_indexes(name); }
    IndexPtr Indexes(int position) { return m_indexes(position); }
    dao::Properties& Properties() { return m_properties; }
    PropertyPtr Properties(std::string_view name) { return m_properties(name); }

    FieldPtr CreateField(const std::string& name = {}, int type = dbText, int size = 0);
    IndexPtr CreateIndex(const std::string& name = {});
    PropertyPtr CreateProperty(const std::string& name = {}, int type = dbText,
                               const vb::Variant& value = vb::Variant());
    long RecordCount() const;
    RecordsetPtr OpenRecordset(int type = dbOpenTable, int options = 0);

    // The stored description (appended tables) or the one being built.
    TableInfo Info() const;
    DatabasePtr OwnerDatabase() const { return m_database.lock(); }
    bool Stored() const { return !m_database.expired(); }

private:
    friend class Database;
    friend class Field;
    friend class Index;
    void Init();
    void AttachTo(const DatabasePtr& database);
    void LoadFields(std::vector<FieldPtr>& list);
    void LoadIndexes(std::vector<IndexPtr>& list);

    std::string m_name;
    std::int32_t m_attributes = 0;
    std::string m_connect;
    std::string m_sourceTableName;
    std::weak_ptr<Database> m_database;
    DefinitionCollection<Field> m_fields{"Fields"};
    DefinitionCollection<Index> m_indexes{"Indexes"};
    dao::Properties m_properties;
};

} // namespace dao
