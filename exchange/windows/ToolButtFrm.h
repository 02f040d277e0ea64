#pragma once
// The tip of the procedure dialogs' picture buttons: after a short rest of
// the mouse on a button its text (the button's Tag) shows beside the
// cursor, and goes when the mouse leaves or presses. It also gives every
// picture button its normal or grey picture with its enabled state. One
// tip serves whichever dialog is open.

#include "platform/forms/Forms.h"

#include <QPoint>
#include <QRect>
#include <functional>

namespace kora {

class ToolButtFrm : public forms::Form {
public:
    ToolButtFrm();
    ~ToolButtFrm() override;

    // `ButtonEnable`: the picture of cell Cols x (0 enabled, 1 grey) + index
    // of the strip, and the enabled state.
    static void ButtonEnable(forms::CommandButton& button, const forms::PictureClip& strip,
                             int index, bool status);
    // The mouse moves over button; a label given shows the text instead.
    void CheckButt(forms::CommandButton& button, forms::Label* displayLabel = nullptr);
    void Disable();
    void ShutDown();
    // Makes button call CheckButt on a mouse move and Disable on a press.
    void Watch(forms::CommandButton& button);

    forms::Label ButtLab{*this, "ButtLab"};
    forms::Timer Timer1{*this, "Timer1"};

    // Where the cursor is, in screen pixels (a seam for the tests).
    std::function<QPoint()> CursorPos;
    forms::CommandButton* Watched() const { return m_current; }
    bool PopUpShown() const;
    // Where the tip goes, in screen pixels.
    QRect Placement() const { return m_placement; }

private:
    void PlaceText();
    void Tick();
    bool CursorOnButton() const;

    forms::CommandButton* m_current = nullptr;
    forms::Label* m_label = nullptr;
    bool m_popUp = true;
    bool m_inCheck = false;
    int m_border = 0;
    QRect m_placement;
};

// The one tip window, made at its first use.
ToolButtFrm& ButtonTip();
// Unloads it (the dialogs' unload).
void UnloadButtonTip();

} // namespace kora
