/*
 * Declares a control that pairs a group box with its own copy of the caption, so reading the
 * caption never goes back through the widget's string conversion.
 */
#pragma once
// A frame: a captioned box that holds other controls.

#include "platform/forms/Control.h"

#include <memory>
#include <string>

class QGroupBox;

namespace forms {

class Frame : public Control {
public:
    Frame(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Frame; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    std::unique_ptr<Frame> CreateSibling(int index) const;

private:
    QGroupBox* m_box;
    std::string m_caption;
};

} // namespace forms
