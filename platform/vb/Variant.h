#pragma once
// The runtime's Variant: a value that carries its own type tag and follows the
// runtime's conversion and arithmetic rules (Null propagates, Empty is 0 or "",
// integer conversions round half to even and raise 6 out of range, a text that
// is no number raises 13).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vb {

// The runtime's VarType numbers; they are stored and exchanged, so they stay plain numbers.
enum class VarType : int {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Byte = 17,
    Array = 8192,
    ByteArray = 8192 + 17,
};

// Fixed-point money value: the amount times 10^4.
struct Currency {
    std::int64_t scaled = 0;

    static constexpr std::int64_t Scale = 10000;
    static Currency FromScaled(std::int64_t value) { return Currency{value}; }
    // Rounds half to even to 4 decimals; raises 6 out of range.
    static Currency FromDouble(double value);
    double ToDouble() const { return static_cast<double>(scaled) / Scale; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

// Tag wrapper so that a double can be stored as a Date: days since 30/12/1899,
// the time of day as the fraction.
struct Date {
    double value = 0;
    friend bool operator==(Date a, Date b) { return a.value == b.value; }
};

class Variant;

// Member kinds of a late-bound call, as the runtime numbers them.
inline constexpr int vbMethod = 1;
inline constexpr int vbGet = 2;
inline constexpr int vbLet = 4;
inline constexpr int vbSet = 8;

// An automation object reached by late binding. The COM layer derives from it.
class Object {
public:
    virtual ~Object() = 0;
    // Calls a member by name. kind is vbMethod, vbGet, vbLet or vbSet; arguments
    // are passed by reference (a missing optional one is Variant::Missing()).
    // The default answers 438 (member not supported).
    virtual Variant Invoke(const std::string& member, int kind, std::vector<Variant*>& args);
};

using ObjectRef = std::shared_ptr<Object>;
using Bytes = std::vector<std::uint8_t>;

class Variant {
public:
    Variant() = default;
    Variant(bool value);
    Variant(std::int16_t value);
    Variant(int value); // Long
    // Wider integers become Long when they fit, else Double.
    Variant(long value);
    Variant(long long value);
    Variant(unsigned int value);
    Variant(unsigned long value);
    Variant(unsigned long long value);
    Variant(std::uint8_t value); // Byte
    Variant(float value);        // Single
    Variant(double value);
    Variant(const char* value); // String (nullptr gives an empty String)
    Variant(std::string value);
    Variant(std::string_view value);
    Variant(Bytes value); // byte array
    Variant(Currency value);
    Variant(Date value);
    Variant(ObjectRef value); // Object (nullptr gives Nothing)

    static Variant Null();
    static Variant Empty() { return Variant(); }
    // A missing optional argument: type Error with the runtime's "parameter not found" code.
    static Variant Missing();
    // A Variant of type Error holding an error number (CVErr).
    static Variant ErrorValue(std::int32_t number);
    static Variant Nothing() { return Variant(ObjectRef()); }

    VarType Type() const { return m_type; }
    int VarTypeNumber() const { return static_cast<int>(m_type); }
    bool IsNull() const { return m_type == VarType::Null; }
    bool IsEmpty() const { return m_type == VarType::Empty; }
    bool IsString() const { return m_type == VarType::String; }
    bool IsObject() const { return m_type == VarType::Object; }
    bool IsNothing() const;
    bool IsError() const { return m_type == VarType::Error; }
    bool IsMissing() const;
    bool IsArray() const { return m_type == VarType::ByteArray; }
    bool IsDate() const { return m_type == VarType::Date; }
    // True for the numeric types (Boolean, Byte, Integer, Long, Single, Double,
    // Currency, Date excluded), for Empty, and for a String that reads as a number.
    bool IsNumeric() const;
    // A numeric type tag (Empty and numeric Strings do not count).
    bool HasNumericType() const;

    // CStr rules: Empty gives "", Null raises 94, Boolean "True"/"False",
    // numbers in their shortest form with "." as decimal point, dates as
    // "dd/mm/yyyy hh.nn.ss" (the date alone at midnight, the time alone on day 0).
    std::string ToString() const;
    // CDbl rules; a String is read as a number (13 when it is none).
    double ToDouble() const;
    float ToSingle() const;
    // CLng: rounds half to even, 6 out of range.
    std::int32_t ToLong() const;
    // CInt: rounds half to even, 6 out of range.
    std::int16_t ToInt() const;
    std::uint8_t ToByte() const;
    // CBool: 0 is False, any other number True; "True"/"False" and numeric texts.
    bool ToBool() const;
    // CDate as an OLE date; Strings are read in day/month/year order.
    double ToDate() const;
    Currency ToCurrency() const;
    // The bytes of a byte array, or the bytes of a String.
    Bytes ToBytes() const;
    // The object reference (nullptr for Nothing); 13 when the Variant holds no object.
    ObjectRef ToObject() const;

    // The raw value of an Error Variant.
    std::int32_t ErrorNumber() const;

    // Strict equality of type and value, for containers and tests (Null == Null here).
    bool SameAs(const Variant& other) const;

private:
    VarType m_type = VarType::Empty;
    std::variant<std::monostate, std::int64_t, double, std::string, Bytes, ObjectRef> m_value;

    std::int64_t IntValue() const { return std::get<std::int64_t>(m_value); }
    double RealValue() const { return std::get<double>(m_value); }
    friend struct VariantOps;
};

// Comparison with the runtime's rules: numbers numerically, texts by bytes
// (compareMode 0) or ignoring case (1), Empty as 0 against a number and ""
// against a text. A number against a text compares numerically when the text
// reads as a number (as against a text literal), else the number is lower;
// a Date against a text that reads as a date compares as dates.
// Returns -1, 0 or 1;
// raises 94 when either side is Null (callers test IsNull first where Null is an answer).
int Compare(const Variant& a, const Variant& b, int compareMode = 0);

// The runtime's comparison operators: a comparison with Null is never true,
// just as If treats the Null that the runtime's comparison yields.
bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// Arithmetic with the runtime's rules: Null propagates, Empty is 0, the
// result type widens on overflow (Byte, Integer, Long, Double), Currency and
// Date keep their type. "+" joins two Strings.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b); // 11 on division by zero
Variant operator-(const Variant& a);
// Integer division "\" and Mod: operands rounded to Long first; 11 on zero.
Variant IntDiv(const Variant& a, const Variant& b);
Variant Mod(const Variant& a, const Variant& b);
// The "&" operator: both sides as text, Null counts as "" (Null only when both are Null).
Variant Concat(const Variant& a, const Variant& b);
// Logical/bitwise operators on Long values; Null propagates as the runtime does.
Variant And(const Variant& a, const Variant& b);
Variant Or(const Variant& a, const Variant& b);
Variant Not(const Variant& a);

// Type name as TypeName returns it ("Empty", "Null", "Integer", "String", ...).
std::string TypeName(const Variant& v);

// Type and value for diagnostics and test messages: Long 5, String "abc", Null.
std::ostream& operator<<(std::ostream& out, const Variant& v);

} // namespace vb
