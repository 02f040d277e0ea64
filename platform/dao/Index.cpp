/*
 * Keeps an index in one of two states: free, with flags and fields open to change, or attached to
 * a living table, where setters raise 3219. A free index is filled through the setters and the
 * "+A;-B" text, which becomes Field objects by way of CreateField and Append. Attach goes the
 * other way: it takes a finished IndexInfo and the table's own field definitions, then locks the
 * list. Info turns either state back into an IndexInfo.
 */
#include "platform/dao/Index.h"

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/TableDef.h"

namespace dao {

void IndexFields::Append(const FieldPtr& field) {
    if (m_locked) Raise(3219, "Fields");
    // The null test has to come first, because the name is read through the pointer here and again
    // in Find below.
    if (!field || field->Name().empty()) Raise(3265, "Fields");
    if (Find(field->Name())) Raise(3191, "Fields", field->Name());
    m_items.push_back(field);
}

void IndexFields::Delete(std::string_view name) {
    if (m_locked) Raise(3219, "Fields");
    // Append refuses a second field of the same name, so the first match is enough. The erase
    // invalidates the iterator, hence the return straight after it.
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (SameName((*it)->Name(), name)) {
            m_items.erase(it);
            return;
        }
    Raise(3265, "Fields", name);
}

Index::Index(std::string name) {
    m_info.name = std::move(name);
}

void Index::CheckChangeable() const {
    // A new index has an empty weak pointer, which counts as expired, so changes pass until Attach
    // sets a table that is still alive.
    if (!m_table.expired()) Raise(3219, "Index", m_info.name);
}

void Index::SetName(const std::string& name) {
    CheckChangeable();
    m_info.name = name;
}

std::string Index::FieldsText() const {
    std::string text;
    for (const auto& field : m_fields) {
        if (!text.empty()) text += ';';
        text += field->m_descending ? '-' : '+';
        text += field->Name();
    }
    return text;
}

void Index::SetFieldsText(std::string_view text) {
    CheckChangeable();
    m_fields.Items().clear();
    std::size_t start = 0;
    std::string all(text);
    // With "A;-B" (4 characters) the parts start at 0 and 2; the last part sets end to 4 and start
    // to 5, which ends the loop.
    while (start <= all.size()) {
        std::size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string part = all.substr(start, end - start);
        while (!part.empty() && part.front() == ' ')
            part.erase(0, 1);
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        // Blank parts are skipped, so "A;;B;" gives just A and B, and an empty text leaves an
        // index without fields. A repeated name makes Append raise 3191.
        if (!part.empty()) m_fields.Append(CreateField(part));
        start = end + 1;
    }
}

// Makes a field without adding it to the list; that takes a separate Append. Type 0 keeps the
// default of FieldInfo, and size 0 takes the default size for the type.
FieldPtr Index::CreateField(const std::string& name, int type, int size) {
    FieldInfo info;
    std::string plain = name;
    bool descending = false;
    // One leading sign is taken off as the direction: "-B" becomes B descending, while "+B" and
    // "B" both become B ascending.
    if (!plain.empty() && (plain[0] == '-' || plain[0] == '+')) {
        descending = plain[0] == '-';
        plain.erase(0, 1);
    }
    info.name = plain;
    if (type) info.type = type;
    // The type must be settled before this line, since the default size depends on it.
    info.size = size ? size : DefaultFieldSize(info.type);
    auto field = std::make_shared<Field>(info);
    field->m_descending = descending;
    if (descending) field->m_info.attributes |= dbDescending;
    return field;
}

void Index::SetPrimary(bool value) {
    CheckChangeable();
    m_info.primary = value;
}
void Index::SetUnique(bool value) {
    CheckChangeable();
    m_info.unique = value;
}
void Index::SetRequired(bool value) {
    CheckChangeable();
    m_info.required = value;
}
void Index::SetIgnoreNulls(bool value) {
    CheckChangeable();
    m_info.ignoreNulls = value;
}
void Index::SetClustered(bool value) {
    CheckChangeable();
    m_info.clustered = value;
}

IndexInfo Index::Info() const {
    IndexInfo info = m_info;
    // Append and Delete change m_fields but not m_info.fields, so the list is rebuilt from the
    // Field objects. Either mark of a descending field, the member or the attribute bit, is
    // enough.
    info.fields.clear();
    for (const auto& field : m_fields)
        info.fields.push_back(
            IndexField{field->Name(), field->m_descending || (field->Attributes() & dbDescending)});
    return info;
}

void Index::Attach(const IndexInfo& info, std::weak_ptr<TableDef> table) {
    m_info = info;
    m_table = table;
    // Append refuses a locked list, so the lock is lifted for the refill and set again at the end,
    // also when the index was attached before.
    m_fields.m_locked = false;
    m_fields.Items().clear();
    auto owner = table.lock();
    for (const auto& f : info.fields) {
        FieldInfo fi;
        fi.name = f.name;
        if (owner) {
            // The found definition points into ti, so it is copied into fi while ti is still in
            // scope. Without a living table, or without a match there, the field has just its name
            // and the defaults.
            TableInfo ti = owner->Info();
            if (const FieldInfo* real = ti.FindField(f.name)) fi = *real;
        }
        // This must follow the copy from the table's definition, which overwrites the attributes.
        if (f.descending) fi.attributes |= dbDescending;
        auto field = std::make_shared<Field>(fi);
        field->m_descending = f.descending;
        m_fields.Append(field);
    }
    m_fields.m_locked = true;
}

dao::Properties& Index::Properties() {
    if (!m_properties) {
        m_properties = std::make_unique<dao::Properties>();
        // The home is filled at the first call alone, from the table and name as they are then.
        auto home = std::make_shared<PropertyHome>();
        home->kind = PropertyOwner::Index;
        if (auto table = m_table.lock()) {
            home->database = table->OwnerDatabase();
            home->owner = table->Name();
            home->sub = m_info.name;
            home->attached = true;
        }
        // The index owns the property list, so the callback takes a weak pointer and does not keep
        // its own owner alive. Once the index is gone the callback yields an empty list.
        std::weak_ptr<Index> self = weak_from_this();
        m_properties->Bind(
            [self]() {
                std::vector<PropertyPtr> list;
                auto index = self.lock();
                if (!index) return list;
                auto i = index.get();
                list.push_back(
                    Property::BuiltIn("Name", dbText, [i] { return vb::Variant(i->Name()); }));
                list.push_back(Property::BuiltIn("Primary", dbBoolean,
                                                 [i] { return vb::Variant(i->Primary()); }));
                list.push_back(Property::BuiltIn("Unique", dbBoolean,
                                                 [i] { return vb::Variant(i->Unique()); }));
                list.push_back(Property::BuiltIn("Required", dbBoolean,
                                                 [i] { return vb::Variant(i->Required()); }));
                list.push_back(Property::BuiltIn("IgnoreNulls", dbBoolean,
                                                 [i] { return vb::Variant(i->IgnoreNulls()); }));
                list.push_back(Property::BuiltIn("Clustered", dbBoolean,
                                                 [i] { return vb::Variant(i->Clustered()); }));
                list.push_back(Property::BuiltIn("Foreign", dbBoolean,
                                                 [i] { return vb::Variant(i->Foreign()); }));
                list.push_back(Property::BuiltIn("Fields", dbText,
                                                 [i] { return vb::Variant(i->FieldsText()); }));
                return list;
            },
            home);
    }
    return *m_properties;
}

} // namespace dao
