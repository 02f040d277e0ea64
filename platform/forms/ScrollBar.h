/*
 * One class serves both orientations: a flag given at construction picks the Qt orientation, the
 * first size and the reported kind. The two small subclasses only fix that flag.
 */
#pragma once
// Horizontal and vertical scroll bars.

#include "platform/forms/Control.h"

#include <functional>
#include <memory>
#include <string>

class QScrollBar;

namespace forms {

class ScrollBar : public Control {
public:
    ScrollBar(Form& form, std::string name, bool vertical, Control* container = nullptr,
              int index = -1);
    ControlKind Kind() const override {
        return m_vertical ? ControlKind::VScrollBar : ControlKind::HScrollBar;
    }
    int Min() const;
    int Max() const;
    int Value() const;
    int SmallChange() const;
    int LargeChange() const;
    void SetMin(int v);
    void SetMax(int v);
    void SetValue(int v);
    void SetSmallChange(int v);
    void SetLargeChange(int v);
    // Follows the widget's value, whether the user or code changes it; setting the value it
    // already has raises nothing.
    std::function<void()> OnChange;
    std::function<void()> OnScroll;
    // Returns a plain ScrollBar, not one of the subclasses below; the copied orientation flag
    // alone keeps Kind() the same.
    std::unique_ptr<ScrollBar> CreateSibling(int index) const;

private:
    QScrollBar* m_bar;
    bool m_vertical;
    bool m_setting = false;
};

// The two kinds of scroll bar, with the common constructor of controls.
class HScrollBar : public ScrollBar {
public:
    HScrollBar(Form& form, std::string name, Control* container = nullptr, int index = -1)
        : ScrollBar(form, std::move(name), false, container, index) {}
};
class VScrollBar : public ScrollBar {
public:
    VScrollBar(Form& form, std::string name, Control* container = nullptr, int index = -1)
        : ScrollBar(form, std::move(name), true, container, index) {}
};

} // namespace forms
