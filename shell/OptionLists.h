#pragma once
// The three lists built when a database opens: the database options
// (MenuItem per archive view), the loan options and the query definitions
// (CommandItem per entry).

#include "platform/vb/Collection.h"
#include "shell/CommandItem.h"
#include "shell/MenuItem.h"

#include <memory>
#include <string>

namespace kora::shell {

using MenuItemRef = std::shared_ptr<MenuItem>;
using MenuItemCollection = vb::BasicCollection<MenuItemRef>;
using CommandCollection = vb::BasicCollection<CommandItemRef>;

// `MenuInit` (text, collection, filter). mainTableName is the database's
// main table ("" when it names none). A duplicate key raises 457 naming it.
void MenuInit(const std::string& text, MenuItemCollection& items, int filter = 0,
              const std::string& mainTableName = {});
// `LoanOptionsInit` (text, collection): empty unless loans are enabled.
void LoanOptionsInit(const std::string& text, CommandCollection& items, bool loansEnabled);
// `QueryInit` (text, collection).
void QueryInit(const std::string& text, CommandCollection& items);

// First letter upper case, the rest lower case.
std::string Capitalised(const std::string& text);

} // namespace kora::shell
