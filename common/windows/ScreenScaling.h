#pragma once
// Windows are designed for a screen 640 pixels wide: when one loads, its
// size and its controls' places grow by screen width / 640 and its fonts by
// a step chosen by the screen width. Button rows of the record windows.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <optional>

namespace kora {

// Points added to fonts at this screen width; nullopt for a width without a step.
std::optional<int> FontIncrement(int screenPixels);

void ScaleFormToScreen(forms::Form& form);
void ScaleFontsToScreen(forms::Form& form);
double ScaleFontSize(forms::Font& font);
void StepFontSize(forms::Control& control, int steps);
bool AllineButts(forms::PictureBox& buttonBox, forms::CommandButton* closeButton,
                 double bottomOffset = 0);

} // namespace kora
