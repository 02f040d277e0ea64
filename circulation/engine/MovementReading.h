#pragma once
// What the movement reader shares beyond the client context: the four texts
// (author, title, collocation, Dewey class) the label printing puts in place
// of its tokens AU, TI, SE and DW.

#include <array>
#include <string>

namespace kora {

std::array<std::string, 4>& LabelTexts();

} // namespace kora
