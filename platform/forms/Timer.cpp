/*
 * Both setters end in Restart, which stops the QTimer and starts it again only for an enabled
 * control with a positive interval.
 */
#include "platform/forms/Timer.h"

#include "platform/vb/Error.h"

#include <QTimer>

namespace forms {

Timer::Timer(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_timer(std::make_unique<QTimer>()) {
    QObject::connect(m_timer.get(), &QTimer::timeout, Guard(), [this] { Fire(OnTimer); });
}

Timer::~Timer() {
    m_timer->stop();
}

void Timer::SetInterval(int ms) {
    if (ms < 0) vb::Raise(380);
    m_interval = ms;
    Restart();
}

void Timer::SetEnabled(bool enabled) {
    // The base goes first because Restart reads Enabled().
    Control::SetEnabled(enabled);
    Restart();
}

void Timer::Restart() {
    m_timer->stop();
    // QTimer would take 0 as firing on every event loop pass.
    if (Enabled() && m_interval > 0) m_timer->start(m_interval);
}

std::unique_ptr<Timer> Timer::CreateSibling(int index) const {
    auto c = std::make_unique<Timer>(Parent(), Name(), Container(), index);
    c->SetInterval(m_interval);
    return c;
}

} // namespace forms
