#pragma once
// The windows layer in one include.

#include "platform/forms/Application.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Control.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Font.h"
#include "platform/forms/Form.h"
#include "platform/forms/Keys.h"
#include "platform/forms/MdiForm.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MoreControls.h"
