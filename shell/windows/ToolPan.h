#pragma once
// The owner-drawn button bar: paints its buttons into a picture box of the
// main window and does its own hit testing, pressed, hover and disabled
// looks, toggle buttons, shortcut keys and hover tracking. Each button's
// five looks are composed once, when the buttons are loaded.

#include "shell/ToolPanItems.h"

#include <QFont>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

namespace forms {
class PictureBox;
class Timer;
} // namespace forms

namespace kora::shell {

class pxToolPan {
public:
    bool AutoSize = false;
    bool BordeStyle = false;
    int ButtonHeight = 0;
    int ButtonWidth = 0;
    int Orientation = 1; // 1 horizontal, 2 vertical
    int Style = 0;       // 0 picture, 1 picture above caption, 2 picture and caption in a row
    forms::Timer* ToolTimer = nullptr;
    forms::PictureBox* ToolPan = nullptr;
    // The timer's tag: "S" after a click.
    std::string TimerTag;

    // False on success, true when a button could not be drawn.
    bool LoadButtons(const std::vector<kdbCommand>& commands);
    // Replaces one button's description and look (1-based).
    bool LoadButton(const std::vector<kdbCommand>& commands, int index);

    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y, int& clicked);
    // tipText: the tooltip to show, "" to clear it, nothing when unchanged.
    void MouseMove(int button, int shift, int x, int y, std::optional<std::string>& tipText);
    void DblClick();
    int KeyDown(int keyCode, int shift) const;
    int KeyPress(int keyAscii) const;
    // mouse: the pointer in the bar's inner pixels, nothing when unknown.
    void Timer(int& cNum, std::optional<std::pair<int, int>> mouse);

    int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    std::string ButtonAction(int i) const;
    std::string ButtonArgument(int i) const;
    std::string ButtonName(int i) const;
    std::string ButtonCaption(int i) const;
    bool ButtonVisible(int i) const;
    std::string ButtonCommand(int i) const;
    bool ButtonEnabled(int i) const;
    void SetButtonEnabled(int i, bool on);
    int ButtonLeft(int i) const;
    int ButtonTop(int i) const;
    bool Value(int i) const;
    void SetValue(int i, bool on);
    int ButtonSelected() const { return m_selected; }
    int ButtonFromPoint(int x, int y) const;
    // The bar as painted (inner pixels), for tests and screenshots.
    const QImage& BarImage() const { return m_bar; }
    // Which of the five looks a button shows now: 0 normal, 1 raised,
    // 2 pushed, 3 disabled, 4 pushed-disabled.
    int LookOf(int i) const;
    int InnerWidth() const { return m_bar.width(); }
    int InnerHeight() const { return m_bar.height(); }

private:
    struct Button {
        std::string caption, second, name, code, action, argument, tooltip;
        bool enabled = true, kbEnabled = false, visible = true;
        int style = 0, value = 0, left = 0, top = 0;
        QFont font, textFont;
        QImage raised, pushed, disabled, pushedDisabled, normal;
    };
    bool DrawButton(Button& b);
    void DrawFace(QImage& img, const Button& b, const QImage& picture, int look);
    QImage SecondPart(const Button& b, int look, int widthLimit);
    void PaintButton(int i);
    void Show();
    const Button* At(int i) const;
    Button* At(int i);
    int ButtonSize() const { return Orientation == 1 ? ButtonWidth : ButtonHeight; }

    std::vector<Button> m_buttons;
    int m_pressed = 0;
    int m_pressCoordinate = -1;
    int m_selected = 0;
    int m_savedValue = 0;
    std::string m_keyTable;
    std::string m_hitOrder;
    QImage m_bar;
    int m_width = 0, m_height = 0; // work picture
};

// QFont of a button font; the first installed family of the list wins.
QFont ButtonFont(const std::vector<kdbFont>& fonts, const QFont& fallback);

} // namespace kora::shell
