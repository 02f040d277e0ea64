/*
 * Turns a Qt push button into a form control whose clicks, access key and programmed clicks all
 * end in OnClick. Mouse and access key arrive through the widget's clicked signal, while Click()
 * goes straight to Fire() without touching the widget. The default flag is shared work: setting it
 * on one button clears it on the window's other command buttons.
 */
#include "platform/forms/CommandButton.h"

#include "platform/forms/Form.h"

#include <QPushButton>
#include <QShortcutEvent>

namespace forms {

namespace {
// A button whose access key clicks at once, as the runtime's did, instead of
// Qt's animated click that arrives a tenth of a second later.
class AccessKeyButton : public QPushButton {
protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut &&
            !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            // The shortcut is consumed even when the button is disabled, so it never reaches
            // QPushButton's own handling.
            if (isEnabled()) {
                setFocus(Qt::ShortcutFocusReason);
                click();
            }
            return true;
        }
        return QPushButton::event(event);
    }
};
} // namespace

CommandButton::CommandButton(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_button(new AccessKeyButton()) {
    m_button->setAutoDefault(false);
    QObject::connect(m_button, &QPushButton::clicked, Guard(), [this] { Fire(OnClick); });
    AttachWidget(m_button);
    Control::Move(0, 0, 1215, 375);
}

void CommandButton::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_button->setText(ToQString(caption));
}

void CommandButton::SetDefault(bool on) {
    // One default button per window.
    if (on)
        for (Control* c : Parent().Controls())
            if (c != this && c->Kind() == ControlKind::CommandButton) {
                auto* b = static_cast<CommandButton*>(c);
                b->m_default = false;
                b->m_button->setDefault(false);
            }
    m_default = on;
    m_button->setDefault(on);
}

// Only true acts; false neither clicks nor stores anything.
void CommandButton::SetValue(bool on) {
    if (on) Click();
}

void CommandButton::Click() {
    if (Enabled() && Visible()) Fire(OnClick);
}

std::unique_ptr<CommandButton> CommandButton::CreateSibling(int index) const {
    auto c = std::make_unique<CommandButton>(Parent(), Name(), Container(), index);
    // Base properties come first and leave the copy hidden; default and cancel are not copied.
    c->CopyBaseFrom(*this);
    c->SetCaption(m_caption);
    return c;
}

} // namespace forms
