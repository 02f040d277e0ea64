/*
 * Declares one shared error record and the functions that fill it from the pending error, read it,
 * raise it and show it. ErrCapture has to run before anything clears or replaces the pending
 * error, because it reads that error at the time of the call.
 */
#pragma once
// The captured-error record (ErrCapture), kept apart from the pending error
// so that a report can be composed after clean-up has run.

#include <cstdint>
#include <optional>
#include <string>

namespace kora {

struct ErrInfoRecord {
    std::string Description;
    // Filled, like HelpFile, just from an argument of ErrCapture; the pending error's own value is
    // not taken.
    std::int32_t HelpContext = 0;
    std::string HelpFile;
    std::int32_t LastDllError = 0;
    std::int32_t Number = 0;
    std::string Source;
};
ErrInfoRecord& ErrInfo();
void ErrCapture(const std::optional<std::int32_t>& number = std::nullopt,
                const std::optional<std::string>& source = std::nullopt,
                const std::optional<std::string>& description = std::nullopt,
                const std::optional<std::string>& helpFile = std::nullopt,
                const std::optional<std::int32_t>& helpContext = std::nullopt,
                const std::optional<std::int32_t>& lastDllError = std::nullopt);
// A null pointer skips that value.
void GetErrInfo(std::int32_t* number = nullptr, std::string* source = nullptr,
                std::string* description = nullptr, std::string* helpFile = nullptr,
                std::int32_t* helpContext = nullptr, std::int32_t* lastDllError = nullptr);
void ClearErrInfo();
[[noreturn]] void RaiseErrInfo();
std::int32_t ErrInfoNumber();
bool HasErrInfo();
bool IsUserErrInfo();
// Answers the box's result code, so flags may add buttons to ask a question.
int ShowErrInfo(const std::optional<std::string>& text = std::nullopt,
                const std::optional<int>& flags = std::nullopt);

} // namespace kora
