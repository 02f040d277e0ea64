#pragma once
// What the program asks of the system about the screen and the version.

#include "platform/forms/Form.h"

#include <cstdint>
#include <string>

namespace kora {

// The screen width in pixels (the screen seam of the windows layer applies).
std::int16_t ScreenPixelsX();
void OsVersion(int* major = nullptr, int* minor = nullptr, int* build = nullptr, bool* isNT = nullptr,
               std::string* servicePack = nullptr);
// True: this platform has the services the NT branch of the printing code uses.
bool IsWindowsNT();
void RedrawMenuBar(forms::Form& form);
// Frame sizes by border style, in pixels.
int FrameHeight(int borderStyle);
int FrameWidth(int borderStyle);

} // namespace kora
