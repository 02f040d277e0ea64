#pragma once
// A command button: default and cancel buttons, and access keys that click at once.

#include "platform/forms/Control.h"

#include <memory>
#include <string>

class QPushButton;

namespace forms {

class CommandButton : public Control {
public:
    CommandButton(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::CommandButton; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    bool Default() const { return m_default; }
    void SetDefault(bool on);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool on) { m_cancel = on; }
    // Setting Value to true clicks the button.
    void SetValue(bool on);
    void Click();
    std::unique_ptr<CommandButton> CreateSibling(int index) const;
    QPushButton* Button() const { return m_button; }

private:
    QPushButton* m_button;
    std::string m_caption;
    bool m_default = false;
    bool m_cancel = false;
};

} // namespace forms
