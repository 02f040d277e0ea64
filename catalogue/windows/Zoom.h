#pragma once
// The zoom editor: a modal window with one large text box to read or type
// a long value of a grid row. Its answer stays in Result and ResultText.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <string>

namespace kora::editor {

class Zoom : public forms::Form {
public:
    Zoom();
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;
    void Form_KeyUp(int& keyCode, int shift) override;

    // 0 closed without an answer, 13 store, 45 add as a new occurrence.
    int Result = 0;
    std::string ResultText;
    bool Replicable = false;

    forms::TextBox cData{*this, "cData"};
    forms::CommandButton CloseZoomButton{*this, "CloseZoomButton"};
    forms::CommandButton PrintButton{*this, "PrintButton"};
    forms::CommandButton InsertButton{*this, "InsertButton"};
    forms::CommandButton SaveButton{*this, "SaveButton"};
    forms::CommandButton CloseButton{*this, "CloseButton"};

    void Answer(int result, bool withText);

private:
    bool m_guard = true;
    int m_lastKey = 0;
    int m_lastShift = 0;
};

} // namespace kora::editor
