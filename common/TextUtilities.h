#pragma once
// Fixed-width and number texts, Roman numerals, byte texts (one byte per
// character, low byte first), OEM texts, unique tick values, placeholder
// filling, word taking and line wrapping.

#include "common/Hook.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vb/Variant.h"

namespace kora {

std::string FitLeft(const std::string& text, int width);
std::string FitRight(const vb::Variant& value, int width);
std::string PadNumber(const vb::Variant& value, int width, const std::string& fill);
std::string PadNumberRight(const vb::Variant& value, int width, const std::string& fill);
std::string HexPadded(std::int32_t value, int width);
std::string FormatDecimals(double value, int decimals);
std::string RomanNumeral(const vb::Variant& value);

std::string CutAtNul(const std::string& text);
std::string ReplaceAll(const std::string& text, const std::string& find,
                       const std::string& replacement);
std::string EscapeAmpersands(const std::string& text);
std::string PopWord(std::string& text);
std::string PopAlnumWord(std::string& text);
std::string FillDollarFields(const std::string& templateText, const std::string& values);
std::string FillPercentFields(const std::string& templateText, std::string& values);
std::string AnsiToOem(const std::string& text);
std::string OemToAnsi(const std::string& text);

// `WrapLine`: the longest head of the indented text that fits maxWidth
// pixels as measured by textWidth (the device's width of a text in pixels);
// text becomes the rest without leading blanks.
std::string WrapLine(std::string& text, const std::function<int(const std::string&)>& textWidth,
                     int indent, int maxWidth);
// `TextWidthOnDc` (device context, text): the length of the text for the
// handle 0; else the width measured by the window layer's function, 0 when
// there is none or the measuring fails.
int TextWidthOnDc(std::intptr_t deviceContext, const std::string& text);
// The window layer measures texts on its device-context handles; the logic
// does not link the windows, so the function is handed in.
Hook<int(std::intptr_t deviceContext, const std::string& text)>& DeviceContextMeasureHook();

std::int16_t BytesToInt(const std::string& bytes);
std::int32_t BytesToLong(const std::string& bytes);
float BytesToSingle(const std::string& bytes);
double BytesToDouble(const std::string& bytes);
vb::Currency BytesToCurrency(const std::string& bytes);
double BytesToDate(const std::string& bytes);
std::string IntToBytes(std::int16_t value);
std::string LongToBytes(std::int32_t value);
std::string SingleToBytes(float value);
std::string DoubleToBytes(double value);
std::string DateToBytes(double value);
std::string CurrencyToBytes(vb::Currency value);
std::string BytesOfArray(const std::vector<std::uint8_t>& array);
// The array becomes 1 .. length of text (element 0 unused); an empty text leaves one element.
void ArrayOfBytes(const std::string& text, std::vector<std::uint8_t>& array);
std::int16_t LowByte(std::int16_t n);
std::int16_t HighByte(std::int16_t n);
std::int16_t WordAt(const void* address);
std::int16_t HighWordAt(const void* address);
std::int16_t MakeWordOf(const void* low, const void* high);
std::int32_t MakeLongOf(const void* low, const void* high);

// `UniqueTick`: a tick count different from the one returned last.
std::uint32_t UniqueTick();
// `TimeStampNumber`: yymmdd and the milliseconds since midnight in 8 digits.
double TimeStampNumber();
template <class T> void Swap(T& a, T& b) {
    T scratch = a;
    a = b;
    b = scratch;
}
// `OrderPositions`: the smaller found position first, 0 (not found) last.
void OrderPositions(std::int16_t& a, std::int16_t& b);

} // namespace kora
