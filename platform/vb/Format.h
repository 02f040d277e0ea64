#pragma once
// The runtime's Format function with Italian month and day names.
// Named formats: "General Number", "Currency", "Fixed", "Standard", "Percent",
// "Scientific", "Yes/No", "True/False", "On/Off", "General Date", "Long Date",
// "Medium Date", "Short Date", "Long Time", "Medium Time", "Short Time".
// Number patterns: 0 # . , % E+ E- and literal text, sections separated by ";"
// (positive;negative;zero;Null). Date patterns: d dd ddd dddd ddddd dddddd
// w ww m mm mmm mmmm q y yy yyyy h hh n nn s ss ttttt AM/PM am/pm A/P a/p,
// "/" and ":" as the date and time separators of the settings in force.
// Text patterns: @ & < > !. Quoted literals and "\" escape as in the runtime.

#include "platform/vb/DateTime.h"
#include "platform/vb/Variant.h"

#include <string>
#include <string_view>

namespace vb {

// Formats value with pattern; an empty pattern gives the value's CStr text
// (Null and Empty give ""). A number with a date pattern is read as an OLE date.
std::string Format(const Variant& value, std::string_view pattern = {});

// FormatNumber: fixed decimals, grouping when asked, "-" for negatives.
std::string FormatNumber(double value, std::int32_t decimals = 2, bool leadingDigit = true,
                         bool groupDigits = true);

// Regional settings that Format uses for "." "," "/" ":" in patterns and for
// the named formats. Dates follow the Italian order and names; numbers keep
// the "." decimal point that the program's texts and files carry.
struct RegionalSettings {
    char decimalSeparator = '.';
    char thousandsSeparator = ',';
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDatePattern = "dd/mm/yyyy";
    std::string longTimePattern = "hh.nn.ss";
    std::string currencySymbol = "\x80"; // the euro sign in 1252
    bool currencyBefore = true;
};
const RegionalSettings& Regional();
void SetRegional(const RegionalSettings& settings);

} // namespace vb
