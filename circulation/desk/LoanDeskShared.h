#pragma once
// What the LoanDesk source files share and nothing else includes: small
// text checks and the message box as the desk shows it, internal to each
// file that includes them.

#include "common/Neighbours.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace kora::desk {

namespace {

const char* const CrLf = "\r\n";

inline int LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == start) return 0;
    return std::atoi(text.substr(start, i - start).c_str());
}

inline bool IsDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline bool HasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

inline int Message(const std::string& text, int flags = 64) {
    std::string shown = text;
    return ShowLoanMessage(shown, flags);
}

inline bool OneOf(const std::string& tipo, const char* set) {
    return tipo.size() == 1 && std::string(set).find(tipo) != std::string::npos;
}

// The site profile of the database options ("/PERSON=").
inline bool SiteIs(const char* code) {
    return vb::UCase(vb::Trim(DbOptions().Person)) == code;
}

} // namespace

} // namespace kora::desk
