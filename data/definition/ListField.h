#pragma once
// One column of a record list.

#include "platform/vb/Collection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kora {

class ListField : public vb::Object {
public:
    std::int16_t Index = 0;
    std::string Name;
    std::string FieldLabel;
    std::int16_t FieldLen = 0;
    double FieldTotal = 0;
    std::int16_t ListTotal = 0;
    std::string Table;
    std::string TableIndex;
    std::string TableField;
    std::string Alias;
    std::int16_t FldType = 0;
    std::int16_t FldSize = 0;

    // The recordset column read for this list column.
    std::string Fieldname() const { return Alias.empty() ? Name : Alias; }
    void Fieldname(const std::string& name) { Name = name; }
};

using ListFieldRef = std::shared_ptr<ListField>;
using ListCollection = vb::BasicCollection<ListFieldRef>;

} // namespace kora
