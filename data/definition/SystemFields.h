#pragma once
// Column names every data table reserves, and the logical names by which
// the circulation part asks for its tables, indexes and fields.

#include <string>

namespace kora {

bool IsSystemField(const std::string& fieldName);
bool IsReservedField(const std::string& fieldName);
// "" for a name not in the map; Tables also "" when the main database has
// no table of that name.
std::string Tables(const std::string& name);
std::string Indexes(const std::string& name);
std::string Fields(const std::string& name);

} // namespace kora
