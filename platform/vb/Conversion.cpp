/*
 * Converts between numbers and text and rounds numbers by the runtime's rules. The C functions
 * hand over to the Variant, which holds the conversion rules. ParseNumber and Val share the two
 * readers ParseRadix and ParseDecimal, but ParseNumber wants the whole text to be a number while
 * Val takes what stands at the start. NumberText and SingleText write the opposite way.
 */
#include "platform/vb/Conversion.h"

#include "platform/vb/Error.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vb {

std::int16_t CInt(const Variant& v) {
    return v.ToInt();
}
std::int32_t CLng(const Variant& v) {
    return v.ToLong();
}
double CDbl(const Variant& v) {
    return v.ToDouble();
}
float CSng(const Variant& v) {
    return v.ToSingle();
}
std::uint8_t CByte(const Variant& v) {
    return v.ToByte();
}
Currency CCur(const Variant& v) {
    return v.ToCurrency();
}
bool CBool(const Variant& v) {
    return v.ToBool();
}
std::string CStr(const Variant& v) {
    return v.ToString();
}
double CDate(const Variant& v) {
    return v.ToDate();
}
Variant CVDate(const Variant& v) {
    // Null is passed on here, before ToDate gets to see it.
    if (v.IsNull()) return Variant::Null();
    return Variant(Date{v.ToDate()});
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "&H" and "&O" numbers: four hexadecimal digits or fewer give a 16-bit value,
// more a 32-bit one, both in two's complement as the runtime reads them.
bool ParseRadix(std::string_view s, std::size_t& i, double& value) {
    if (i + 1 >= s.size() || s[i] != '&') return false;
    // Setting bit 0x20 lowers an ASCII letter, so "&H" and "&h" read alike.
    char kind = static_cast<char>(s[i + 1] | 0x20);
    int radix = kind == 'h' ? 16 : kind == 'o' ? 8 : 0;
    if (!radix) return false;
    std::size_t j = i + 2;
    std::uint64_t n = 0;
    std::size_t digits = 0;
    while (j < s.size()) {
        char c = s[j];
        int d = IsDigit(c)                                                  ? c - '0'
                : (radix == 16 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')) ? (c | 0x20) - 'a' + 10
                                                                            : -1;
        // The first character that is no digit of the radix ends the number; the caller decides
        // whether a rest is allowed.
        if (d < 0 || d >= radix) break;
        n = n * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
        // Stopping as soon as 32 bits are exceeded also keeps n from overflowing on a long row of
        // digits.
        if (n > 0xFFFFFFFFull) return false;
        ++digits;
        ++j;
    }
    if (!digits) return false;
    // Hexadecimal goes by the digits written, octal by the value: "&HFFFF" has four digits and
    // gives -1, "&H0FFFF" has five and gives 65535.
    bool shortForm = radix == 16 ? digits <= 4 : n <= 0xFFFF;
    if (shortForm)
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
    else
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    // The position moves on success alone, so after a failure ParseDecimal can start from the same
    // place.
    i = j;
    return true;
}

// Reads [sign] digits [. digits] [E|D [sign] digits] from s at i; false when
// no digit was read. i moves past what was read.
bool ParseDecimal(std::string_view s, std::size_t& i, double& value) {
    // The number is copied into its own text in a form strtod reads, since the exponent letter D
    // is unknown to strtod.
    std::size_t j = i;
    std::string text;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) text += s[j++];
    std::size_t digits = 0;
    while (j < s.size() && IsDigit(s[j])) {
        text += s[j++];
        ++digits;
    }
    if (j < s.size() && s[j] == '.') {
        text += s[j++];
        while (j < s.size() && IsDigit(s[j])) {
            text += s[j++];
            ++digits;
        }
    }
    // A lone sign or point is no number, but ".5" and "5." are.
    if (!digits) return false;
    if (j < s.size() && ((s[j] | 0x20) == 'e' || (s[j] | 0x20) == 'd')) {
        std::size_t k = j + 1;
        std::string exponent = "e";
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) exponent += s[k++];
        std::size_t expDigits = 0;
        while (k < s.size() && IsDigit(s[k])) {
            exponent += s[k++];
            ++expDigits;
        }
        // An exponent letter without digits is left unread: "12E" gives 12 with the position on
        // the E, so Val returns 12 and ParseNumber refuses the text.
        if (expDigits) {
            text += exponent;
            j = k;
        }
    }
    value = std::strtod(text.c_str(), nullptr);
    i = j;
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

bool ParseNumber(std::string_view text, double& value) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    double v;
    if (!ParseRadix(text, i, v) && !ParseDecimal(text, i, v)) return false;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // Anything left after the blanks makes the text no number. An exponent too large for a Double
    // comes back from strtod as infinity and is refused too; value is then unchanged.
    if (i != text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool IsNumeric(const Variant& v) {
    return v.IsNumeric();
}

double Val(std::string_view s) {
    // The runtime skips blanks, tabs and line feeds anywhere in the text.
    std::string compact;
    // With the blanks gone first, "1 234" reads as 1234.
    compact.reserve(s.size());
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n') compact += c;
    std::size_t i = 0;
    double value = 0;
    if (ParseRadix(compact, i, value)) return value;
    i = 0;
    if (!ParseDecimal(compact, i, value)) return 0;
    if (!std::isfinite(value)) Raise(6);
    return value;
}

std::string Str(const Variant& v) {
    if (v.IsNull()) Raise(94);
    // A text is read as a number first and written in the Double form, so " 7.0 " gives " 7".
    std::string text = v.IsString() ? NumberText(v.ToDouble()) : v.ToString();
    // A Boolean is written as its number, not as a word.
    if (v.Type() == VarType::Boolean) text = v.ToBool() ? "-1" : "0";
    // Str writes no zero before the decimal point: " .5", "-.5".
    if (text.rfind("0.", 0) == 0)
        text.erase(0, 1);
    else if (text.rfind("-0.", 0) == 0)
        text.erase(1, 1);
    if (text.empty() || text[0] != '-') text.insert(text.begin(), ' ');
    return text;
}

double Int(double value) {
    return std::floor(value);
}
double Fix(double value) {
    return std::trunc(value);
}

namespace {
// Applies the rounding function and puts the result back into the type it came from. Empty and
// Boolean become Integer, whole-number types need no rounding, and the remaining types, text among
// them, give a Double. Int and Fix differ only below zero: -2.5 gives -3 and -2.
Variant KeepType(const Variant& v, double (*round)(double)) {
    switch (v.Type()) {
    case VarType::Null:
        return Variant::Null();
    case VarType::Empty:
        return Variant(std::int16_t(0));
    case VarType::Boolean:
        return Variant(static_cast<std::int16_t>(v.ToInt()));
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        return v;
    case VarType::Single:
        return Variant(static_cast<float>(round(v.ToDouble())));
    case VarType::Currency:
        return Variant(Currency::FromDouble(round(v.ToDouble())));
    case VarType::Date:
        return Variant(Date{round(v.ToDouble())});
    default:
        return Variant(round(v.ToDouble()));
    }
}
} // namespace

Variant Int(const Variant& v) {
    return KeepType(v, [](double x) { return std::floor(x); });
}
Variant Fix(const Variant& v) {
    return KeepType(v, [](double x) { return std::trunc(x); });
}

double Round(double value, std::int32_t decimals) {
    // 10^22 is the largest power of ten a Double holds exactly.
    if (decimals < 0 || decimals > 22) Raise(5);
    if (!std::isfinite(value)) return value;
    // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2, 3.5 gives
    // 4.
    if (decimals == 0) return std::nearbyint(value);
    double scale = std::pow(10.0, decimals);
    double product = value * scale;
    // A product that overflows or holds no fraction any more has nothing to
    // round: the value already has no more decimals than asked for.
    if (!std::isfinite(product) || std::fabs(product) >= 4503599627370496.0) return value;
    // Snap the product to 15 significant digits so that binary noise does not
    // move a written half (2.675 * 100 is 267.49999...). Past 15 integer
    // digits the snap itself would cut real digits, so those round as they are.
    if (std::fabs(product) < 1e15) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", product);
        product = std::strtod(buffer, nullptr);
    }
    // The half goes to the even neighbour here as well: 0.125 to two decimals is 12.5, then 12,
    // then 0.12.
    return std::nearbyint(product) / scale;
}

double Abs(double value) {
    return std::fabs(value);
}
int Sgn(double value) {
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

std::string Hex(std::int32_t value) {
    char buffer[16];
    // The unsigned cast gives the two's complement digits: -1 becomes FFFFFFFF.
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<std::uint32_t>(value));
    return buffer;
}

std::string Oct(std::int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%o", static_cast<std::uint32_t>(value));
    return buffer;
}

std::string NumberText(double value) {
    // Negative zero also compares equal to 0 and would otherwise be written as "-0".
    if (value == 0) return "0";
    char buffer[64];
    // Fifteen digits hide binary noise: 0.1 + 0.2 is written as 0.3.
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    return buffer;
}

std::string SingleText(float value) {
    if (value == 0) return "0";
    char buffer[64];
    // Seven digits are what a Single carries; more would show the noise of the widening to double.
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
    return buffer;
}

} // namespace vb
