#pragma once
// "GenericDisp": the information lines above a row of buttons, each bound
// to a key. The caption and the buttons come from the shared result text
// (caption line, then "label TAB key" lines, each ended by CR LF); the key
// of the button chosen goes back as the shared result code and, with an
// owner, as "GENERICDISP" on the owner's message bus.

#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <string>

namespace kora {

class GenericDisp : public forms::Form {
public:
    GenericDisp();

    // Opened by the loans desk as its patron card: not modal, the program
    // stays usable, no buttons, and closing it only hides it.
    bool DeskCard = false;

    forms::Form* FatherForm() const { return m_father; }
    void SetFatherForm(forms::Form* form) { m_father = form; }

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyUp(int& keyCode, int shift) override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;

    forms::PictureBox Picture1{*this, "Picture1"};
    forms::PictureBox PicButts{*this, "PicButts"};
    forms::ControlArray<forms::CommandButton> ActionButt{*this, "ActionButt", &PicButts};

private:
    void Init();
    void ShowLines();
    void ActionClick(int index);
    void TellOwner();

    forms::Form* m_father = nullptr;
    bool m_firstActivation = true;
    bool m_initDone = false;
    bool m_resizing = false;
    bool m_loadedOnce = false; // the design-time sizing comes before the load
    bool m_unloaded = false;
    bool m_failed = false; // an error of Load or Resize waits for the activation
    int m_loadPointer = 0;
    bool m_mainEnabled = true;
    int m_escButton = -1;
    int m_lastKey = 0;
};

} // namespace kora
