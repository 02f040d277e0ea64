/*
 * Serves an object's properties from two sources: callbacks into the object itself, and user
 * properties kept in memory or in the database through Schema. A PropertyHome shared by the
 * collection and its user properties tells which applies; once it is attached, a new value is
 * written to the database before the copy in memory changes. Bind installs a loader that builds
 * the list, Invalidate has it built again, and Attach writes the waiting properties when their
 * owner gets stored.
 */
#include "platform/dao/Property.h"

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"

namespace dao {

Property::Property(std::string name, int type, vb::Variant value)
    : m_name(std::move(name)), m_type(type), m_value(std::move(value)) {}

// The getter marks a property as built-in for the rest of the code, and m_value is not read for
// it. Without a setter it is read-only, and SetValue raises 3027.
PropertyPtr Property::BuiltIn(std::string name, int type, std::function<vb::Variant()> get,
                              std::function<void(const vb::Variant&)> set) {
    auto property = std::make_shared<Property>(std::move(name), type, vb::Variant());
    property->m_get = std::move(get);
    property->m_set = std::move(set);
    return property;
}

// Name and type can change only while the property is loose. Once it has a home the database knows
// it by this name, so a silent rename would leave the stored copy behind.
void Property::SetName(std::string name) {
    if (m_home || m_get) Raise(3027, "Property", m_name);
    m_name = std::move(name);
}

void Property::SetType(int type) {
    if (m_home || m_get) Raise(3027, "Property", m_name);
    m_type = type;
}

vb::Variant Property::Value() const {
    if (m_get) return m_get();
    return m_value;
}

void Property::SetValue(const vb::Variant& value) {
    if (m_get) {
        if (!m_set) Raise(3027, "Property", m_name);
        m_set(value);
        return;
    }
    // The database is written first, so a raise leaves m_value as it was. While the home is not
    // attached only memory changes, and Attach later writes the latest value.
    if (m_home && m_home->attached) {
        auto database = m_home->database.lock();
        if (!database) Raise(3420, "Property", m_name);
        database->CheckWritable();
        Schema::WriteProperty(database->Conn(), m_home->kind, m_home->owner, m_home->sub,
                              StoredProperty{m_name, m_type, value});
    }
    m_value = value;
}

Properties::Properties() : Collection<Property>("Properties", 3270) {}

void Properties::Bind(std::function<std::vector<PropertyPtr>()> builtIns,
                      std::shared_ptr<PropertyHome> home) {
    m_builtIns = std::move(builtIns);
    m_home = std::move(home);
    // The loader captures this, so the collection has to stay at its address after Bind.
    SetLoader([this](std::vector<PropertyPtr>& list) {
        // This assigns the whole list, so it must come before the user properties are pushed.
        if (m_builtIns) list = m_builtIns();
        auto database = m_home ? m_home->database.lock() : nullptr;
        // The mark stays false unless the database was really read, which makes Refresh reload a
        // list built from m_pending.
        m_stamped = false;
        if (m_home && m_home->attached && database && database->IsOpen()) {
            for (auto& stored : Schema::ReadProperties(database->Conn(), m_home->kind,
                                                       m_home->owner, m_home->sub)) {
                auto property = std::make_shared<Property>(stored.name, stored.type, stored.value);
                property->m_home = m_home;
                list.push_back(property);
            }
            m_stamp = database->Conn().ChangeStamp();
            m_stamped = true;
        } else {
            for (auto& pending : m_pending)
                list.push_back(pending);
        }
    });
}

void Properties::Refresh() {
    // Read at stamp 7 and still at 7, the list is kept; at 8 it is dropped.
    if (m_stamped) {
        auto database = m_home ? m_home->database.lock() : nullptr;
        if (database && database->IsOpen() && database->Conn().ChangeStamp() == m_stamp) return;
    }
    Invalidate();
}

void Properties::Append(const PropertyPtr& property) {
    if (!property || property->m_get) Raise(3367, "Properties");
    if (property->m_name.empty()) Raise(3125, "Properties");
    // The list is loaded afresh before the name check, so that a name stored meanwhile by another
    // connection counts as taken.
    Invalidate();
    if (Find(property->m_name)) Raise(3367, "Properties", property->m_name);
    if (m_home && m_home->attached) {
        auto database = m_home->database.lock();
        if (!database) Raise(3420, "Properties");
        database->CheckWritable();
        Schema::WriteProperty(
            database->Conn(), m_home->kind, m_home->owner, m_home->sub,
            StoredProperty{property->m_name, property->m_type, property->m_value});
    } else {
        m_pending.push_back(property);
    }
    // Sharing the home makes later SetValue calls write through. The list that Find loaded lacks
    // the new property, hence the second Invalidate.
    property->m_home = m_home;
    Invalidate();
}

void Properties::Delete(std::string_view name) {
    Invalidate();
    PropertyPtr property = Item(name);
    if (property->m_get) Raise(3384, "Properties", name);
    if (m_home && m_home->attached) {
        auto database = m_home->database.lock();
        if (!database) Raise(3420, "Properties");
        database->CheckWritable();
        Schema::DeleteProperty(database->Conn(), m_home->kind, m_home->owner, m_home->sub,
                               property->m_name);
    } else {
        // Comparing pointers works because the loader lists the pending objects themselves, not
        // copies.
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
            if (*it == property) {
                m_pending.erase(it);
                break;
            }
    }
    Invalidate();
}

void Properties::Attach(PropertyOwner kind, std::weak_ptr<Database> database, std::string owner,
                        std::string sub) {
    // The home is changed in place, so properties already sharing it follow a new owner name at
    // once, as after QueryDef::SetName.
    if (!m_home) m_home = std::make_shared<PropertyHome>();
    m_home->kind = kind;
    m_home->database = database;
    m_home->owner = std::move(owner);
    m_home->sub = std::move(sub);
    m_home->attached = true;
    auto db = database.lock();
    if (db) {
        for (auto& pending : m_pending)
            Schema::WriteProperty(
                db->Conn(), kind, m_home->owner, m_home->sub,
                StoredProperty{pending->m_name, pending->m_type, pending->m_value});
    }
    m_pending.clear();
    Invalidate();
}

} // namespace dao
