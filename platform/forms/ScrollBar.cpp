/*
 * Wraps a QScrollBar as a control. The Qt widget holds range, value and steps, so the getters and
 * setters go straight to it and nothing is cached here.
 */
#include "platform/forms/ScrollBar.h"

#include "platform/vb/Error.h"

#include <QScrollBar>
#include <algorithm>

namespace forms {

ScrollBar::ScrollBar(Form& form, std::string name, bool vertical, Control* container, int index)
    : Control(form, std::move(name), container, index),
      m_bar(new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal)), m_vertical(vertical) {
    m_bar->setRange(0, 32767);
    m_bar->setSingleStep(1);
    m_bar->setPageStep(1);
    // Guard() is the connection's context object: once it is destroyed, Qt no longer calls the
    // lambda with its captured this.
    QObject::connect(m_bar, &QScrollBar::valueChanged, Guard(), [this](int) { Fire(OnChange); });
    QObject::connect(m_bar, &QScrollBar::sliderMoved, Guard(), [this](int) { Fire(OnScroll); });
    AttachWidget(m_bar);
    if (vertical)
        Control::Move(0, 0, 255, 1215);
    else
        Control::Move(0, 0, 1215, 255);
}

int ScrollBar::Min() const {
    return m_bar->minimum();
}
int ScrollBar::Max() const {
    return m_bar->maximum();
}
int ScrollBar::Value() const {
    return m_bar->value();
}
int ScrollBar::SmallChange() const {
    return m_bar->singleStep();
}
int ScrollBar::LargeChange() const {
    return m_bar->pageStep();
}
void ScrollBar::SetMin(int v) {
    m_bar->setMinimum(v);
}
void ScrollBar::SetMax(int v) {
    m_bar->setMaximum(v);
}
void ScrollBar::SetValue(int v) {
    // QScrollBar would silently clamp such a value into its range; the check makes it error 380
    // instead.
    if (v < std::min(Min(), Max()) || v > std::max(Min(), Max())) vb::Raise(380);
    m_bar->setValue(v);
}
void ScrollBar::SetSmallChange(int v) {
    m_bar->setSingleStep(v);
}
void ScrollBar::SetLargeChange(int v) {
    m_bar->setPageStep(v);
}

// The range goes over before anything could need it, but the value does not: the sibling starts at
// 0 or at the end of the range nearest to 0.
std::unique_ptr<ScrollBar> ScrollBar::CreateSibling(int index) const {
    auto c = std::make_unique<ScrollBar>(Parent(), Name(), m_vertical, Container(), index);
    c->CopyBaseFrom(*this);
    c->SetMin(Min());
    c->SetMax(Max());
    c->SetSmallChange(SmallChange());
    c->SetLargeChange(LargeChange());
    return c;
}

} // namespace forms
