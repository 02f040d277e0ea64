#pragma once
// Numbered text properties: a long definition stored on the database, a
// table definition or a query definition as text properties "<Name>1",
// "<Name>2", ... of 2048 characters each.

#include "platform/dao/DaoTypes.h"

#include <string>

namespace kora {

inline constexpr std::size_t PropertyChunkSize = 2048;

// The stored value; "" when the holder is absent or has no chunk 1.
std::string GetDbProperty(const dao::DatabasePtr& holder, const std::string& name);
std::string GetDbProperty(const dao::TableDefPtr& holder, const std::string& name);
std::string GetDbProperty(const dao::QueryDefPtr& holder, const std::string& name);

// Stores text (an empty text removes the value); nothing when the holder is
// absent. All chunks are replaced in one transaction, so a failure leaves the
// previous value whole and a shorter value leaves no old chunk behind.
void SetDbProperty(const dao::DatabasePtr& holder, const std::string& name,
                   const std::string& text);
void SetDbProperty(const dao::TableDefPtr& holder, const std::string& name,
                   const std::string& text);
void SetDbProperty(const dao::QueryDefPtr& holder, const std::string& name,
                   const std::string& text);

} // namespace kora
