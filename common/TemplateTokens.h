#pragma once
// The token replacement of print templates, shared by record prints,
// labels, cards and request slips.

#include <cstddef>
#include <string>

namespace kora {

// `ReplaceStpToken` (Text, Position, Length, Value, Width): the token of
// Length characters at Position (0-based, "$$", its name, "$") becomes Value
// in the OEM code page. When the name goes on after its first Width
// characters with "P", that is the slice "Psss,lll": the value is cut to
// lll characters from position sss (1-based). A slice that is not three
// digits, one character and three digits, or whose start is below 1, is a
// fault of the template: 32000 "Errore file STP". Answers the length put in.
std::size_t ReplaceStpToken(std::string& text, std::size_t position, std::size_t length,
                            const std::string& value, std::size_t width);

} // namespace kora
