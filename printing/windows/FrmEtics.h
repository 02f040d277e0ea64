/*
 * Declares the dialog that gathers the range, the copies and the shelf mark lines for a print run.
 * The inventory page is built from the parts described in the setup, the card page has three fixed
 * boxes, and both share one step list for moving with the arrow keys.
 */
#pragma once
// "Stampa etichette": labels for consecutive inventory numbers or cards
// for consecutive patron codes typed by the operator, with copies.

#include "platform/forms/Forms.h"
#include "printing/windows/LabelSetup.h"

#include <vector>

namespace kora {

class FrmEtics : public forms::Form {
public:
    // Lays the dialog out; the pages are filled on the first activation.
    explicit FrmEtics(LabelSetup setup);
    void Form_Activate() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyUp(int& keyCode, int shift) override;

    forms::TabControl Tabs{*this, "Tabs"};
    // Declared before the controls placed on it, which take its address when they are constructed.
    forms::Frame InvPage{*this, "InvPage"};
    // One box per inventory part, the running number first.
    forms::ControlArray<forms::Label> InvLabel{*this, "InvLabel", &InvPage};
    // Box i belongs to m_parts[count - 1 - i].
    forms::ControlArray<forms::TextBox> InvBox{*this, "InvBox", &InvPage};
    forms::Label InvFinalLabel{*this, "InvFinalLabel", &InvPage};
    forms::TextBox InvFinal{*this, "InvFinal", &InvPage};
    forms::Label InvCopiesLabel{*this, "InvCopiesLabel", &InvPage};
    forms::TextBox InvCopies{*this, "InvCopies", &InvPage};
    forms::Label Text1Label{*this, "Text1Label", &InvPage};
    forms::TextBox Text1{*this, "Text1", &InvPage};
    forms::Label Text2Label{*this, "Text2Label", &InvPage};
    forms::TextBox Text2{*this, "Text2", &InvPage};
    forms::Frame CodePage{*this, "CodePage"};
    forms::Label CodeLabel{*this, "CodeLabel", &CodePage};
    forms::TextBox CodeBox{*this, "CodeBox", &CodePage};
    forms::Label CodeFinalLabel{*this, "CodeFinalLabel", &CodePage};
    forms::TextBox CodeFinal{*this, "CodeFinal", &CodePage};
    forms::Label CodeCopiesLabel{*this, "CodeCopiesLabel", &CodePage};
    forms::TextBox CodeCopies{*this, "CodeCopies", &CodePage};
    forms::CommandButton Confirm{*this, "Confirm"};
    forms::CommandButton CancelButton{*this, "CancelButton"};

private:
    // One piece of the inventory number; Length limits its box and is used to cut up a scanned
    // inventory.
    struct Part {
        std::string Label;
        std::string Default;
        int Length = 0;
    };
    void SelectTab(int tab);
    void BuildInventories();
    void BuildCodes();
    void MoveStep(int delta);
    void ConfirmClick();
    void PrintCards();
    void PrintLabels();

    LabelSetup m_setup;
    std::vector<Part> m_parts; // in key order, the running number last
    // Points to boxes the form owns, and is rebuilt with each page.
    std::vector<forms::TextBox*> m_steps;
    int m_step = 0;
    // The unmodified key now held down, 0 for none.
    int m_keyDown = 0;
    bool m_firstActivation = true;
};

} // namespace kora
