/*
 * Builds a captioned QGroupBox as the frame's widget and passes captions on to it, converted to
 * Qt's string type.
 */
#include "platform/forms/Frame.h"

#include <QGroupBox>

namespace forms {

Frame::Frame(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_box(new QGroupBox()) {
    m_box->setAutoFillBackground(true);
    AttachWidget(m_box);
    Control::Move(0, 0, 2000, 1500);
}

void Frame::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_box->setTitle(ToQString(caption));
}

std::unique_ptr<Frame> Frame::CreateSibling(int index) const {
    auto c = std::make_unique<Frame>(Parent(), Name(), Container(), index);
    // Shared properties are copied first, then the caption; the controls inside this frame are not
    // recreated.
    c->CopyBaseFrom(*this);
    c->SetCaption(m_caption);
    return c;
}

} // namespace forms
