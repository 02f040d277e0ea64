/*
 * Declares an index as an IndexInfo for name and flags beside a lockable list of Field objects.
 * TableDef, as a friend, can bind it to a table with Attach, after which changes are refused while
 * that table lives.
 */
#pragma once
// An index of a table: ordered fields ("-" before a name for descending) and
// Jet's flags.

#include <memory>
#include <string>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/Field.h"
#include "platform/dao/Property.h"

namespace dao {

class IndexFields : public Collection<Field> {
public:
    IndexFields() : Collection<Field>("Fields") {}
    void Append(const FieldPtr& field);
    void Delete(std::string_view name);
    // Set at the end of Index::Attach; while true, Append and Delete raise 3219.
    bool m_locked = false;
};

class Index : public std::enable_shared_from_this<Index> {
public:
    explicit Index(std::string name);

    const std::string& Name() const { return m_info.name; }
    void SetName(const std::string& name);
    IndexFields& Fields() { return m_fields; }
    FieldPtr Fields(std::string_view name) { return m_fields(name); }
    FieldPtr Fields(int position) { return m_fields(position); }
    // DAO's text form of the field list: "+A;-B".
    std::string FieldsText() const;
    void SetFieldsText(std::string_view text);
    FieldPtr CreateField(const std::string& name, int type = 0, int size = 0);
    bool Primary() const { return m_info.primary; }
    void SetPrimary(bool value);
    bool Unique() const { return m_info.unique; }
    void SetUnique(bool value);
    bool Required() const { return m_info.required; }
    void SetRequired(bool value);
    bool IgnoreNulls() const { return m_info.ignoreNulls; }
    void SetIgnoreNulls(bool value);
    bool Clustered() const { return m_info.clustered; }
    void SetClustered(bool value);
    bool Foreign() const { return m_info.foreign; }
    dao::Properties& Properties();

    IndexInfo Info() const;

private:
    friend class TableDef;
    void Attach(const IndexInfo& info, std::weak_ptr<TableDef> table);
    void CheckChangeable() const;

    // Its own field list is what Attach was given; m_fields is the current one, and Info() merges
    // the two.
    IndexInfo m_info;
    IndexFields m_fields;
    // Weak, so that an index does not keep its table alive; empty until Attach.
    std::weak_ptr<TableDef> m_table;
    std::unique_ptr<dao::Properties> m_properties;
};

} // namespace dao
