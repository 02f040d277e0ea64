#pragma once
// The runtime's conversion functions. Integer conversions round half to even
// and raise 6 out of range; a text that is no number raises 13; Null raises 94.

#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

std::int16_t CInt(const Variant& v);
std::int32_t CLng(const Variant& v);
double CDbl(const Variant& v);
float CSng(const Variant& v);
std::uint8_t CByte(const Variant& v);
Currency CCur(const Variant& v);
bool CBool(const Variant& v);
std::string CStr(const Variant& v);
// An OLE date; texts are read in day/month/year order.
double CDate(const Variant& v);
// A Variant of type Date.
Variant CVDate(const Variant& v);

// Val: the number at the start of the text; blanks, tabs and line feeds are
// skipped anywhere in it, "&H" and "&O" read hexadecimal and octal, the decimal
// point is always "."; 0 when there is no number.
double Val(std::string_view s);
// Str: the number's text with a leading blank when it is not negative and
// no zero before the decimal point (" .5").
std::string Str(const Variant& v);

// Int rounds down, Fix towards zero; both keep the type (Null gives Null).
double Int(double value);
double Fix(double value);
Variant Int(const Variant& v);
Variant Fix(const Variant& v);
// Round half to even to the given number of decimals (0..22).
double Round(double value, std::int32_t decimals = 0);
double Abs(double value);
int Sgn(double value);

// Hexadecimal and octal text of a Long, upper case (negative numbers in two's complement).
std::string Hex(std::int32_t value);
std::string Oct(std::int32_t value);

// IsNumeric as the runtime answers it: numbers, Empty, Booleans, and texts
// that read as a number (blanks around, sign, decimals, exponent, "&H").
bool IsNumeric(const Variant& v);
// Reads a numeric text the way CDbl does. Returns false when it is none.
bool ParseNumber(std::string_view text, double& value);

// The runtime's shortest text of a Double (15 significant digits, exponent
// form "1E+16" outside 1E-5..1E15) and of a Single (7 digits).
std::string NumberText(double value);
std::string SingleText(float value);

} // namespace vb
