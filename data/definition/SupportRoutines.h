#pragma once
// Small routines of the definition layer: printer role outputs, finders in
// the record-lock and selection lists, information lines, trace hooks and
// the setters of one occurrence of a mask field's value.

#include "common/StringUtilities.h"
#include "data/definition/MaskField.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>

namespace kora {

// Where raw output of a printer role goes: its network path, else its device.
std::string TextPrinterPort();
std::string EticPrinterPort();
std::string UsersPrinterPort();
std::string RequestPrinterPort();
// The same for a [SETTINGS] value "name,device,driver,port,orientation,path".
std::string PrinterPortOf(const std::string& settingsValue);

// One entry of the record-lock list.
struct RecLockEntry {
    std::int32_t Unk = 0;
    std::string TableName;
    double Time = 0;
    std::string MyID;
    std::string Handle;
};

// One entry of a set's selection list.
struct SelectionEntry {
    std::int32_t Unk = 0;
    vb::Variant Bookmark;
};

// Offset from start of the first matching entry at or after start; -1 when none.
int FindLockUnk(const BoundedArray<RecLockEntry>& list, int start, std::int32_t unk);
int FindLockName(const BoundedArray<RecLockEntry>& list, int start, const std::string& id);
int FindValueIndex(const BoundedArray<SelectionEntry>& list, int start, const vb::Variant& value);

// The information lines that the loan engine composes and the generic
// display paints. SetInfoLine(0, ...) clears the list.
void SetInfoLine(std::int16_t n, const std::string& text);
// Error 9 for a line outside the list.
std::string GetInfoLine(std::int16_t n);
const BoundedArray<std::string>& InfoLines();

// Trace hooks, kept empty.
inline void TraceMsg(const std::string&) {}
inline void TraceAreas(const std::string&) {}
inline void TraceSets(const std::string&) {}

// Sets one occurrence of a field's joined value.
void SetOccValue(MaskField& field, const vb::Variant& value, std::int16_t areaOcc = 1,
                 std::int16_t fieldOcc = 1);
// Sets a field found by name or alias, or a ","-list of fields cut from value
// by their lengths (value loses what was taken).
void SetMaskValue(MaskCollection& mask, const std::string& fieldName, std::string& value,
                  std::int16_t areaOcc = 1, std::int16_t fieldOcc = 1, bool useDefault = false);
std::int16_t HasVisibleLinkedUnk(MaskCollection& mask);

} // namespace kora
