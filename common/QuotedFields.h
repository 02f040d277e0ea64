#pragma once
// Lists of fields in one INI value: separated by commas, a field that holds
// a comma or a double quote written in double quotes with its quotes
// doubled. A list written before quoting existed reads as it always did.

#include <string>
#include <vector>

namespace kora {

std::vector<std::string> SplitQuotedFields(const std::string& text);
// The fields joined; a value that would start and end with a quote gets an
// extra pair, since the INI reader takes one pair of quotes off a value.
std::string JoinQuotedFields(const std::vector<std::string>& fields);

} // namespace kora
