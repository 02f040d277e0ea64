/*
 * Wraps a QRadioButton as a form control, leaving it to Qt to keep one button selected among those
 * with the same parent. Selection by the user and by SetValue takes the same route, through the
 * toggled signal to OnClick.
 */
#include "platform/forms/OptionButton.h"

#include <QRadioButton>

namespace forms {

OptionButton::OptionButton(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_button(new QRadioButton()) {
    QObject::connect(m_button, &QRadioButton::toggled, Guard(), [this](bool on) {
        // Qt also signals the button that loses the selection; that one stays silent, as does
        // setting a selected button again.
        if (on) Fire(OnClick);
    });
    AttachWidget(m_button);
    Control::Move(0, 0, 1215, 255);
}

void OptionButton::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_button->setText(ToQString(caption));
}

bool OptionButton::Value() const {
    return m_button->isChecked();
}

void OptionButton::SetValue(bool on) {
    if (on) {
        m_button->setChecked(true);
        return;
    }
    // Qt will not uncheck the selected button of an exclusive group, so exclusivity is lifted for
    // the moment of the change.
    m_button->setAutoExclusive(false);
    m_button->setChecked(false);
    m_button->setAutoExclusive(true);
}

std::unique_ptr<OptionButton> OptionButton::CreateSibling(int index) const {
    auto c = std::make_unique<OptionButton>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetCaption(m_caption);
    return c;
}

} // namespace forms
