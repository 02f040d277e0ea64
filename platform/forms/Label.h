#pragma once
// A label: a caption on the window; its Change event carries the windows' messages.

#include "platform/forms/Control.h"

#include <functional>
#include <memory>
#include <string>

class QLabel;

namespace forms {

class Label : public Control {
public:
    Label(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Label; }
    const std::string& Caption() const { return m_caption; }
    // Raises OnChange when the caption changes: the windows' message bus.
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment); // 0 left, 1 right, 2 centre
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    int BackStyle() const { return m_backStyle; }
    void SetBackStyle(int style); // 0 transparent, 1 opaque
    std::unique_ptr<Label> CreateSibling(int index) const;
    // The control that an "&" access key in the caption moves the focus to
    // (the next one in tab order; set by the form).
    void SetAccessTarget(Control* target);
    std::function<void()> OnChange;

protected:
    void ApplyFont() override;
    void ApplyColours() override;

private:
    void FitToCaption();
    QLabel* m_label;
    std::string m_caption;
    bool m_autoSize = false;
    int m_alignment = 0;
    bool m_wordWrap = false;
    int m_borderStyle = 0;
    int m_backStyle = 1;
};

} // namespace forms
