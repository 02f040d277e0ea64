#pragma once
// The runtime's Err object: the process-wide record of the last error, which
// the common services' error convention reads and fills.

#include "platform/vb/Error.h"

#include <cstdint>
#include <exception>
#include <string>

namespace vb {

class ErrObject {
public:
    std::int32_t Number() const { return m_number; }
    const std::string& Source() const { return m_source; }
    const std::string& Description() const { return m_description; }
    std::int32_t LastDllError() const { return m_lastDllError; }
    void SetNumber(std::int32_t number);
    void SetSource(std::string source) { m_source = std::move(source); }
    void SetDescription(std::string description) { m_description = std::move(description); }
    void SetLastDllError(std::int32_t code) { m_lastDllError = code; }

    // Empties the record (number 0, empty texts).
    void Clear();
    // Fills the record and throws vb::Error with it; an empty description takes
    // the runtime's text for the number.
    [[noreturn]] void Raise(std::int32_t number, const std::string& source = {},
                            const std::string& description = {});
    // Fills the record from a caught error, as an error handler sees it.
    void Capture(const Error& error);
    // Any other exception counts as an internal error with its message.
    void Capture(const std::exception& error);
    // Fills the record from the exception in flight (call inside a catch block).
    void CaptureCurrent();

    // The record as an Error, ready to throw again.
    Error ToError() const { return Error(m_number, m_source, m_description); }

private:
    std::int32_t m_number = 0;
    std::string m_source;
    std::string m_description;
    std::int32_t m_lastDllError = 0;
};

// The process-wide Err object.
ErrObject& Err();

} // namespace vb
