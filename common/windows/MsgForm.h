#pragma once
// The program's message box: Italian buttons for the standard flag word, a
// screen-scaled font and a size fitted to the text.

#include "common/windows/MainWindow.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <optional>
#include <string>

namespace kora {

class MsgForm : public forms::Form, public MainWindowHost {
public:
    MsgForm();
    ~MsgForm() override;

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyUp(int& keyCode, int shift) override;
    void Form_Unload(int& cancel) override;
    forms::Label* LabelFont() override { return &m_labelFont; }

    forms::TextBox Label1{*this, "Label1"};
    forms::PictureBox Picture1{*this, "Picture1"};
    forms::ControlArray<forms::CommandButton> Command1{*this, "Command1"};
    forms::Label m_labelFont{*this, "LabelFont"};

    int DefaultButton() const { return m_defaultButton; }
    int ButtonCount() const;

private:
    void Layout();
    void ButtonClick(int index);
    bool m_inLayout = true;
    double m_lineHeight = 0;
    int m_defaultButton = 0;
    int m_lastFocus = 0;
    int m_lastKey = 0;
};

// `ShowMessage` with the windows: the whole routine, with its hourglass and
// busy-flag handling.
int ShowMessageWindow(const std::string& text, int flags, const std::optional<std::string>& title);
// `ShowMessageForm`: shows the box modally and closes it afterwards.
void ShowMessageForm();

} // namespace kora
