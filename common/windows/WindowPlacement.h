#pragma once
// Placing windows on the screen and controls in their containers, keeping a
// window above all others, swallowing Alt+Tab and Alt+Esc, focus without
// waking the program's handlers, and copying fonts and colours.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora {

void SetTopMost(forms::Form& form, bool onTop, bool onlyIfVisible = false, bool keepShown = false);
// True while the window is on the top-most layer.
bool IsTopMost(const forms::Form& form);
void NoAltTab(int& keyCode, int shift);
void CenterForm(forms::Form& form);
void PlaceInContainer(forms::Control& control, int mode = 0);
void CenterInParent(forms::Form& form, const forms::Form& mainWindow);
void CenterOnScreen(forms::Form& form);
void PlaceTwoThirds(forms::Form& form);
void PlaceInQuarter(forms::Form& form, int quarter);
void SetFormColors(forms::Form& form, std::int32_t foreground, std::int32_t background);

// Name, size, bold, italic, underline and strikethrough of source to target
// (forms and controls alike).
template <class Target, class Source> void CopyFont(Target& target, const Source& source) {
    forms::Font font = target.GetFont();
    const forms::Font& from = source.GetFont();
    font.name = from.name;
    font.size = from.size;
    font.bold = from.bold;
    font.italic = from.italic;
    font.underline = from.underline;
    font.strikethru = from.strikethru;
    target.SetFont(font);
}
void CopyFormFont(const forms::Form& form, forms::Control& control);
void SpreadFormFont(forms::Form& form);
void EnableAllControls(forms::Form& form, bool value);
void ShowAllControls(forms::Form& form, bool value);
void SafeSetFocus(forms::Control* control);
bool IsMdiChild(const forms::Form& form);
void FillNameList(const std::vector<std::string>& names, forms::ListControl& list, bool clearFirst);
void FlashForm(forms::Form& form);
void SoundBeep(int type);
void Draw3DFrames(forms::Form& form);

} // namespace kora
