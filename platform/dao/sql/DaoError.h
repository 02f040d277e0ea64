#pragma once
// Errors of the data engine layer: Jet's numbers with their Italian texts,
// carried as runtime errors with the source "DAO.<Object>".

#include <string>
#include <string_view>

#include "platform/vb/Error.h"

namespace dao {

class Error : public vb::Error {
public:
    Error(int number, std::string source, std::string description)
        : vb::Error(number, std::move(source), std::move(description)) {}
};

// The Italian text of a Jet error number (3015, 3021, ...); a general text
// naming the number when the layer has none of its own.
std::string ErrorText(int number);

// Raises dao::Error with source "DAO." + object and the number's text; the
// detail (the offending name, value or SQL construct) goes into the text.
[[noreturn]] void Raise(int number, std::string_view object, std::string_view detail = {});

// True for the numbers that mean "archive busy" (lock and conflict errors
// the program retries for a while).
bool IsBusyError(int number);

} // namespace dao
