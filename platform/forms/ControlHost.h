#pragma once
// What a control asks of the window that holds it: to be counted among the
// window's controls, and to have the tab order made again. The window
// implements it, so a control never calls back into the window's own code.

namespace forms {

class Control;

class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual void RegisterControl(Control* control) = 0;
    virtual void UnregisterControl(Control* control) = 0;
    virtual void ApplyTabOrder() = 0;
};

} // namespace forms
