/*
 * Implements one field object that serves in three states, told apart by two weak pointers: free
 * (neither set), part of a stored table (m_table) or a column of a recordset (m_recordset).
 * Definition setters change m_info directly on a free field, but for a table field they go through
 * the owning database's Schema first. Values are not kept here: reads and writes, chunks included,
 * are passed to the recordset by column number. The property collection is built on first use and
 * calls back into these same getters and setters.
 */
#include "platform/dao/Field.h"

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"

namespace dao {

Field::Field(FieldInfo info) : m_info(std::move(info)) {}

// Common path of the definition setters, which pass a full copy of m_info with one member altered.
// m_info is replaced only after UpdateField returns, so if the write raises, the field still shows
// the stored definition.
void Field::ApplyChange(const FieldInfo& changed) {
    auto table = m_table.lock();
    if (!table) {
        m_info = changed;
        return;
    }
    auto database = table->OwnerDatabase();
    // The table can outlive its database; with nowhere to store the change, it is refused rather
    // than made in memory only.
    if (!database) Raise(3420, "Field", m_info.name);
    database->CheckWritable();
    database->Definitions().UpdateField(database->Conn(), table->Name(), changed);
    m_info = changed;
}

void Field::SetName(const std::string& name) {
    if (!m_recordset.expired()) Raise(3027, "Field", m_info.name);
    auto table = m_table.lock();
    if (table) {
        auto database = table->OwnerDatabase();
        if (!database) Raise(3420, "Field", m_info.name);
        database->CheckWritable();
        // RenameField finds the column by its old name, so m_info.name must not change before this
        // call.
        database->Definitions().RenameField(database->Conn(), table->Name(), m_info.name, name);
        // Properties already built are keyed by table and field name, so they are attached again
        // under the new one.
        if (m_properties) m_properties->Attach(PropertyOwner::Field, database, table->Name(), name);
    }
    m_info.name = name;
}

// Only a free field can change type.
void Field::SetType(int type) {
    if (!m_table.expired() || !m_recordset.expired()) Raise(3219, "Field", m_info.name);
    if (type < dbBoolean || type > dbMemo) Raise(3259, "Field", std::to_string(type));
    m_info.type = type;
    // Text keeps the size it had; another type overwrites it with its default, so a size set
    // before the type is lost.
    if (type != dbText) m_info.size = DefaultFieldSize(type);
    // Bits 1 and 2 exclude each other: Text and Memo carry 2, other types 1, and the remaining
    // bits are kept. For example, attributes 17 become (17 & ~1) | 2 = 18 when the type turns to
    // Text.
    m_info.attributes = type == dbText || type == dbMemo ? (m_info.attributes & ~1) | 2
                                                         : (m_info.attributes & ~2) | 1;
}

int Field::Size() const {
    return m_info.size;
}

void Field::SetSize(int size) {
    if (!m_table.expired() || !m_recordset.expired()) Raise(3219, "Field", m_info.name);
    // The limit applies to Text alone, and both 0 and 255 are accepted.
    if (m_info.type == dbText && (size < 0 || size > 255))
        Raise(3372, "Field", std::to_string(size));
    m_info.size = size;
}

int Field::Attributes() const {
    int attributes = m_info.attributes;
    // The updatable flag is worked out at each call: a table field has it regardless of
    // m_updatable, a recordset field only when m_updatable is set.
    if (!m_table.expired() || (!m_recordset.expired() && m_updatable))
        attributes |= dbUpdatableField;
    return attributes;
}

void Field::SetAttributes(int attributes) {
    if (!m_table.expired() || !m_recordset.expired()) Raise(3219, "Field", m_info.name);
    // The flag is derived in Attributes(), so it is stripped here and never stored from a caller's
    // value.
    m_info.attributes = attributes & ~dbUpdatableField;
}

void Field::SetRequired(bool required) {
    FieldInfo changed = m_info;
    changed.required = required;
    ApplyChange(changed);
}

void Field::SetAllowZeroLength(bool allow) {
    FieldInfo changed = m_info;
    changed.allowZeroLength = allow;
    ApplyChange(changed);
}

void Field::SetDefaultValue(const std::string& value) {
    FieldInfo changed = m_info;
    changed.defaultValue = value;
    ApplyChange(changed);
}

void Field::SetValidationRule(const std::string& rule) {
    FieldInfo changed = m_info;
    changed.validationRule = rule;
    ApplyChange(changed);
}

void Field::SetValidationText(const std::string& text) {
    FieldInfo changed = m_info;
    changed.validationText = text;
    ApplyChange(changed);
}

// Both the recordset and the column must allow updates. A field outside a recordset gives false,
// even a table field whose Attributes() include the updatable flag.
bool Field::DataUpdatable() const {
    auto recordset = m_recordset.lock();
    if (!recordset) return false;
    return recordset->Updatable() && m_updatable;
}

vb::Variant Field::Value() const {
    auto recordset = m_recordset.lock();
    if (!recordset) Raise(3219, "Field", m_info.name);
    return recordset->ColumnValue(m_column);
}

void Field::SetValue(const vb::Variant& value) {
    auto recordset = m_recordset.lock();
    if (!recordset) Raise(3219, "Field", m_info.name);
    recordset->SetColumnValue(m_column, value);
}

vb::Variant Field::GetChunk(long offset, long bytes) const {
    vb::Variant value = Value();
    // Null is returned before the range check, so a negative offset raises 3219 only when there is
    // a value.
    if (value.IsNull()) return value;
    if (offset < 0 || bytes < 0) Raise(3219, "Field", m_info.name);
    auto start = static_cast<std::size_t>(offset);
    if (value.IsArray()) {
        auto data = value.ToBytes();
        if (start >= data.size()) return vb::Variant(vb::Bytes{});
        // The end is cut to the data: with 10 bytes, offset 8 and a count of 5, end is min(10, 13)
        // = 10 and two bytes come back. An offset at or past the end gives an empty value, which
        // lets a caller read until nothing is returned.
        auto end = std::min(data.size(), start + static_cast<std::size_t>(bytes));
        return vb::Variant(vb::Bytes(data.begin() + static_cast<std::ptrdiff_t>(start),
                                     data.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    std::string text = value.ToString();
    if (start >= text.size()) return vb::Variant(std::string());
    // substr shortens a count that runs past the end, but throws for a start beyond it, hence the
    // test above.
    return vb::Variant(text.substr(start, static_cast<std::size_t>(bytes)));
}

// Reads the whole current value, adds the piece and writes it all back, so each call costs more as
// the value grows. Null counts as empty, and a field without a recordset raises 3219 at the first
// read.
void Field::AppendChunk(const vb::Variant& data) {
    vb::Variant current = Value();
    if (m_info.type == dbLongBinary || m_info.type == dbBinary) {
        vb::Bytes bytes = current.IsNull() ? vb::Bytes{} : current.ToBytes();
        vb::Bytes more = data.ToBytes();
        bytes.insert(bytes.end(), more.begin(), more.end());
        SetValue(vb::Variant(bytes));
    } else {
        std::string text = current.IsNull() ? std::string() : current.ToString();
        // A byte array added to a text value is taken byte for byte as characters.
        text += data.IsArray() ? [&] {
            auto b = data.ToBytes();
            return std::string(b.begin(), b.end());
        }()
                               : data.ToString();
        SetValue(vb::Variant(text));
    }
}

dao::Properties& Field::Properties() {
    if (!m_properties) {
        m_properties = std::make_unique<dao::Properties>();
        // The collection is owned by this field, so its callback holds a weak pointer; a shared
        // one would form a cycle and keep the field alive forever.
        std::weak_ptr<Field> self = weak_from_this();
        auto home = std::make_shared<PropertyHome>();
        home->kind = PropertyOwner::Field;
        // Only a field of a live table gets a home with database, table and field name; otherwise
        // the home stays unattached.
        if (auto table = m_table.lock()) {
            home->database = table->OwnerDatabase();
            home->owner = table->Name();
            home->sub = m_info.name;
            home->attached = true;
        }
        m_properties->Bind(
            [self]() {
                std::vector<PropertyPtr> list;
                auto field = self.lock();
                // Once the field is gone the list is simply empty.
                if (!field) return list;
                auto f = field.get();
                list.push_back(Property::BuiltIn(
                    "Name", dbText, [f] { return vb::Variant(f->Name()); },
                    [f](const vb::Variant& v) { f->SetName(v.ToString()); }));
                list.push_back(Property::BuiltIn(
                    "Type", dbInteger, [f] { return vb::Variant(std::int16_t(f->Type())); }));
                list.push_back(
                    Property::BuiltIn("Size", dbLong, [f] { return vb::Variant(f->Size()); }));
                list.push_back(Property::BuiltIn("Attributes", dbLong,
                                                 [f] { return vb::Variant(f->Attributes()); }));
                list.push_back(Property::BuiltIn("OrdinalPosition", dbInteger, [f] {
                    return vb::Variant(std::int16_t(f->OrdinalPosition()));
                }));
                list.push_back(Property::BuiltIn(
                    "Required", dbBoolean, [f] { return vb::Variant(f->Required()); },
                    [f](const vb::Variant& v) { f->SetRequired(v.ToBool()); }));
                list.push_back(Property::BuiltIn(
                    "AllowZeroLength", dbBoolean, [f] { return vb::Variant(f->AllowZeroLength()); },
                    [f](const vb::Variant& v) { f->SetAllowZeroLength(v.ToBool()); }));
                list.push_back(Property::BuiltIn(
                    "DefaultValue", dbText, [f] { return vb::Variant(f->DefaultValue()); },
                    [f](const vb::Variant& v) { f->SetDefaultValue(v.ToString()); }));
                list.push_back(Property::BuiltIn(
                    "ValidationRule", dbText, [f] { return vb::Variant(f->ValidationRule()); },
                    [f](const vb::Variant& v) { f->SetValidationRule(v.ToString()); }));
                list.push_back(Property::BuiltIn(
                    "ValidationText", dbText, [f] { return vb::Variant(f->ValidationText()); },
                    [f](const vb::Variant& v) { f->SetValidationText(v.ToString()); }));
                if (f->Type() == dbText || f->Type() == dbMemo)
                    list.push_back(Property::BuiltIn("CollatingOrder", dbLong,
                                                     [] { return vb::Variant(1033); }));
                list.push_back(Property::BuiltIn("SourceTable", dbText,
                                                 [f] { return vb::Variant(f->SourceTable()); }));
                list.push_back(Property::BuiltIn("SourceField", dbText,
                                                 [f] { return vb::Variant(f->SourceField()); }));
                // Value is listed for recordset fields only, since reading it elsewhere would
                // raise 3219.
                if (!f->m_recordset.expired())
                    list.push_back(Property::BuiltIn(
                        "Value", 0, [f] { return f->Value(); },
                        [f](const vb::Variant& v) { f->SetValue(v); }));
                return list;
            },
            home);
    }
    return *m_properties;
}

} // namespace dao
