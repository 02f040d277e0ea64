#pragma once
// A stored query (or a temporary one, named ""): Jet SQL text, parameters by
// name, opened as a recordset or executed as an action.

#include <memory>
#include <string>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/Field.h"
#include "platform/dao/Property.h"

namespace dao {

class Parameter {
public:
    Parameter(std::string name, int type) : m_name(std::move(name)), m_type(type) {}
    const std::string& Name() const { return m_name; }
    int Type() const { return m_type; }
    const vb::Variant& Value() const { return m_value; }
    void SetValue(const vb::Variant& value) { m_value = value; }

private:
    std::string m_name;
    int m_type;
    vb::Variant m_value;
};

class QueryDef : public std::enable_shared_from_this<QueryDef> {
public:
    QueryDef(std::string name, std::weak_ptr<Database> database);

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name);
    const std::string& SQL() const { return m_sql; }
    void SetSQL(const std::string& sql);
    // dbQSelect, dbQAction family (as far as the text tells).
    int Type() const;
    bool Updatable() const { return true; }
    Collection<Parameter>& Parameters() { return m_parameters; }
    ParameterPtr Parameters(std::string_view name) { return m_parameters(name); }
    ParameterPtr Parameters(int position) { return m_parameters(position); }
    // The columns a select gives (name and type as far as they are known).
    Collection<Field>& Fields() { return m_fields; }
    FieldPtr Fields(std::string_view name) { return m_fields(name); }
    FieldPtr Fields(int position) { return m_fields(position); }
    dao::Properties& Properties() { return m_properties; }
    PropertyPtr CreateProperty(const std::string& name = {}, int type = dbText,
                               const vb::Variant& value = vb::Variant());

    RecordsetPtr OpenRecordset(int type = dbOpenDynaset, int options = 0);
    void Execute(int options = 0);
    long RecordsAffected() const { return m_recordsAffected; }
    void Close() {}

    bool Temporary() const { return m_name.empty(); }

private:
    friend class Database;
    void RefreshParameters();
    std::vector<vb::Variant> ParameterValues(const std::vector<std::string>& names) const;
    DatabasePtr Db() const;

    std::string m_name;
    std::string m_sql;
    std::weak_ptr<Database> m_database;
    Collection<Parameter> m_parameters{"Parameters"};
    Collection<Field> m_fields{"Fields"};
    dao::Properties m_properties;
    long m_recordsAffected = 0;
    bool m_stored = false;
};

} // namespace dao
