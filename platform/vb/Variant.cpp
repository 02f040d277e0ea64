/*
 * Implements a dynamically typed value as a type tag beside one payload slot, with the runtime's
 * conversions, comparison and operators on top. Constructors set tag and payload together, and the
 * two must agree, because conversions pick how to read the payload from the tag alone. The integer
 * slot serves the integral types, Boolean, Error and the scaled Currency; the double slot serves
 * Single, Double and Date. Operators deal with Null first, then choose a result type from the
 * operand tags, convert through the To methods and wrap the result. Failures leave through Raise,
 * which the code relies on never to return.
 */
#include "platform/vb/Variant.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace vb {

namespace {

// The runtime's code for a missing optional argument (DISP_E_PARAMNOTFOUND).
constexpr std::int32_t ParamNotFound = static_cast<std::int32_t>(0x80020004u);

// Error is in this set because its number sits in the integer slot too. Callers that want a number
// exclude it explicitly, so that an Error value ends in error 13 instead of being read as its
// code.
bool IsIntegralType(VarType t) {
    return t == VarType::Byte || t == VarType::Integer || t == VarType::Long ||
           t == VarType::Boolean || t == VarType::Error;
}

} // namespace

Object::~Object() = default;

// Fallback for late-bound calls: whatever the member name, it ends in error 438 carrying that
// name, and the arguments are not looked at.
Variant Object::Invoke(const std::string& member, int, std::vector<Variant*>&) {
    Raise(438, member);
}

// Scales and rounds to a whole number of ten-thousandths, half to even in the default rounding
// mode: 0.03125 becomes 312.5, then 312, which is 0.0312. The limits are plus and minus 2^63 as
// doubles. The upper one is excluded because 2^63 itself does not fit, while -2^63 does. The test
// has to come before the cast, since converting NaN or an out-of-range double to an integer is
// undefined.
Currency Currency::FromDouble(double value) {
    double scaled = std::nearbyint(value * Scale);
    if (!std::isfinite(scaled) || scaled >= 9.2233720368547758e18 ||
        scaled < -9.2233720368547758e18)
        Raise(6);
    return Currency{static_cast<std::int64_t>(scaled)};
}

// Gives the free functions below access to the private tag and payload.
struct VariantOps {
    // Nothing checks that the type belongs in the integer slot; the caller must pass one that
    // does, as ErrorValue does.
    static Variant Make(VarType type, std::int64_t value) {
        Variant v;
        v.m_type = type;
        v.m_value = value;
        return v;
    }
    static Variant MakeReal(VarType type, double value) {
        Variant v;
        v.m_type = type;
        v.m_value = value;
        return v;
    }
    // This and the two readers below return the raw payload without conversion, so the caller must
    // have tested the type first. For a Currency the integer is the scaled amount, not the whole
    // units.
    static std::int64_t Int(const Variant& v) { return v.IntValue(); }
    static double Real(const Variant& v) { return v.RealValue(); }
    static const std::string& Text(const Variant& v) { return std::get<std::string>(v.m_value); }
};

// True is stored as -1, all bits set, so bitwise And and Or work on Booleans as they do on
// numbers, and True + True comes out as Integer -2.
Variant::Variant(bool value) : m_type(VarType::Boolean), m_value(std::int64_t(value ? -1 : 0)) {}
// The C++ width of the argument selects the runtime type: 16 bits make an Integer, int makes a
// Long. IntegralResult picks its result type purely by casting before it calls one of these
// constructors, so changing a mapping here changes the arithmetic result types.
Variant::Variant(std::int16_t value) : m_type(VarType::Integer), m_value(std::int64_t(value)) {}
Variant::Variant(int value) : m_type(VarType::Long), m_value(std::int64_t(value)) {}

// Stores a wide C++ integer as Long when it fits 32 bits and as Double otherwise: 70000 becomes a
// Long, 3000000000 a Double. Taking a long double lets signed and unsigned sources share one range
// test without sign conversion trouble. Magnitudes above 2^53 may lose their last digits in the
// Double.
static void
SetWide(VarType& type,
        std::variant<std::monostate, std::int64_t, double, std::string, Bytes, ObjectRef>& value,
        long double wide) {
    if (wide >= std::numeric_limits<std::int32_t>::min() &&
        wide <= std::numeric_limits<std::int32_t>::max()) {
        type = VarType::Long;
        value = static_cast<std::int64_t>(wide);
    } else {
        type = VarType::Double;
        value = static_cast<double>(wide);
    }
}

Variant::Variant(long value) {
    SetWide(m_type, m_value, static_cast<long double>(value));
}
Variant::Variant(long long value) {
    SetWide(m_type, m_value, static_cast<long double>(value));
}
Variant::Variant(unsigned int value) {
    SetWide(m_type, m_value, static_cast<long double>(value));
}
Variant::Variant(unsigned long value) {
    SetWide(m_type, m_value, static_cast<long double>(value));
}
Variant::Variant(unsigned long long value) {
    SetWide(m_type, m_value, static_cast<long double>(value));
}
Variant::Variant(std::uint8_t value) : m_type(VarType::Byte), m_value(std::int64_t(value)) {}
Variant::Variant(float value) : m_type(VarType::Single), m_value(double(value)) {}
Variant::Variant(double value) : m_type(VarType::Double), m_value(value) {}
// A null pointer becomes an empty String, neither Null nor Empty; building a std::string from a
// null pointer would be undefined.
Variant::Variant(const char* value)
    : m_type(VarType::String), m_value(std::string(value ? value : "")) {}
Variant::Variant(std::string value) : m_type(VarType::String), m_value(std::move(value)) {}
Variant::Variant(std::string_view value) : m_type(VarType::String), m_value(std::string(value)) {}
Variant::Variant(Bytes value) : m_type(VarType::ByteArray), m_value(std::move(value)) {}
// Keeps the scaled integer as it is, so Currency values stay exact until something asks for a
// double.
Variant::Variant(Currency value) : m_type(VarType::Currency), m_value(value.scaled) {}
Variant::Variant(Date value) : m_type(VarType::Date), m_value(value.value) {}
Variant::Variant(ObjectRef value) : m_type(VarType::Object), m_value(std::move(value)) {}

// Only the tag is set. The payload holds no value, so code must test for Null before reading it.
Variant Variant::Null() {
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

// A missing argument is an ordinary Error value with a reserved number. It therefore reports the
// type name "Error", and arithmetic on it raises 13.
Variant Variant::Missing() {
    return ErrorValue(ParamNotFound);
}

Variant Variant::ErrorValue(std::int32_t number) {
    return VariantOps::Make(VarType::Error, number);
}

// The type test must come first: std::get throws when the payload holds another alternative.
// Nothing is an Object whose reference is empty, not a type of its own.
bool Variant::IsNothing() const {
    return m_type == VarType::Object && !std::get<ObjectRef>(m_value);
}

bool Variant::IsMissing() const {
    return m_type == VarType::Error && IntValue() == ParamNotFound;
}

// Date is left out although it is stored as a double; Compare adds it back where dates should
// behave as numbers.
bool Variant::HasNumericType() const {
    switch (m_type) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Boolean:
    case VarType::Byte:
        return true;
    default:
        return false;
    }
}

bool Variant::IsNumeric() const {
    if (HasNumericType() || m_type == VarType::Empty) return true;
    if (m_type == VarType::String) {
        double ignored;
        return ParseNumber(VariantOps::Text(*this), ignored);
    }
    return false;
}

// Text form of the value. Null raises 94, and the types without a text form, Object and Error,
// raise 13 through the default case.
std::string Variant::ToString() const {
    switch (m_type) {
    case VarType::Empty:
        return {};
    case VarType::Null:
        Raise(94);
    case VarType::Boolean:
        return IntValue() ? "True" : "False";
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        return std::to_string(IntValue());
    case VarType::Single:
        return SingleText(static_cast<float>(RealValue()));
    case VarType::Double:
        return NumberText(RealValue());
    case VarType::Currency: {
        // Exact decimal text of the fixed-point value, shortest form.
        std::int64_t scaled = IntValue();
        // The sign is split off and the magnitude taken in unsigned arithmetic, because negating
        // the smallest 64-bit value as a signed number would overflow.
        bool negative = scaled < 0;
        std::uint64_t magnitude =
            negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
        std::string text = std::to_string(magnitude / 10000);
        std::uint64_t fraction = magnitude % 10000;
        if (fraction) {
            // Adding 10000 and dropping the first digit keeps the leading zeros of the fraction. A
            // scaled value of 10500 has fraction 500, which becomes "10500", then "0500", then
            // "05" once trailing zeros go, giving "1.05".
            std::string digits = std::to_string(fraction + 10000).substr(1);
            while (!digits.empty() && digits.back() == '0')
                digits.pop_back();
            text += "." + digits;
        }
        return negative ? "-" + text : text;
    }
    case VarType::Date: {
        double d = RealValue();
        std::int32_t year, month, day, hour, minute, second;
        PartsFromDate(d, year, month, day, hour, minute, second);
        char buffer[40];
        // Day 0 prints as a time alone, midnight too ("00.00.00"), as VB does.
        bool hasDate = DatePartOnly(d) != 0;
        // A date whose time is exactly midnight prints without a time part; a value with no date
        // part always prints its time. At least one of the two is therefore present and the text
        // is never empty.
        bool hasTime = hour || minute || second || !hasDate;
        std::string text;
        if (hasDate) {
            std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", day, month, year);
            text = buffer;
        }
        if (hasTime) {
            std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d", hour, minute, second);
            if (!text.empty()) text += ' ';
            text += buffer;
        }
        return text;
    }
    case VarType::String:
        return VariantOps::Text(*this);
    // Each byte becomes one character, with no decoding; ToBytes is the exact reverse, so bytes
    // survive the round trip.
    case VarType::ByteArray: {
        const Bytes& bytes = std::get<Bytes>(m_value);
        return std::string(bytes.begin(), bytes.end());
    }
    default:
        Raise(13);
    }
}

// Common numeric route for the other conversions. A Boolean gives -1 or 0, a Date its serial
// number, and a String must parse in full by ParseNumber's rules or raises 13. Object, Error and
// byte array also raise 13.
double Variant::ToDouble() const {
    switch (m_type) {
    case VarType::Empty:
        return 0;
    case VarType::Null:
        Raise(94);
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        return static_cast<double>(IntValue());
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return RealValue();
    case VarType::Currency:
        return ToCurrency().ToDouble();
    case VarType::String: {
        double value;
        if (!ParseNumber(VariantOps::Text(*this), value)) Raise(13);
        return value;
    }
    default:
        Raise(13);
    }
}

// The range is tested while the value is still a double, since converting one beyond the float
// range is undefined.
float Variant::ToSingle() const {
    double d = ToDouble();
    if (std::fabs(d) > std::numeric_limits<float>::max()) Raise(6);
    return static_cast<float>(d);
}

// Rounds before testing the range, so the limit applies to the rounded value: with a high of
// 32767, 32767.4 is accepted as 32767 while 32767.5 rounds to 32768 and raises 6. Ties go to the
// even neighbour: 2.5 gives 2 and 3.5 gives 4. The limits must be exactly representable as
// doubles, which those of 32 bits and below are.
static std::int64_t RoundedInRange(double d, std::int64_t low, std::int64_t high) {
    if (!std::isfinite(d)) Raise(6);
    double r = std::nearbyint(d); // the default rounding mode: half to even
    if (r < static_cast<double>(low) || r > static_cast<double>(high)) Raise(6);
    return static_cast<std::int64_t>(r);
}

std::int32_t Variant::ToLong() const {
    // Byte, Integer, Long and Boolean payloads already fit 32 bits, so no range test is needed
    // here.
    if (IsIntegralType(m_type) && m_type != VarType::Error) {
        return static_cast<std::int32_t>(IntValue());
    }
    if (m_type == VarType::Currency) {
        // Round the fixed-point value half to even without going through double.
        std::int64_t scaled = IntValue();
        // Division truncates towards zero, so rest carries the sign of the amount and each
        // direction needs its own branch. 3.5 is 35000: whole 3, rest 5000, odd, so 4. -2.5 is
        // -25000: whole -2, rest -5000, even, so it stays -2.
        std::int64_t whole = scaled / 10000, rest = scaled % 10000;
        if (rest > 5000 || (rest == 5000 && (whole & 1)))
            ++whole;
        else if (rest < -5000 || (rest == -5000 && (whole & 1)))
            --whole;
        if (whole < std::numeric_limits<std::int32_t>::min() ||
            whole > std::numeric_limits<std::int32_t>::max())
            Raise(6);
        return static_cast<std::int32_t>(whole);
    }
    return static_cast<std::int32_t>(RoundedInRange(ToDouble(),
                                                    std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max()));
}

// Currency goes through ToLong to keep its exact rounding.
std::int16_t Variant::ToInt() const {
    std::int64_t value;
    if (IsIntegralType(m_type) && m_type != VarType::Error)
        value = IntValue();
    else if (m_type == VarType::Currency)
        value = ToLong();
    else
        value = RoundedInRange(ToDouble(), -32768, 32767);
    // The integral and Currency routes have not been held to 16 bits yet: a Long of 40000 is
    // stopped here with error 6.
    if (value < -32768 || value > 32767) Raise(6);
    return static_cast<std::int16_t>(value);
}

std::uint8_t Variant::ToByte() const {
    std::int64_t value;
    if (IsIntegralType(m_type) && m_type != VarType::Error)
        value = IntValue();
    else if (m_type == VarType::Currency)
        value = ToLong();
    else
        value = RoundedInRange(ToDouble(), 0, 255);
    if (value < 0 || value > 255) Raise(6);
    return static_cast<std::uint8_t>(value);
}

// Numbers are true when not zero. Currency is tested on its scaled integer, so even 0.0001 is
// true.
bool Variant::ToBool() const {
    switch (m_type) {
    case VarType::Empty:
        return false;
    case VarType::Null:
        Raise(94);
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Currency:
        return IntValue() != 0;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return RealValue() != 0;
    case VarType::String: {
        const std::string& text = VariantOps::Text(*this);
        // The words are tried before the number, ignoring case and surrounding blanks: " true "
        // gives True, "0" gives False through ParseNumber, and "abc" raises 13.
        std::string trimmed = Trim(text);
        if (SameText(trimmed, "True")) return true;
        if (SameText(trimmed, "False")) return false;
        double value;
        if (!ParseNumber(text, value)) Raise(13);
        return value != 0;
    }
    default:
        Raise(13);
    }
}

// The error depends on the source: a text that is neither a date nor a serial in range raises 13,
// while a number outside the date range raises 6. A value that is already a Date is returned
// without a range test.
double Variant::ToDate() const {
    switch (m_type) {
    case VarType::Null:
        Raise(94);
    case VarType::Date:
        return RealValue();
    case VarType::String: {
        double date;
        if (ParseDate(VariantOps::Text(*this), date)) return date;
        // A numeric text is a date serial, as CDate reads it.
        double value;
        if (ParseNumber(VariantOps::Text(*this), value) && DateInRange(value)) return value;
        Raise(13);
    }
    default: {
        double value = ToDouble();
        if (!DateInRange(value)) Raise(6);
        return value;
    }
    }
}

Currency Variant::ToCurrency() const {
    switch (m_type) {
    case VarType::Currency:
        return Currency{IntValue()};
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        // Exact, and cannot overflow: a 32-bit value times the scale stays far below the 64-bit
        // limit. Single, Double, Date and String go through a double and are rounded to four
        // decimals.
        return Currency{IntValue() * Currency::Scale};
    default:
        return Currency::FromDouble(ToDouble());
    }
}

Bytes Variant::ToBytes() const {
    switch (m_type) {
    case VarType::ByteArray:
        return std::get<Bytes>(m_value);
    case VarType::Null:
        Raise(94);
    case VarType::Empty:
        return {};
    case VarType::String: {
        const std::string& text = VariantOps::Text(*this);
        return Bytes(text.begin(), text.end());
    }
    default:
        Raise(13);
    }
}

// The reference returned is empty when the value is Nothing, so the caller must test it before
// use.
ObjectRef Variant::ToObject() const {
    if (m_type != VarType::Object) Raise(13);
    return std::get<ObjectRef>(m_value);
}

std::int32_t Variant::ErrorNumber() const {
    if (m_type != VarType::Error) Raise(13);
    return static_cast<std::int32_t>(IntValue());
}

// Strict identity of tag and payload, without conversion. An Integer 1 and a Long 1 differ here
// although operator== finds them equal, and two Nulls are the same here although operator== gives
// false.
bool Variant::SameAs(const Variant& other) const {
    return m_type == other.m_type && m_value == other.m_value;
}

std::string TypeName(const Variant& v) {
    switch (v.Type()) {
    case VarType::Empty:
        return "Empty";
    case VarType::Null:
        return "Null";
    case VarType::Integer:
        return "Integer";
    case VarType::Long:
        return "Long";
    case VarType::Single:
        return "Single";
    case VarType::Double:
        return "Double";
    case VarType::Currency:
        return "Currency";
    case VarType::Date:
        return "Date";
    case VarType::String:
        return "String";
    case VarType::Object:
        // Objects report the general name "Object", not the name of their class.
        return v.IsNothing() ? "Nothing" : "Object";
    case VarType::Error:
        return "Error";
    case VarType::Boolean:
        return "Boolean";
    case VarType::Byte:
        return "Byte";
    case VarType::ByteArray:
        return "Byte()";
    default:
        return "Variant";
    }
}

// Writes the type name and then the value, such as Long 5 or String "abc". Null, Object and Error
// are handled before ToString is reached, because ToString would raise on them.
std::ostream& operator<<(std::ostream& out, const Variant& v) {
    out << TypeName(v);
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return out;
    case VarType::Object:
        return out;
    case VarType::Error:
        return out << ' ' << v.ErrorNumber();
    case VarType::String:
        return out << " \"" << v.ToString() << '"';
    default:
        return out << ' ' << v.ToString();
    }
}

// ---- comparison ----

int Compare(const Variant& a, const Variant& b, int compareMode) {
    // Null has no order, so it raises here. The comparison operators below test for Null
    // beforehand and never reach this line with one.
    if (a.IsNull() || b.IsNull()) Raise(94);
    auto numericLike = [](const Variant& v) { return v.HasNumericType() || v.IsDate(); };
    auto sign = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    VarType ta = a.Type(), tb = b.Type();
    if (ta == VarType::Empty && tb == VarType::Empty) return 0;
    if (numericLike(a) && numericLike(b)) {
        // Two Currency values compare as integers, because large scaled amounts that differ in the
        // last decimals could become equal as doubles.
        if (ta == VarType::Currency && tb == VarType::Currency) {
            std::int64_t x = a.ToCurrency().scaled, y = b.ToCurrency().scaled;
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return sign(a.ToDouble(), b.ToDouble());
    }
    if (a.IsString() && b.IsString()) return StrComp(a.ToString(), b.ToString(), compareMode);
    // Empty adapts to the other side: an empty text against a String, 0 against a number. It
    // therefore equals both "" and 0.
    if (ta == VarType::Empty && b.IsString()) return StrComp("", b.ToString(), compareMode);
    if (a.IsString() && tb == VarType::Empty) return StrComp(a.ToString(), "", compareMode);
    if (ta == VarType::Empty && numericLike(b)) return sign(0, b.ToDouble());
    if (numericLike(a) && tb == VarType::Empty) return sign(a.ToDouble(), 0);
    // A Date against a text that reads as a date compares as dates.
    double when;
    // The date tests must stay ahead of the number tests below. A Date also passes numericLike, so
    // a date text that is not a number would otherwise just sort after it.
    if (a.IsDate() && b.IsString() && ParseDate(b.ToString(), when))
        return sign(a.ToDouble(), when);
    if (a.IsString() && b.IsDate() && ParseDate(a.ToString(), when))
        return sign(when, b.ToDouble());
    // A text that reads as a number compares by value, so 10 is greater than "9". Other texts sort
    // after every number: 5 against "abc" gives -1, and the mirrored case below gives 1 to keep
    // the order consistent.
    if (numericLike(a) && b.IsString()) {
        double y;
        if (ParseNumber(b.ToString(), y)) return sign(a.ToDouble(), y);
        return -1;
    }
    if (a.IsString() && numericLike(b)) {
        double x;
        if (ParseNumber(a.ToString(), x)) return sign(x, b.ToDouble());
        return 1;
    }
    Raise(13);
}

// With a Null on either side all six operators give false, so != is not the negation of ==. Types
// that Compare cannot order raise 13 even in a test for equality.
bool operator==(const Variant& a, const Variant& b) {
    return !a.IsNull() && !b.IsNull() && Compare(a, b) == 0;
}
bool operator!=(const Variant& a, const Variant& b) {
    return !a.IsNull() && !b.IsNull() && Compare(a, b) != 0;
}
bool operator<(const Variant& a, const Variant& b) {
    return !a.IsNull() && !b.IsNull() && Compare(a, b) < 0;
}
bool operator<=(const Variant& a, const Variant& b) {
    return !a.IsNull() && !b.IsNull() && Compare(a, b) <= 0;
}
bool operator>(const Variant& a, const Variant& b) {
    return !a.IsNull() && !b.IsNull() && Compare(a, b) > 0;
}
bool operator>=(const Variant& a, const Variant& b) {
    return !a.IsNull() && !b.IsNull() && Compare(a, b) >= 0;
}

// ---- arithmetic ----

namespace {

enum class Op { Add, Subtract, Multiply };

// Rank of the integral result types; Boolean computes as Integer.
int IntegralRank(VarType t) {
    // Higher rank means wider result: Byte, then Integer, then Long. Empty computes as Integer.
    // Every type not named lands on 3, so a String or Double operand of IntDiv or Mod asks for a
    // Long.
    switch (t) {
    case VarType::Byte:
        return 1;
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer:
        return 2;
    default:
        return 3;
    }
}

// Starts at the type given by rank and widens until the value fits, instead of raising an
// overflow. Byte 200 + Byte 100 gives Integer 300, Integer 30000 + 30000 gives Long 60000, and a
// result beyond 32 bits becomes a Double. A negative Byte result also moves up to Integer.
Variant IntegralResult(std::int64_t value, int rank) {
    if (rank <= 1 && value >= 0 && value <= 255) return Variant(static_cast<std::uint8_t>(value));
    if (rank <= 2 && value >= -32768 && value <= 32767)
        return Variant(static_cast<std::int16_t>(value));
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max())
        return Variant(static_cast<int>(value));
    return Variant(static_cast<double>(value));
}

// A String operand in arithmetic counts as a Double.
VarType OperandType(const Variant& v) {
    if (v.IsString()) return VarType::Double;
    if (v.Type() == VarType::Object || v.Type() == VarType::Error || v.IsArray()) Raise(13);
    return v.Type();
}

// Shared core of +, - and *. The order of the tests below is the precedence of the result types:
// Date for sums and differences, then Double, Currency, Single and finally the integral types.
// Moving a test would change the type of mixed expressions.
Variant Arithmetic(const Variant& a, const Variant& b, Op op) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    VarType ta = OperandType(a), tb = OperandType(b);
    bool anyDate = ta == VarType::Date || tb == VarType::Date;
    bool anyDouble = ta == VarType::Double || tb == VarType::Double;
    bool anySingle = ta == VarType::Single || tb == VarType::Single;
    bool anyCurrency = ta == VarType::Currency || tb == VarType::Currency;
    auto compute = [op](double x, double y) {
        switch (op) {
        case Op::Add:
            return x + y;
        case Op::Subtract:
            return x - y;
        default:
            return x * y;
        }
    };
    // Adding to or subtracting from a Date gives a Date, which must stay in range. The exception
    // is Date minus Date, a plain number of days: 10.5 less 8 is Double 2.5. Multiplying a Date
    // falls through to the Double branch.
    if (anyDate && op != Op::Multiply) {
        double r = compute(a.ToDouble(), b.ToDouble());
        if (op == Op::Subtract && ta == VarType::Date && tb == VarType::Date) return Variant(r);
        if (!DateInRange(r)) Raise(6);
        return Variant(Date{r});
    }
    if (anyDouble || anyDate) {
        double r = compute(a.ToDouble(), b.ToDouble());
        if (!std::isfinite(r)) Raise(6);
        return Variant(r);
    }
    if (anyCurrency) {
        // Currency with Single leaves fixed point and gives a Double.
        if (anySingle) return Variant(compute(a.ToDouble(), b.ToDouble()));
        std::int64_t x = a.ToCurrency().scaled, y = b.ToCurrency().scaled, r;
        bool overflow = false;
        if (op == Op::Add)
            overflow = __builtin_add_overflow(x, y, &r);
        else if (op == Op::Subtract)
            overflow = __builtin_sub_overflow(x, y, &r);
        else {
            // Product of two scaled values, rescaled half to even.
            __int128 p = static_cast<__int128>(x) * y;
            // Both factors carry the scale, so the product carries it twice and one division
            // removes it: 1.5 * 2.5 is 15000 * 25000 = 375000000, then 37500, which is 3.75. The
            // 128-bit intermediate is needed because the raw product can exceed 64 bits even when
            // the result fits. On a tie the quotient goes to even: 0.0003 * 0.5 is 15000, quotient
            // 1 and rest 5000, so 2.
            __int128 q = p / Currency::Scale, rest = p % Currency::Scale;
            if (rest > 5000 || (rest == 5000 && (q & 1)))
                ++q;
            else if (rest < -5000 || (rest == -5000 && (q & 1)))
                --q;
            overflow = q > std::numeric_limits<std::int64_t>::max() ||
                       q < std::numeric_limits<std::int64_t>::min();
            r = static_cast<std::int64_t>(q);
        }
        if (overflow) Raise(6);
        return Variant(Currency{r});
    }
    if (anySingle) {
        bool bothSmall = IntegralRank(ta) <= 2 && IntegralRank(tb) <= 2;
        double r = compute(a.ToDouble(), b.ToDouble());
        if (bothSmall || (ta == VarType::Single && tb == VarType::Single)) {
            if (std::fabs(r) > std::numeric_limits<float>::max()) Raise(6);
            return Variant(static_cast<float>(r));
        }
        return Variant(r);
    }
    // Integral types: Empty, Boolean, Byte, Integer, Long.
    std::int64_t x = static_cast<std::int64_t>(a.ToDouble()),
                 y = static_cast<std::int64_t>(b.ToDouble());
    std::int64_t r = op == Op::Add ? x + y : op == Op::Subtract ? x - y : x * y;
    int rank = std::max(IntegralRank(ta), IntegralRank(tb));
    if (ta == VarType::Boolean && tb == VarType::Boolean && op != Op::Multiply) rank = 2;
    return IntegralResult(r, rank);
}

} // namespace

Variant operator+(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    // Two texts, or a text and an Empty, are joined; everything else is added. "2" + "3" gives
    // "23", but "2" + 3 gives Double 5, and two Empty values give Integer 0.
    bool textA = a.IsString() || a.IsEmpty(), textB = b.IsString() || b.IsEmpty();
    if (textA && textB && (a.IsString() || b.IsString()))
        return Variant(a.ToString() + b.ToString());
    return Arithmetic(a, b, Op::Add);
}

Variant operator-(const Variant& a, const Variant& b) {
    return Arithmetic(a, b, Op::Subtract);
}
Variant operator*(const Variant& a, const Variant& b) {
    return Arithmetic(a, b, Op::Multiply);
}

Variant operator/(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    OperandType(a);
    OperandType(b);
    double x = a.ToDouble(), y = b.ToDouble();
    // Zero over zero raises 6 and any other division by zero raises 11.
    if (y == 0) Raise(x == 0 ? 6 : 11);
    double r = x / y;
    if (!std::isfinite(r)) Raise(6);
    // The quotient is a Currency only when one side is Currency and neither is Double, Single or
    // String; it is then rounded to four decimals, so 1 / 3 gives 0.3333. In the other cases the
    // result is a Double, even for two integers: 7 / 2 is 3.5.
    bool currency = (a.Type() == VarType::Currency || b.Type() == VarType::Currency) &&
                    a.Type() != VarType::Double && b.Type() != VarType::Double && !a.IsString() &&
                    !b.IsString() && a.Type() != VarType::Single && b.Type() != VarType::Single;
    if (currency) return Variant(Currency::FromDouble(r));
    return Variant(r);
}

// Negation keeps the type where the result fits and widens where it does not: Integer -32768
// becomes Long 32768, and the smallest Long becomes a Double. True gives 1.
Variant operator-(const Variant& a) {
    switch (a.Type()) {
    case VarType::Null:
        return Variant::Null();
    case VarType::Empty:
        return Variant(std::int16_t(0));
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
        return IntegralResult(-VariantOps::Int(a), 2);
    case VarType::Long:
        return IntegralResult(-VariantOps::Int(a), 3);
    case VarType::Single:
        return Variant(-a.ToSingle());
    case VarType::Currency: {
        std::int64_t s = a.ToCurrency().scaled;
        // The smallest 64-bit amount has no positive counterpart, and negating it would be
        // undefined.
        if (s == std::numeric_limits<std::int64_t>::min()) Raise(6);
        return Variant(Currency{-s});
    }
    case VarType::Date:
        return Variant(Date{-a.ToDouble()});
    default:
        OperandType(a);
        return Variant(-a.ToDouble());
    }
}

Variant IntDiv(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    std::int64_t x = a.ToLong(), y = b.ToLong();
    if (y == 0) Raise(11);
    int rank = std::max(IntegralRank(a.Type()), IntegralRank(b.Type()));
    return IntegralResult(x / y, std::max(rank, 2));
}

// Rounds its operands as IntDiv does: 5.5 Mod 4 is 6 Mod 4 = 2. The remainder takes the sign of
// the left operand, so -7 Mod 3 is -1.
Variant Mod(const Variant& a, const Variant& b) {
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    std::int64_t x = a.ToLong(), y = b.ToLong();
    if (y == 0) Raise(11);
    int rank = std::max(IntegralRank(a.Type()), IntegralRank(b.Type()));
    return IntegralResult(x % y, std::max(rank, 2));
}

// Unlike +, a single Null reads as an empty text and numbers are joined as text: 1 and 2 give
// "12". Only two Nulls give Null.
Variant Concat(const Variant& a, const Variant& b) {
    if (a.IsNull() && b.IsNull()) return Variant::Null();
    return Variant((a.IsNull() ? std::string() : a.ToString()) +
                   (b.IsNull() ? std::string() : b.ToString()));
}

namespace {

Variant Logical(const Variant& a, const Variant& b, bool isAnd) {
    bool bothBool = a.Type() == VarType::Boolean && b.Type() == VarType::Boolean;
    // Chooses the result type. Two Booleans, or a Boolean with Null, give a Boolean; mixed
    // operands give a number, so True And 6 is Integer 6. Null ranks 0 so that the other operand
    // decides the width.
    auto result = [&](std::int64_t value) {
        if (bothBool || ((a.IsNull() || b.IsNull()) &&
                         (a.Type() == VarType::Boolean || b.Type() == VarType::Boolean)))
            return Variant(value != 0);
        int rank = std::max(a.IsNull() ? 0 : IntegralRank(a.Type()),
                            b.IsNull() ? 0 : IntegralRank(b.Type()));
        return IntegralResult(value, std::max(rank, 2));
    };
    if (a.IsNull() && b.IsNull()) return Variant::Null();
    if (a.IsNull() || b.IsNull()) {
        // Null And 0 is 0, Null Or -1 is -1; any other combination stays Null.
        std::int64_t other = a.IsNull() ? b.ToLong() : a.ToLong();
        if (isAnd && other == 0) return result(0);
        if (!isAnd && other == -1) return result(-1);
        return Variant::Null();
    }
    std::int64_t x = a.ToLong(), y = b.ToLong();
    return result(isAnd ? (x & y) : (x | y));
}

} // namespace

Variant And(const Variant& a, const Variant& b) {
    return Logical(a, b, true);
}
Variant Or(const Variant& a, const Variant& b) {
    return Logical(a, b, false);
}

// A Boolean is negated logically and keeps its type. Other values are rounded to Long and have
// their bits inverted, so Not 5 is -6 and Not 0 is -1.
Variant Not(const Variant& a) {
    if (a.IsNull()) return Variant::Null();
    if (a.Type() == VarType::Boolean) return Variant(!a.ToBool());
    return IntegralResult(~static_cast<std::int64_t>(a.ToLong()),
                          std::max(IntegralRank(a.Type()), 2));
}

} // namespace vb
