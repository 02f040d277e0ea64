#pragma once
// An option button: one of a group, its selection raising Click.

#include "platform/forms/Control.h"

#include <memory>
#include <string>

class QRadioButton;

namespace forms {

class OptionButton : public Control {
public:
    OptionButton(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::OptionButton; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    bool Value() const;
    // Selecting an option raises its Click, as the runtime does.
    void SetValue(bool on);
    std::unique_ptr<OptionButton> CreateSibling(int index) const;

private:
    QRadioButton* m_button;
    std::string m_caption;
};

} // namespace forms
