/*
 * Shows a long text in a resizable window and leaves the user's answer in Result and ResultText.
 * Buttons and key releases both end in Answer, which stores the two values and unloads. Form_Load
 * clears Result and lifts the guard that keeps Form_Resize idle until then, so Locked, Replicable
 * and the text should be set before the window is laid out.
 */
#include "catalogue/windows/Zoom.h"

#include "common/Dialogs.h"
#include "platform/forms/Keys.h"

namespace kora::editor {

Zoom::Zoom() : forms::Form("Zoom") {
    SetKeyPreview(true);
    Move(0, 0, 9000, 6000);
    forms::Font f;
    f.name = "MS Sans Serif";
    f.size = 8.25;
    f.bold = true;
    SetFont(f);
    cData.SetMultiLine(true);
    cData.SetScrollBars(2);
    cData.SetFont(f);
    CloseZoomButton.SetCaption("&Esci");
    PrintButton.SetCaption("Stam&pa");
    InsertButton.SetCaption("&Aggiungi");
    SaveButton.SetCaption("&Salva");
    CloseButton.SetCaption("&Esci senza salvare");
    CloseButton.SetVisible(false);
    CloseZoomButton.OnClick = [this] { Answer(Result, true); };
    InsertButton.OnClick = [this] { Answer(45, true); };
    SaveButton.OnClick = [this] { Answer(13, true); };
    CloseButton.OnClick = [this] { Answer(Result, false); };
}

void Zoom::Form_Load() {
    EndWait();
    Result = 0;
    m_guard = false;
    cData.SetSelStart(static_cast<int>(cData.Text().size()));
}

void Zoom::Form_Resize() {
    if (m_guard || WindowState() == 1) return;
    const double w = ScaleWidth(), h = ScaleHeight();
    const double bw = 1400, bh = 375;
    CloseZoomButton.Move(60, 60, bw, bh);
    PrintButton.Move(60 + bw, 60, bw, bh);
    InsertButton.Move(60 + 2 * bw, 60, bw, bh);
    SaveButton.Move(60 + 3 * bw, 60, bw, bh);
    // The box starts at 495, below the buttons, and never shrinks under 600 either way.
    cData.Move(60, 60 + bh + 60, std::max(w - 200, 600.0), std::max(h - 850, 600.0));
    SaveButton.SetVisible(!cData.Locked());
    InsertButton.SetVisible(!cData.Locked() && Replicable);
}

// A nonzero result takes the box's text. Result 0 with withText leaves ResultText as the caller
// set it, and without withText empties it.
void Zoom::Answer(int result, bool withText) {
    Result = result;
    // "&Esci" keeps the text unchanged; "&Esci senza salvare" answers none.
    ResultText = withText ? (result ? cData.Text() : ResultText) : std::string();
    Unload();
}

void Zoom::Form_KeyDown(int& keyCode, int shift) {
    m_lastKey = keyCode;
    m_lastShift = shift;
}

void Zoom::Form_KeyPress(int& keyAscii) {
    // Enter with a modifier is a command, so its line break must not reach the text; plain Enter
    // still types one.
    if (m_lastShift != 0 && (keyAscii == 13 || keyAscii == 10)) keyAscii = 0;
}

void Zoom::Form_KeyUp(int& keyCode, int shift) {
    // A release counts only if the same key went down here last, so the key that opened the window
    // cannot also answer it.
    if (keyCode != m_lastKey) return;
    if (keyCode == forms::vk::Return && shift == forms::CtrlMask && InsertButton.Visible())
        Answer(45, true);
    else if (keyCode == 113 && shift == forms::CtrlMask)
        Answer(13, true);
    else if (keyCode == forms::vk::Escape)
        Answer(0, false);
}

} // namespace kora::editor
