#pragma once
// Runtime error of the program: what the original runtime raised with Err.Raise.
// Number, source and description travel together up the call chain.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vb {

class Error : public std::runtime_error {
public:
    Error(std::int32_t number, std::string source, std::string description)
        : std::runtime_error(description), m_number(number), m_source(std::move(source)),
          m_description(std::move(description)) {}

    std::int32_t Number() const noexcept { return m_number; }
    const std::string& Source() const noexcept { return m_source; }
    const std::string& Description() const noexcept { return m_description; }

private:
    std::int32_t m_number;
    std::string m_source;
    std::string m_description;
};

// Raises Error with the runtime's Italian text for a runtime error number
// (6 overflow, 9 index out of range, 13 type mismatch, ...) when the
// description is empty.
[[noreturn]] void Raise(std::int32_t number, const std::string& source = {},
                        const std::string& description = {});

// The runtime's own Italian text for an error number; "" when it has none.
std::string ErrorText(std::int32_t number);

} // namespace vb
