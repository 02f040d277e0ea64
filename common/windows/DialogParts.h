#pragma once
// Pieces the message box and the input box share: their icons, the button
// sets of a flag word and the row of buttons.

#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"

#include <QImage>

namespace kora {

// Icons of the boxes, drawn for this program: 0 stop, 1 question,
// 2 exclamation, 3 information.
QImage DialogIcon(int which);
// The icon of a flag word's bits 4-7.
int IconOfFlags(int flags);

// Sets up the buttons of bits 0-3 of the flag word, lays them out in one
// row at button 0's top, shows the icon and marks the default button.
// Returns the default button's index (-1 when the set lacks it).
int SetUpButtons(forms::Form& form, forms::ControlArray<forms::CommandButton>& buttons,
                 forms::PictureBox& icon, int flags);

// Result code in a button's tag: the first "#" field as a number, 0 otherwise.
int ButtonCode(const forms::CommandButton& button);

} // namespace kora
