#pragma once
// The toolbar window: a hidden window that turns a list of CommandItem into
// the buttons of an owner-drawn bar painted in a picture box of the main
// window, and turns clicks and keys on the bar into commands for it.

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "shell/OptionLists.h"
#include "shell/windows/ToolPan.h"

#include <memory>

namespace kora::shell {

class MainWindow;

class ToolMenu : public forms::Form {
public:
    ToolMenu();
    ~ToolMenu() override;

    std::shared_ptr<pxToolPan> VTool;
    std::shared_ptr<pxToolPan> HTool;
    forms::PictureBox* HPic = nullptr;
    forms::PictureBox* VPic = nullptr;
    MainWindow* FatherForm = nullptr;
    CommandCollection* CommandItems = nullptr;
    int Mode = 1;
    int BadInit = 0;

    forms::Timer ToolTimer{*this, "ToolTimer"};
    forms::Timer OtherTimer{*this, "OtherTimer"};

    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    int Init();
    int RefreshButt(int index);
    void ShutDown();

    void HPic_MouseDown(int button, int shift, int x, int y);
    void HPic_MouseMove(int button, int shift, int x, int y);
    void HPic_MouseUp(int button, int shift, int x, int y);
    void HPic_DblClick();
    void VPic_MouseDown(int button, int shift, int x, int y);
    void VPic_MouseMove(int button, int shift, int x, int y);
    void VPic_MouseUp(int button, int shift, int x, int y);
    void VPic_DblClick();
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;

private:
    void Post(bool vertical, int position);
    void Tick(bool vertical);
    kdbCommand ButtonOf(const CommandItem& item, QFont& windowFont, int& widest);
    std::vector<kdbCommand> m_buttons;
    bool m_inKeyDown = false;
    bool m_inKeyPress = false;
};

} // namespace kora::shell
