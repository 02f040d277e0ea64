/*
 * Models a table definition that is either free, with its fields and indexes held only in memory,
 * or attached to a database, whose catalogue then holds the truth. On an attached table, changes
 * to fields, indexes or the name are written to the catalogue first, and the cached lists are then
 * invalidated so that they load again. Methods ask OwnerDatabase which of the two states applies.
 * Create sets up the callbacks that carry out appends and deletes, and AttachTo adds the loaders
 * that read the catalogue.
 */
#include "platform/dao/TableDef.h"

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"

namespace dao {

TableDef::TableDef(std::string name) : m_name(std::move(name)) {}

// Init cannot run in the constructor: weak_from_this gives an empty pointer until a shared_ptr
// owns the object. A table made without Create would lack its append and delete callbacks.
TableDefPtr TableDef::Create(std::string name) {
    auto table = std::make_shared<TableDef>(std::move(name));
    table->Init();
    return table;
}

void TableDef::Init() {
    // The callbacks are stored inside the table's own members, so a strong reference here would
    // form a cycle and the table would never be freed.
    std::weak_ptr<TableDef> self = weak_from_this();
    m_fields.m_append = [self](const FieldPtr& field) {
        auto table = self.lock();
        if (!field || field->Name().empty()) Raise(3265, "Fields");
        // Checked ahead of the split below, so a duplicate name raises 3191 for free and attached
        // tables alike.
        if (table->m_fields.Find(field->Name())) Raise(3191, "Fields", field->Name());
        // The catalogue takes only the field's description. The caller's Field object does not
        // join the list; the next load builds a new one from the catalogue.
        if (auto database = table->OwnerDatabase()) {
            database->CheckWritable();
            database->Definitions().AddField(database->Conn(), table->m_name, field->Info());
            table->m_fields.Invalidate();
            table->m_indexes.Invalidate();
            return;
        }
        // Ordinal 0 counts as not set, so the field takes the next position: the third field
        // appended gets 2. An ordinal set beforehand is kept, though the field still goes to the
        // end of the list.
        if (field->m_ordinal == 0) field->m_ordinal = table->m_fields.Count();
        table->m_fields.Items().push_back(field);
    };
    m_fields.m_delete = [self](std::string_view name) {
        auto table = self.lock();
        // An attached table does not look the name up here but hands it straight to the catalogue;
        // the search below serves free tables only.
        if (auto database = table->OwnerDatabase()) {
            database->CheckWritable();
            database->Definitions().DropField(database->Conn(), table->m_name, name);
            table->m_fields.Invalidate();
            return;
        }
        auto& items = table->m_fields.Items();
        for (auto it = items.begin(); it != items.end(); ++it)
            if (SameName((*it)->Name(), name)) {
                // Erasing invalidates the iterator, so the loop must be left at once.
                items.erase(it);
                return;
            }
        Raise(3265, "Fields", name);
    };
    m_indexes.m_append = [self](const IndexPtr& index) {
        auto table = self.lock();
        if (!index || index->Name().empty()) Raise(3265, "Indexes");
        if (table->m_indexes.Find(index->Name())) Raise(3284, "Indexes", index->Name());
        // As with fields, only the description is written, and the list is rebuilt from the
        // catalogue.
        if (auto database = table->OwnerDatabase()) {
            database->CheckWritable();
            database->Definitions().AddIndex(database->Conn(), table->m_name, index->Info());
            table->m_indexes.Invalidate();
            return;
        }
        table->m_indexes.Items().push_back(index);
    };
    m_indexes.m_delete = [self](std::string_view name) {
        auto table = self.lock();
        if (auto database = table->OwnerDatabase()) {
            database->CheckWritable();
            database->Definitions().DropIndex(database->Conn(), table->m_name, name);
            table->m_indexes.Invalidate();
            return;
        }
        auto& items = table->m_indexes.Items();
        for (auto it = items.begin(); it != items.end(); ++it)
            if (SameName((*it)->Name(), name)) {
                items.erase(it);
                return;
            }
        Raise(3265, "Indexes", name);
    };
    auto home = std::make_shared<PropertyHome>();
    home->kind = PropertyOwner::Table;
    m_properties.Bind(
        [self]() {
            std::vector<PropertyPtr> list;
            auto table = self.lock();
            if (!table) return list;
            auto t = table.get();
            // Name is the one property here given a setter. It goes through SetName, so assigning
            // it on an attached table renames the table in the catalogue too.
            list.push_back(Property::BuiltIn(
                "Name", dbText, [t] { return vb::Variant(t->Name()); },
                [t](const vb::Variant& v) { t->SetName(v.ToString()); }));
            list.push_back(Property::BuiltIn("Attributes", dbLong,
                                             [t] { return vb::Variant(t->Attributes()); }));
            list.push_back(
                Property::BuiltIn("Connect", dbText, [t] { return vb::Variant(t->Connect()); }));
            list.push_back(Property::BuiltIn("SourceTableName", dbText,
                                             [t] { return vb::Variant(t->SourceTableName()); }));
            list.push_back(Property::BuiltIn("Updatable", dbBoolean,
                                             [t] { return vb::Variant(t->Updatable()); }));
            // Decided when the list is built: a free table has no rows to count and so does not
            // show this property.
            if (t->Stored())
                list.push_back(Property::BuiltIn("RecordCount", dbLong, [t] {
                    return vb::Variant(static_cast<int>(t->RecordCount()));
                }));
            return list;
        },
        home);
}

// The database is set first because the loaders reach the catalogue through Info, which asks for
// it. Invalidating drops what was collected in memory, so the table must already be in the
// catalogue under m_name; otherwise the next load raises 3265.
void TableDef::AttachTo(const DatabasePtr& database) {
    m_database = database;
    std::weak_ptr<TableDef> self = weak_from_this();
    m_fields.SetLoader([self](std::vector<FieldPtr>& list) {
        if (auto table = self.lock()) table->LoadFields(list);
    });
    m_indexes.SetLoader([self](std::vector<IndexPtr>& list) {
        if (auto table = self.lock()) table->LoadIndexes(list);
    });
    m_fields.Invalidate();
    m_indexes.Invalidate();
    m_properties.Attach(PropertyOwner::Table, database, m_name);
}

// Returns a copy in both states, so the caller's description does not change with later edits to
// the catalogue. For a free table it is put together from the current lists and carries only name,
// fields and indexes.
TableInfo TableDef::Info() const {
    if (auto database = OwnerDatabase()) {
        if (const TableInfo* stored = database->Definitions().FindTable(m_name)) return *stored;
        Raise(3265, "TableDefs", m_name);
    }
    TableInfo info;
    info.name = m_name;
    for (const auto& field : m_fields)
        info.fields.push_back(field->Info());
    for (const auto& index : m_indexes)
        info.indexes.push_back(index->Info());
    return info;
}

void TableDef::LoadFields(std::vector<FieldPtr>& list) {
    TableInfo info = Info();
    int ordinal = 0;
    for (const auto& f : info.fields) {
        auto field = std::make_shared<Field>(f);
        // Ordinals follow the catalogue's order from 0, whatever number a field had before it was
        // stored.
        field->m_ordinal = ordinal++;
        // The table's list owns the field, so the way back to the table is a weak reference.
        field->m_table = weak_from_this();
        field->m_sourceTable = info.name;
        field->m_sourceField = f.name;
        list.push_back(field);
    }
}

void TableDef::LoadIndexes(std::vector<IndexPtr>& list) {
    TableInfo info = Info();
    for (const auto& i : info.indexes) {
        auto index = std::make_shared<Index>(i.name);
        index->Attach(i, weak_from_this());
        list.push_back(index);
    }
}

void TableDef::SetName(const std::string& name) {
    if (auto database = OwnerDatabase()) {
        database->CheckWritable();
        // The rename needs the old name, so m_name changes only afterwards; if the catalogue
        // raises an error, the object keeps its old name.
        database->Definitions().RenameTable(database->Conn(), m_name, name);
        m_name = name;
        // The properties were attached under the old name and must be tied to the new one.
        m_properties.Attach(PropertyOwner::Table, database, m_name);
        m_fields.Invalidate();
        m_indexes.Invalidate();
        database->TableDefs().Invalidate();
        return;
    }
    m_name = name;
}

// The system flag is worked out from the name at each call and not kept in m_attributes, so a
// rename can change the answer.
std::int32_t TableDef::Attributes() const {
    if (Schema::IsSystemName(m_name)) return m_attributes | dbSystemObject;
    return m_attributes;
}

// Attributes can be set only while the table is free; afterwards this raises 3219.
void TableDef::SetAttributes(std::int32_t attributes) {
    if (Stored()) Raise(3219, "TableDef", m_name);
    m_attributes = attributes;
}

// A free table counts as updatable, since no database restricts it.
bool TableDef::Updatable() const {
    auto database = OwnerDatabase();
    return !database || database->Updatable();
}

// Makes a free field that joins the table only when appended to its fields. Size 0 selects the
// type's default. For text, 255 is accepted while 256 or -1 raises 3372; other types have no size
// check here.
FieldPtr TableDef::CreateField(const std::string& name, int type, int size) {
    FieldInfo info;
    info.name = name;
    info.type = type;
    info.size = size > 0 ? size : DefaultFieldSize(type);
    info.attributes = type == dbText || type == dbMemo ? dbVariableField : dbFixedField;
    if (type < dbBoolean || type > dbMemo) Raise(3259, "TableDef", std::to_string(type));
    if (type == dbText && (size < 0 || size > 255)) Raise(3372, "TableDef", std::to_string(size));
    return std::make_shared<Field>(info);
}

IndexPtr TableDef::CreateIndex(const std::string& name) {
    return std::make_shared<Index>(name);
}

PropertyPtr TableDef::CreateProperty(const std::string& name, int type, const vb::Variant& value) {
    return std::make_shared<Property>(name, type, value);
}

// Counts the rows with a query at each call, so the result is current but costs a statement. A
// free table gives 0.
long TableDef::RecordCount() const {
    auto database = OwnerDatabase();
    if (!database) return 0;
    auto st = database->Conn().Prepare("SELECT count(*) FROM " + Quote(m_name));
    return st.Step() ? static_cast<long>(st.Int(0)) : 0;
}

// Only an attached table has rows to open; a free one raises 3219. The database does the opening,
// by the table's current name.
RecordsetPtr TableDef::OpenRecordset(int type, int options) {
    auto database = OwnerDatabase();
    if (!database) Raise(3219, "TableDef", m_name);
    return database->OpenRecordset(m_name, type, options);
}

} // namespace dao
