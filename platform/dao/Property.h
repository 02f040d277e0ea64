#pragma once
// Properties of DAO objects: the built-in ones (Name, Type, Size, ...) read
// and written through their object, and user properties stored in the file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/Schema.h"

namespace dao {

class Connection;

// Where an object's user properties are stored.
struct PropertyHome {
    std::weak_ptr<Database> database;
    PropertyOwner kind = PropertyOwner::Database;
    std::string owner;
    std::string sub;
    bool attached = false;
};

class Property {
public:
    Property(std::string name, int type, vb::Variant value);
    // A built-in property: its value is the object's own.
    static PropertyPtr BuiltIn(std::string name, int type, std::function<vb::Variant()> get,
                               std::function<void(const vb::Variant&)> set = {});

    const std::string& Name() const { return m_name; }
    void SetName(std::string name);
    int Type() const { return m_type; }
    void SetType(int type);
    vb::Variant Value() const;
    void SetValue(const vb::Variant& value);
    bool Inherited() const { return false; }
    bool IsBuiltIn() const { return static_cast<bool>(m_get); }

private:
    friend class Properties;
    std::string m_name;
    int m_type = dbText;
    vb::Variant m_value;
    std::function<vb::Variant()> m_get;
    std::function<void(const vb::Variant&)> m_set;
    std::shared_ptr<PropertyHome> m_home; // set once appended
};

class Properties : public Collection<Property> {
public:
    Properties();
    // The object's built-in properties and where its user ones live.
    void Bind(std::function<std::vector<PropertyPtr>()> builtIns,
              std::shared_ptr<PropertyHome> home);
    std::shared_ptr<PropertyHome> Home() const { return m_home; }

    // Stores a property made by CreateProperty (3367 when the name is taken).
    void Append(const PropertyPtr& property);
    // Removes a user property (3270 when missing; built-ins cannot go: 3384).
    void Delete(std::string_view name);
    // Reads the stored properties again when this or another connection
    // may have changed the file since they were read.
    void Refresh();
    // Writes the properties kept in memory once the object is stored.
    void Attach(PropertyOwner kind, std::weak_ptr<Database> database, std::string owner,
                std::string sub = {});

private:
    std::function<std::vector<PropertyPtr>()> m_builtIns;
    std::shared_ptr<PropertyHome> m_home;
    std::vector<PropertyPtr> m_pending; // user properties of an object not stored yet
    bool m_stamped = false;             // read from the file at m_stamp
    std::uint64_t m_stamp = 0;
};

} // namespace dao
