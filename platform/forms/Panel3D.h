#pragma once

#include "platform/forms/Control.h"

#include <functional>
#include <string>

class QFrame;
class QLabel;

namespace forms {

// A raised or sunken panel with a caption; also a container.
class Panel3D : public Control {
public:
    Panel3D(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Other; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    // 0 none, 1 inset, 2 raised.
    int BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(int bevel);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment);
    std::function<void()> OnChange;

private:
    QFrame* m_frame;
    QLabel* m_label;
    std::string m_caption;
    int m_bevelOuter = 2;
    int m_alignment = 7; // centred
};

} // namespace forms
