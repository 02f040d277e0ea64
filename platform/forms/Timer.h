/*
 * Wraps a QTimer as a control without geometry or font; whether it runs follows from the enabled
 * flag and the interval together, which both setters bring up to date through Restart.
 */
#pragma once
// A timer: raises Timer every Interval milliseconds while enabled.

#include "platform/forms/Control.h"

#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace forms {

class Timer : public Control {
public:
    Timer(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ~Timer() override;
    ControlKind Kind() const override { return ControlKind::Timer; }
    bool HasGeometry() const override { return false; }
    bool HasFont() const override { return false; }
    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    void SetEnabled(bool enabled) override;
    std::function<void()> OnTimer;
    std::unique_ptr<Timer> CreateSibling(int index) const;

private:
    void Restart();
    std::unique_ptr<QTimer> m_timer;
    // In milliseconds; 0 keeps the timer stopped even while enabled.
    int m_interval = 0;
};

} // namespace forms
