#pragma once
// Small text, value and array routines: comparisons and yes/no flags ("S",
// "N"), pieces of texts, searches, whole-number tests, masked texts
// ("\display\sort\" groups), character clean-up, array searches and removals.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vb/Variant.h"

namespace kora {

// `Max` and `Min`: equal values give b; texts compare as texts.
template <class T> T Max(const T& a, const T& b) {
    return a > b ? a : b;
}
template <class T> T Min(const T& a, const T& b) {
    return a < b ? a : b;
}

bool IsYes(const std::string& value);
std::string YesNo(bool value);
std::string BoolText(std::int16_t value);
// Equal after trailing blanks are removed, case ignored (vb::SameText
// compares the whole texts).
bool SameTextTrimmed(const std::string& a, const std::string& b);
bool ContainsText(const std::string& haystack, const std::string& needle);
// A plain whole number: "0", "0012", "-5"; not "", " 12", "+5", "-05", "1.5".
bool IsNumberText(const std::string& value);
// The shared numeric result of the dialogs.
void SetDialogResult(std::int16_t code);
std::int16_t TakeDialogResult();
std::int16_t DialogResult();

std::string CutLeft(std::string& text, int n);
std::string Capitalize(const std::string& text);
std::string StripAmpersand(const std::string& text);
std::string DropComma(const std::string& text);
std::string AccessKeyWord(const std::string& text);
std::string ParentFolder(const std::string& path);
std::string BareFieldName(const std::string& name);
std::string FirstDigits(const std::string& text, int n);
std::string RemoveText(const std::string& text, const std::string& find);
std::string CutWord(const std::string& text, const std::string& find);

std::int16_t InStrBack(const std::string& text, const std::string& ch, std::int16_t start = 0);
std::int32_t InStrNth(const std::string& text, const std::string& find, int n);

std::string DisplayPart(const std::string& text);
std::string SortPart(const std::string& text);
std::string CutAtMarks(const std::string& text);
std::string PrintableText(const std::string& text);
std::string PlainLetters(const std::string& text);
// The lines of a CR LF text; a final CR LF ends the last line and starts
// no empty one.
std::vector<std::string> TextLines(const std::string& text);

// Arrays keep the runtime's lower bound beside the elements.
template <class T> struct BoundedArray {
    int lowerBound = 0;
    std::vector<T> items;
    int UpperBound() const { return lowerBound + static_cast<int>(items.size()) - 1; }
    T& operator[](int index) { return items.at(static_cast<std::size_t>(index - lowerBound)); }
    const T& operator[](int index) const {
        return items.at(static_cast<std::size_t>(index - lowerBound));
    }
};

int IndexOfText(const BoundedArray<std::string>& array, const std::string& text);
int IndexOfInt(const BoundedArray<std::int16_t>& array, std::int16_t value);
void RemoveAtText(BoundedArray<std::string>& array, int index);
void RemoveAtLong(BoundedArray<std::int32_t>& array, int index);
void RemoveAtInt(BoundedArray<std::int16_t>& array, int index);
void RemoveInt(BoundedArray<std::int16_t>& array, std::int16_t value);

struct NumberTextId {
    std::int16_t number = 0;
    std::string text;
    std::int16_t id = 0;
};
// `FindRecord`: offset from start of the first record whose field (1 number,
// 2 text, 3 id) equals value; -1 when none.
int FindRecord(const BoundedArray<NumberTextId>& records, int start, int field,
               const vb::Variant& value);

// `GetFile` (path): the whole file; failures saved under "GetFile" and raised.
std::string GetFile(const std::string& path);

} // namespace kora
