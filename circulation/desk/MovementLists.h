#pragma once
// The statement behind a desk movement list: a named query definition of
// the database (or the engine's built-in one) expanded with the list's key
// text ("#COD#code#", "#INV#inventory#", ...).

#include <string>

namespace kora::desk {

// "" when the definition is missing or its expansion was refused.
std::string MovementListSql(const std::string& queryName, const std::string& keyText);

} // namespace kora::desk
