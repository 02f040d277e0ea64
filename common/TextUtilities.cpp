#include "common/TextUtilities.h"

#include "common/IgnoreErrors.h"
#include "common/TaggedStrings.h"
#include "platform/vb/CharClass.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"
#include "platform/win/CodePage.h"

#include <cmath>
#include <cstring>

namespace kora {

namespace {

template <class T> T FromBytes(const std::string& bytes) {
    T value{};
    if (bytes.size() < sizeof(T)) return T{};
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

template <class T> std::string ToBytes(T value) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// The value as a number: a value whose numeric value is 0 counts as 0, so a
// text that is no number gives 0; a text that starts as a number and goes on
// otherwise is refused by the conversion.
double NumberOf(const vb::Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return 0;
    if (value.IsString()) {
        if (vb::Val(value.ToString()) == 0) return 0;
        return vb::CDbl(value);
    }
    return vb::CDbl(value);
}

std::string NumberTextOf(const vb::Variant& value) {
    return vb::LTrim(vb::Str(vb::Variant(NumberOf(value))));
}

std::string FirstChar(const std::string& fill) {
    return fill.empty() ? std::string(" ") : fill.substr(0, 1);
}

std::uint32_t g_keptTick = 0;
double g_keptTimer = -1;

} // namespace

std::string FitLeft(const std::string& text, int width) {
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) >= width) return text.substr(0, width);
    return text + std::string(width - text.size(), ' ');
}

std::string FitRight(const vb::Variant& value, int width) {
    std::string text = value.IsNull() ? std::string() : vb::CStr(value);
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) >= width) return text.substr(0, width);
    return std::string(width - text.size(), ' ') + text;
}

std::string PadNumber(const vb::Variant& value, int width, const std::string& fill) {
    std::string text = NumberTextOf(value);
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) > width) text = text.substr(0, width);
    std::string f = FirstChar(fill);
    std::string pad;
    for (int i = static_cast<int>(text.size()); i < width; ++i)
        pad += f;
    return pad + text;
}

std::string PadNumberRight(const vb::Variant& value, int width, const std::string& fill) {
    std::string text = NumberTextOf(value);
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) > width) text = text.substr(0, width);
    std::string f = FirstChar(fill);
    while (static_cast<int>(text.size()) < width)
        text += f;
    return text;
}

std::string HexPadded(std::int32_t value, int width) {
    std::string hex = vb::Hex(value);
    if (width <= 0) return {};
    if (static_cast<int>(hex.size()) > width) return hex.substr(hex.size() - width);
    return std::string(width - hex.size(), '0') + hex;
}

std::string FormatDecimals(double value, int decimals) {
    std::string result = value < 0 ? "-" : "";
    double magnitude = std::fabs(value);
    double whole = std::floor(magnitude);
    double fraction = magnitude - whole;
    result += vb::NumberText(whole) + ".";
    // Tenths from the text of the fraction, so 2.7 gives 7 and not 6.99...
    int tenths = static_cast<int>(std::floor(fraction * 10 + 1e-9));
    if (decimals == 1) {
        result += tenths >= 5 ? std::to_string(tenths) : "0";
    } else if (decimals == 2) {
        result += std::to_string(tenths) + "0";
    } else if (decimals > 0) {
        result += std::string(decimals, '0');
    }
    return result;
}

std::string RomanNumeral(const vb::Variant& value) {
    double number = vb::CDbl(value);
    if (number != std::floor(number) || number < 1 || number > 1999) return {};
    int n = static_cast<int>(number);
    std::string result;
    if (n >= 1000) {
        result = "M";
        n -= 1000;
    }
    const char* letters[3][3] = {{"C", "D", "M"}, {"X", "L", "C"}, {"I", "V", "X"}};
    int divisors[3] = {100, 10, 1};
    for (int place = 0; place < 3; ++place) {
        int digit = (n / divisors[place]) % 10;
        const char* one = letters[place][0];
        const char* five = letters[place][1];
        const char* ten = letters[place][2];
        if (digit >= 1 && digit <= 3) {
            for (int i = 0; i < digit; ++i)
                result += one;
        } else if (digit == 4) {
            result += std::string(one) + five;
        } else if (digit >= 5 && digit <= 8) {
            result += five;
            for (int i = 5; i < digit; ++i)
                result += one;
        } else if (digit == 9) {
            result += std::string(one) + ten;
        }
    }
    return result;
}

std::string CutAtNul(const std::string& text) {
    auto nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

std::string ReplaceAll(const std::string& text, const std::string& find,
                       const std::string& replacement) {
    if (find.empty()) return text;
    std::string result;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find(find, from);
        if (at == std::string::npos) break;
        result.append(text, from, at - from);
        result += replacement;
        from = at + find.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string EscapeAmpersands(const std::string& text) {
    return ReplaceAll(text, "&", "&&");
}

std::string PopWord(std::string& text) {
    std::string word;
    do {
        auto blank = text.find(' ');
        if (blank == std::string::npos) {
            word = text;
            text.clear();
        } else {
            word = text.substr(0, blank);
            text = vb::LTrim(text.substr(blank + 1));
        }
    } while (word.empty() && !text.empty());
    return word;
}

std::string PopAlnumWord(std::string& text) {
    std::string word;
    do {
        std::size_t i = 0;
        while (i < text.size() && win::IsCharAlphaNumeric(text[i]))
            ++i;
        if (i == text.size()) {
            word = text;
            text.clear();
            break; // all of the text taken, even when it was empty
        }
        word = text.substr(0, i);
        text = vb::LTrim(text.substr(i + 1));
    } while (word.empty());
    return word;
}

std::string FillDollarFields(const std::string& templateText, const std::string& values) {
    std::string text = templateText;
    for (std::int16_t n = 1;; ++n) {
        std::string source = values;
        std::int16_t index = n;
        std::string value = GetToken(source, "$", index);
        auto dollar = text.find('$');
        if (value.empty() || dollar == std::string::npos) break;
        text.replace(dollar, 1, value);
    }
    return text;
}

std::string FillPercentFields(const std::string& templateText, std::string& values) {
    std::string text = templateText;
    for (;;) {
        auto mark = text.find("%%");
        if (mark == std::string::npos) break;
        std::string value;
        auto next = values.find("%%");
        if (next == std::string::npos) {
            value = values;
            values.clear();
        } else {
            value = values.substr(0, next);
            values = values.substr(next + 2);
        }
        text.replace(mark, 2, value);
    }
    return text;
}

std::string AnsiToOem(const std::string& text) {
    return CutAtNul(win::CharToOem(text));
}

std::string OemToAnsi(const std::string& text) {
    return CutAtNul(win::OemToChar(text));
}

std::string WrapLine(std::string& text, const std::function<int(const std::string&)>& textWidth,
                     int indent, int maxWidth) {
    std::string whole = std::string(indent > 0 ? indent : 0, static_cast<char>(160)) + text;
    std::string head;
    if (textWidth(whole) <= maxWidth) {
        head = whole;
    } else {
        std::size_t cut = std::string::npos;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (whole[i] != ' ') continue;
            if (textWidth(whole.substr(0, i)) <= maxWidth)
                cut = i;
            else
                break;
        }
        if (cut != std::string::npos) {
            head = whole.substr(0, cut + 1);
        } else {
            std::size_t length = 1;
            while (length < whole.size() && textWidth(whole.substr(0, length + 1)) <= maxWidth)
                ++length;
            head = whole.substr(0, length);
        }
    }
    text = vb::LTrim(whole.substr(head.size()));
    return head;
}

int TextWidthOnDc(std::intptr_t deviceContext, const std::string& text) {
    if (deviceContext == 0) return static_cast<int>(text.size());
    int width = 0;
    IgnoreErrors([&] { width = DeviceContextMeasureHook()(deviceContext, text); });
    return width;
}

Hook<int(std::intptr_t deviceContext, const std::string& text)>& DeviceContextMeasureHook() {
    // Without the windows layer there is no surface to measure on: 0.
    static Hook<int(std::intptr_t, const std::string&)> hook;
    return hook;
}

std::int16_t BytesToInt(const std::string& bytes) {
    return FromBytes<std::int16_t>(bytes);
}
std::int32_t BytesToLong(const std::string& bytes) {
    return FromBytes<std::int32_t>(bytes);
}
float BytesToSingle(const std::string& bytes) {
    return FromBytes<float>(bytes);
}
double BytesToDouble(const std::string& bytes) {
    return FromBytes<double>(bytes);
}
vb::Currency BytesToCurrency(const std::string& bytes) {
    return vb::Currency::FromScaled(FromBytes<std::int64_t>(bytes));
}
double BytesToDate(const std::string& bytes) {
    return FromBytes<double>(bytes);
}
std::string IntToBytes(std::int16_t value) {
    return ToBytes(value);
}
std::string LongToBytes(std::int32_t value) {
    return ToBytes(value);
}
std::string SingleToBytes(float value) {
    return ToBytes(value);
}
std::string DoubleToBytes(double value) {
    return ToBytes(value);
}
std::string DateToBytes(double value) {
    return ToBytes(value);
}
std::string CurrencyToBytes(vb::Currency value) {
    return ToBytes(value.scaled);
}

std::string BytesOfArray(const std::vector<std::uint8_t>& array) {
    return std::string(array.begin(), array.end());
}

void ArrayOfBytes(const std::string& text, std::vector<std::uint8_t>& array) {
    array.assign(text.size() + 1, 0);
    for (std::size_t i = 0; i < text.size(); ++i)
        array[i + 1] = static_cast<std::uint8_t>(text[i]);
}

std::int16_t LowByte(std::int16_t n) {
    return static_cast<std::int16_t>(n % 256);
}
std::int16_t HighByte(std::int16_t n) {
    return static_cast<std::int16_t>(n / 256);
}

std::int16_t WordAt(const void* address) {
    std::int16_t value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

std::int16_t HighWordAt(const void* address) {
    std::int16_t value;
    std::memcpy(&value, static_cast<const char*>(address) + 2, sizeof value);
    return value;
}

std::int16_t MakeWordOf(const void* low, const void* high) {
    std::uint8_t l = *static_cast<const std::uint8_t*>(low);
    std::uint8_t h = *static_cast<const std::uint8_t*>(high);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(l | (h << 8)));
}

std::int32_t MakeLongOf(const void* low, const void* high) {
    std::uint16_t l;
    std::uint16_t h;
    std::memcpy(&l, low, 2);
    std::memcpy(&h, high, 2);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(l) |
                                     (static_cast<std::uint32_t>(h) << 16));
}

std::uint32_t UniqueTick() {
    // Waits through the program's clock (a test's manual clock moves on at
    // once); a clock that does not move at all would hold us here for ever:
    // after a while without a change the kept tick is stepped on by one.
    for (int attempt = 0;; ++attempt) {
        std::uint32_t tick = vb::CurrentClock().Ticks();
        if (tick != g_keptTick) {
            g_keptTick = tick;
            return tick;
        }
        if (attempt >= 20) {
            g_keptTick = tick + 1;
            return g_keptTick;
        }
        vb::Sleep(1);
    }
}

double TimeStampNumber() {
    double today = vb::Today();
    int year = vb::Year(today) % 100;
    int month = vb::Month(today);
    int day = vb::Day(today);
    double timer = vb::Timer();
    for (int attempt = 0; timer == g_keptTimer && attempt < 50; ++attempt) {
        vb::Sleep(1);
        timer = vb::Timer();
    }
    // A timer that does not move (a test's clock) still gives a new number.
    if (timer == g_keptTimer) timer = g_keptTimer + 0.001;
    g_keptTimer = timer;
    long long millis = std::llround(timer * 1000);
    return (year * 10000.0 + month * 100 + day) * 1e8 + static_cast<double>(millis % 100000000LL);
}

void OrderPositions(std::int16_t& a, std::int16_t& b) {
    if (a == 0 || (b > 0 && b < a)) Swap(a, b);
}

} // namespace kora
