#pragma once
// One table linked to a table: a link menu entry followed through SQL.

#include "platform/vb/Collection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kora {

class LinkedTbl : public vb::Object {
public:
    std::string Key;
    std::int16_t Index = 0;
    std::string Caption;
    std::string TableName;
    std::string SQL;
    std::string ShortKey;
    std::int16_t KeyCode = 0;
    std::int16_t Shift = 0;
    std::int16_t IsPosse = 0;
    std::int16_t IsChild = 0;
    std::string TestField;
    std::string TestValue;
    std::string TestNOValue;
    std::int16_t BackLink = 0;
    std::int16_t Search = 0;
    std::int16_t SqlUpdate = 0;
    std::int16_t Auto = 0;
    std::int16_t Linked = 0;
    std::int16_t Links = 0;
    std::int16_t Special = 0;
    std::int16_t Scompose = 0;

    std::string Name() const { return TableName; }
};

using LinkedTblRef = std::shared_ptr<LinkedTbl>;
using LinkCollection = vb::BasicCollection<LinkedTblRef>;

// Fills links (emptied first) from a linked-table text; "NULL" means none.
// Ordinary links come first, keyed by caption, then the automatic ones,
// keyed "AUTO1", "AUTO2", ...
void LTablesInit(const std::string& text, LinkCollection& links);

// The first holdings link of a set's links; null when there is none.
const LinkedTbl* FirstHoldingsLink(const LinkCollection* links);

} // namespace kora
