#pragma once
// What the program asks of the system about the screen and the version.

#include "platform/forms/Form.h"

#include <cstdint>
#include <string>

namespace kora {

// The screen width in pixels (the screen seam of the windows layer applies).
std::int16_t ScreenPixelsX();
void OsVersion(int* major = nullptr, int* minor = nullptr, int* build = nullptr,
               bool* isNT = nullptr, std::string* servicePack = nullptr);
// True: this platform has the services the NT branch of the printing code uses.
bool IsWindowsNT();
void RedrawMenuBar(forms::Form& form);
// Frame sizes by border style, in pixels.
int FrameHeight(int borderStyle);
int FrameWidth(int borderStyle);

// System colours (0x00BBGGRR), from the application's palette.
std::int32_t ActiveBorderColor();
std::int32_t InactiveBorderColor();
std::int32_t HighlightColor();
std::int32_t ActiveCaptionColor();
std::int32_t CaptionTextColor();
std::int32_t InactiveCaptionColor();
std::int32_t InactiveCaptionTextColor();
std::int32_t GrayTextColor();
std::int32_t WindowFrameColor();
std::int32_t ScrollBarColor();
std::int32_t MenuColor();
std::int32_t HighlightTextColor();
std::int32_t MenuTextColor();

// System metrics in pixels, from the style and the screen.
std::int16_t HScrollBarHeight();   // height of a horizontal scroll bar
std::int16_t HThumbWidth();        // width of a horizontal scroll bar's thumb
std::int16_t CaptionButtonWidth(); // width of a caption button
std::int16_t MenuBarHeight();      // height of a one-line menu bar
std::int16_t CaptionButtonHeight();
std::int16_t CaptionHeight();
std::int16_t VScrollArrowHeight(); // height of a vertical scroll bar's arrow
std::int16_t VScrollBarWidth();
std::int16_t VThumbHeight();
std::int16_t HScrollArrowWidth();
// The rectangle within which two clicks make a double click.
void DoubleClickSize(int& width, int& height);

// Available physical memory in bytes, and the available swap as a
// percentage of the whole (0 on a system without swap).
void MemoryStatus(std::int64_t& freePhysical, std::int64_t& freePageFilePercent);
// The same reckoning on the text of /proc/meminfo; false when a figure is missing.
bool MemoryStatusFrom(const std::string& meminfo, std::int64_t& freePhysical,
                      std::int64_t& freePageFilePercent);
// The packed version number: major in the low byte, minor in the next, the
// build's low 15 bits in the high word.
std::uint32_t PackedVersion();
void WindowsVersion(int& minor, int& major);
void VersionHighBytes(int& low, int& high);
// The processor's name, whether it has a floating-point unit, and true in
// failed when neither could be read.
void ProcessorClass(std::string& text, bool& coprocessor, bool& failed);
// The same on the text of /proc/cpuinfo.
void ProcessorClassFrom(const std::string& cpuinfo, std::string& text, bool& coprocessor,
                        bool& failed);

} // namespace kora
