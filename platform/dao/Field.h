#pragma once
// A field: of a table definition (its description), of an index (a name and
// an order) or of a recordset (the current record's value).

#include <memory>
#include <string>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/Property.h"
#include "platform/dao/Schema.h"

namespace dao {

class Field : public std::enable_shared_from_this<Field> {
public:
    explicit Field(FieldInfo info);

    const std::string& Name() const { return m_info.name; }
    void SetName(const std::string& name);
    int Type() const { return m_info.type; }
    void SetType(int type);
    int Size() const;
    void SetSize(int size);
    int Attributes() const;
    void SetAttributes(int attributes);
    int OrdinalPosition() const { return m_ordinal; }
    void SetOrdinalPosition(int ordinal) { m_ordinal = ordinal; }
    bool Required() const { return m_info.required; }
    void SetRequired(bool required);
    bool AllowZeroLength() const { return m_info.allowZeroLength; }
    void SetAllowZeroLength(bool allow);
    const std::string& DefaultValue() const { return m_info.defaultValue; }
    void SetDefaultValue(const std::string& value);
    const std::string& ValidationRule() const { return m_info.validationRule; }
    void SetValidationRule(const std::string& rule);
    const std::string& ValidationText() const { return m_info.validationText; }
    void SetValidationText(const std::string& text);
    // Text compares in the general order every database is made with.
    int CollatingOrder() const { return dbSortGeneral; }
    const std::string& SourceTable() const { return m_sourceTable; }
    const std::string& SourceField() const { return m_sourceField; }
    bool DataUpdatable() const;

    // The value in the current record (recordset fields only; 3219 otherwise).
    vb::Variant Value() const;
    void SetValue(const vb::Variant& value);
    // Pieces of a Memo or Long Binary value.
    vb::Variant GetChunk(long offset, long bytes) const;
    void AppendChunk(const vb::Variant& data);

    dao::Properties& Properties();
    const FieldInfo& Info() const { return m_info; }

private:
    friend class Recordset;
    friend class QueryDef;
    friend class TableDef;
    friend class Index;
    void ApplyChange(const FieldInfo& changed);

    FieldInfo m_info;
    int m_ordinal = 0;
    std::string m_sourceTable;
    std::string m_sourceField;
    bool m_updatable = true;
    bool m_descending = false; // index fields
    std::weak_ptr<Recordset> m_recordset;
    int m_column = -1;
    std::weak_ptr<TableDef> m_table; // set when the field belongs to a stored table
    std::unique_ptr<dao::Properties> m_properties;
};

} // namespace dao
