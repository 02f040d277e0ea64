#pragma once
// The printer settings dialog ("Parametri"): an installed printer (or a
// network path) for each printer role, and the text role's orientation and
// font. Shown modally; "&Conferma" writes the roles to the application INI.

#include "platform/forms/Forms.h"
#include "printing/PrinterSettings.h"

#include <array>
#include <vector>

namespace kora {

class ParmsFrm : public forms::Form {
public:
    ParmsFrm();
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;

    // Role buttons, boxes and network paths in role order.
    forms::ControlArray<forms::CommandButton> RoleButton{*this, "RoleButton"};
    forms::ControlArray<forms::TextBox> RoleBox{*this, "RoleBox"};
    forms::ControlArray<forms::TextBox> LanPath{*this, "LanPath"};
    forms::TextBox FontBox{*this, "FontBox"};
    forms::CommandButton FontButton{*this, "FontButton"};
    forms::OptionButton Vertical{*this, "Vertical"};
    forms::OptionButton Horizontal{*this, "Horizontal"};
    forms::ListBox List1{*this, "List1"};
    forms::CommandButton Confirm{*this, "Confirm"};
    forms::CommandButton CancelButton{*this, "CancelButton"};
    forms::CommonDialog Dialog{*this, "Dialog"};

private:
    void RoleClick(int role);
    void ListChoice();
    void RoleKey(int role, int& keyCode);
    void ChooseFont();
    void ConfirmClick();
    void ShowFontText(const std::string& name, int size, bool bold);

    std::vector<print::InstalledPrinter> m_printers;
    std::array<int, 4> m_selection{-1, -1, -1, -1};
    int m_openRole = -1;
    bool m_firstActivation = true;
    std::string m_fontName;
    int m_fontSize = 0;
    bool m_fontBold = false;
};

// `ShowPrinterSetup`: the dialog, modally.
void ShowPrinterSetup();
// `ShowFontDialog` (Dialog, Flags): 0 when a font was chosen, -1 otherwise.
int ShowFontDialog(forms::CommonDialog& dialog, long flags);

} // namespace kora
