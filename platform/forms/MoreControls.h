#pragma once
// The further controls of the windows in one include: the grid, the 3-D
// panel and the three-dimensional look-alikes of the standard controls, the
// tab control, the spin button, the picture strip and the serial port.

#include "platform/forms/Controls.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Panel3D.h"
#include "platform/forms/PictureClip.h"
#include "platform/forms/SerialPort.h"
#include "platform/forms/SpinButton.h"
#include "platform/forms/TabControl.h"

namespace forms {

// The three-dimensional look-alikes behave as the standard controls.
using SSCommand = CommandButton;
using SSCheck = CheckBox;
using SSFrame = Frame;
using SSOption = OptionButton;
using SSPanel = Panel3D;

} // namespace forms
