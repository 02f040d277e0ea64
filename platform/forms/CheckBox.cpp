#include "platform/forms/CheckBox.h"

#include "platform/vb/Error.h"

#include <QCheckBox>

namespace forms {

namespace {
// A check box that a click leaves alone in the plain style. Only code sets
// grey: a click turns a box on, or off, never grey.
class StyledCheckBox : public QCheckBox {
public:
    bool plain = false;

protected:
    void nextCheckState() override {
        if (!plain) setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};
} // namespace

CheckBox::CheckBox(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_box(new StyledCheckBox()) {
    QObject::connect(m_box, &QCheckBox::stateChanged, Guard(), [this](int) { Fire(OnClick); });
    // A plain box changes no state, yet the click still reaches the program.
    QObject::connect(m_box, &QCheckBox::clicked, Guard(), [this](bool) {
        if (static_cast<StyledCheckBox*>(m_box)->plain) Fire(OnClick);
    });
    AttachWidget(m_box);
    Control::Move(0, 0, 1215, 255);
}

void CheckBox::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_box->setText(ToQString(caption));
}

int CheckBox::Value() const {
    switch (m_box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void CheckBox::SetValue(int value) {
    if (value < 0 || value > 2) vb::Raise(380);
    if (value == 2) m_box->setTristate(true);
    m_box->setCheckState(value == 1   ? Qt::Checked
                         : value == 2 ? Qt::PartiallyChecked
                                      : Qt::Unchecked);
}

void CheckBox::SetButtonStyle(int style) {
    m_buttonStyle = style;
    static_cast<StyledCheckBox*>(m_box)->plain = (style & 0x0F) == 2;
    m_box->setLayoutDirection(style & 0x20 ? Qt::RightToLeft : Qt::LeftToRight);
    m_box->update();
}

std::unique_ptr<CheckBox> CheckBox::CreateSibling(int index) const {
    auto c = std::make_unique<CheckBox>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetCaption(m_caption);
    c->m_alignment = m_alignment;
    c->SetButtonStyle(m_buttonStyle);
    return c;
}

} // namespace forms
