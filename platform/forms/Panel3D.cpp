/*
 * Draws a captioned panel from a QFrame with a QLabel laid out inside it. The constructor sets
 * bevel and alignment through the ordinary setters, so members and widgets agree from the start.
 */
#include "platform/forms/Panel3D.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace forms {

Panel3D::Panel3D(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_frame(new QFrame()),
      m_label(new QLabel(m_frame)) {
    m_frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_label);
    m_label->setTextFormat(Qt::PlainText);
    AttachWidget(m_frame);
    SetBevelOuter(2);
    SetAlignment(7);
    Control::Move(0, 0, 1215, 375);
}

void Panel3D::SetCaption(const std::string& caption) {
    bool changed = caption != m_caption;
    m_caption = caption;
    m_label->setText(ToQString(caption));
    // Raised once label and member hold the new text, and not at all when the caption is the same.
    if (changed) Fire(OnChange);
}

void Panel3D::SetBevelOuter(int bevel) {
    m_bevelOuter = bevel;
    // Values other than 0 and 1 all give the raised look.
    m_frame->setFrameStyle(bevel == 0
                               ? QFrame::NoFrame
                               : (QFrame::Panel | (bevel == 1 ? QFrame::Sunken : QFrame::Raised)));
}

void Panel3D::SetAlignment(int alignment) {
    m_alignment = alignment;
    // 0-2 left top/middle/bottom, 3-5 right, 6-8 centre.
    Qt::Alignment h = alignment < 3   ? Qt::AlignLeft
                      : alignment < 6 ? Qt::AlignRight
                                      : Qt::AlignHCenter;
    // Alignment 3 is in the right-hand group with remainder 0, so the text sits at the top right.
    int v = alignment % 3;
    m_label->setAlignment(h | (v == 0   ? Qt::AlignTop
                               : v == 1 ? Qt::AlignVCenter
                                        : Qt::AlignBottom));
    if (alignment == 7) m_label->setAlignment(Qt::AlignCenter);
}

} // namespace forms
