/*
 * Stacks two arrow buttons in one plain widget, which is what the control attaches. Clicks go
 * through SpinUp and SpinDown, the same methods code can call.
 */
#include "platform/forms/SpinButton.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

SpinButton::SpinButton(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index) {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(box);
    auto* down = new QToolButton(box);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // While a button is held, Qt repeats clicked, so one long press raises many spins.
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    // Tool buttons have a fixed size by default; expanding lets the two share the whole area.
    up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(up);
    layout->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, Guard(), [this] { SpinUp(); });
    QObject::connect(down, &QToolButton::clicked, Guard(), [this] { SpinDown(); });
    AttachWidget(box);
    Control::Move(0, 0, 255, 495);
}

} // namespace forms
