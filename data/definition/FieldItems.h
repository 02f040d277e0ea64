#pragma once
// Field item lists: entries "NAME/SWITCHES#length#" written one after the
// other, as mask and list definitions store them.

#include <string>
#include <string_view>

namespace kora {

// Cuts the item Name out of the list (with its length field) and returns its
// option part ("/X" for "B/X#3#", "" for an item without options).
std::string PopHashField(std::string& list, std::string_view name);

// Finds the entry of Name: start is the 1-based position of its first
// character (0 when absent), end the position of the "#" after its switches.
void FindFieldEntry(std::string_view list, std::string_view name, int& start, int& end);

// The entry from its name through the third character after the "#" that
// ends its switches; "" when absent.
std::string FieldEntryText(std::string_view list, std::string_view name);

// Replaces the whole entry of Name, through the "#" that closes its length.
void ReplaceFieldEntry(std::string& list, std::string_view name, std::string_view newText);

} // namespace kora
