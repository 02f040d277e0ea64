#pragma once
// A check box with its three values and the plain button style.

#include "platform/forms/Control.h"

#include <memory>
#include <string>

class QCheckBox;

namespace forms {

class CheckBox : public Control {
public:
    CheckBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::CheckBox; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    int Value() const; // 0 unchecked, 1 checked, 2 grey
    void SetValue(int value);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment) { m_alignment = alignment; }
    // Button style bits: 2 plain (a click does not change the value),
    // 3 automatic; 0x20 puts the text on the left.
    int ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(int style);
    std::unique_ptr<CheckBox> CreateSibling(int index) const;
    QCheckBox* Box() const { return m_box; }

private:
    QCheckBox* m_box;
    std::string m_caption;
    int m_alignment = 0;
    int m_buttonStyle = 3;
    bool m_setting = false;
};

} // namespace forms
