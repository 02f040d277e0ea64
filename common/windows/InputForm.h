#pragma once
// The program's input box: an icon, a wrapped prompt, an entry box sized to
// the allowed length, "&OK" and "&Annulla"; optionally a list of sort orders
// above the prompt (the list windows' search) and a password mask.

#include "common/Dialogs.h"
#include "common/windows/MainWindow.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <functional>
#include <string>

namespace kora {

class InputForm : public forms::Form, public MainWindowHost {
public:
    InputForm();
    ~InputForm() override;

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyUp(int& keyCode, int shift) override;
    void Form_Unload(int& cancel) override;
    forms::Label* LabelFont() override { return &m_labelFont; }

    // The option buttons' clicks go to the window set as Father.
    std::function<void(int index)> Father;
    // Prepares the sort options: one option button per entry under M_Order.
    void SetOrders(const std::vector<std::pair<std::string, bool>>& orders);

    forms::PictureBox M_Order{*this, "M_Order"};
    forms::ControlArray<forms::OptionButton> O_Order{*this, "O_Order", &M_Order};
    forms::TextBox Text1{*this, "Text1"};
    forms::TextBox Label1{*this, "Label1"};
    forms::PictureBox Picture1{*this, "Picture1"};
    forms::ControlArray<forms::CommandButton> Command1{*this, "Command1"};
    forms::Label m_labelFont{*this, "LabelFont"};

private:
    void Layout();
    void ButtonClick(int index);
    void OrderClick(int index);
    bool m_inLayout = true;
    bool m_firstActivation = false;
    bool m_settingOptions = false;
    double m_lineHeight = 0;
    int m_defaultButton = 0;
    int m_lastFocus = 0;
    bool m_entryHasFocus = false;
    int m_lastKey = 0;
};

// The box's own texts: title, prompt and default text (the text entered on
// the way back).
struct InputTexts {
    std::string title;
    std::string prompt;
    std::string defaultText;
};
InputTexts& InputBoxTexts();

// `InputText` with the windows.
int InputTextWindow(const std::string& prompt, const std::string& title,
                    const std::string& defaultText, int maxLength, std::string& result,
                    bool findMode, const InputTextOptions& options);
// `ShowInputForm`: shows the box modally and closes it afterwards.
void ShowInputForm(std::shared_ptr<forms::Form>& form);

} // namespace kora
