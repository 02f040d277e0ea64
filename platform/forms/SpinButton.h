#pragma once
// The spin button: up and down arrows that raise SpinUp and SpinDown.

#include "platform/forms/Control.h"

#include <functional>
#include <string>

namespace forms {

class SpinButton : public Control {
public:
    SpinButton(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Other; }
    std::function<void()> OnSpinUp;
    std::function<void()> OnSpinDown;
    void SpinUp() { Fire(OnSpinUp); }
    void SpinDown() { Fire(OnSpinDown); }
};

} // namespace forms
