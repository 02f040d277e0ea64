#pragma once
// Base of every control of a window: place and size in the container's scale
// (twips unless the container says pixels), visibility, enabled state, tag,
// font, colours, tab position, and the events every control can raise.

#include "platform/forms/Font.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace forms {

class Form;
class ControlHost;

enum class ControlKind {
    Label,
    TextBox,
    CommandButton,
    CheckBox,
    OptionButton,
    Frame,
    ListBox,
    ComboBox,
    PictureBox,
    HScrollBar,
    VScrollBar,
    Timer,
    Menu,
    Grid,
    CommonDialog,
    SerialPort,
    Other
};

// Scale modes of forms and picture boxes.
inline constexpr int ScaleTwips = 1;
inline constexpr int ScalePixels = 3;

class Control : public FontProperties<Control> {
public:
    // A control of `form`, placed in `container` (nullptr: the form itself).
    // index >= 0 makes it a member of a control array.
    Control(Form& form, std::string name, Control* container = nullptr, int index = -1);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual ControlKind Kind() const = 0;
    const std::string& Name() const { return m_name; }
    int Index() const { return m_index; }
    Form& Parent() const { return m_form; }
    Control* Container() const { return m_container; }

    // Menus, timers and dialogs have no place on the window: their geometry
    // raises 438, as the late-bound access to a missing property did.
    virtual bool HasGeometry() const { return m_widget != nullptr; }
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    void SetLeft(double value);
    void SetTop(double value);
    void SetWidth(double value);
    void SetHeight(double value);
    void Move(double left, double top);
    void Move(double left, double top, double width, double height);

    virtual bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    virtual bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }

    virtual bool HasFont() const { return m_widget != nullptr; }
    const Font& GetFont() const { return m_font; }
    void SetFont(const Font& font);

    int TabIndex() const { return m_tabIndex; }
    void SetTabIndex(int index);
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool on);

    std::int32_t BackColor() const { return m_backColor; }
    std::int32_t ForeColor() const { return m_foreColor; }
    virtual void SetBackColor(std::int32_t colour);
    virtual void SetForeColor(std::int32_t colour);

    void SetFocus();
    bool HasFocus() const;
    // 0 brings the control to the front of its container, 1 sends it back.
    void ZOrder(int position = 0);
    void Refresh();

    // Scale of the coordinates of controls placed inside this one.
    virtual int ChildScaleMode() const;
    // Twips per unit of this control's own coordinates (its container's scale).
    double UnitTwips() const;

    QWidget* Widget() const { return m_widget; }
    // The control whose widget is, or contains, w (nullptr when none).
    static Control* FromWidget(QWidget* w);

    // Events. Keys carry Windows key codes; a handler that sets the code to 0
    // swallows the key.
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void()> OnGotFocus;
    std::function<void()> OnLostFocus;
    std::function<void(int& keyCode, int shift)> OnKeyDown;
    std::function<void(int& keyCode, int shift)> OnKeyUp;
    std::function<void(int& keyAscii)> OnKeyPress;
    // The private record message of the windows (code, two numbers and a
    // text); a control without a handler answers 0 and leaves a and b alone.
    std::function<std::int32_t(std::int32_t code, const std::string& text, std::int32_t& a,
                               std::int32_t& b)>
        OnTextRecord;

    // Runs a callback if set; a helper for subclasses.
    // Runs an event handler. The window is kept until the handler returns,
    // so that a handler that closes it (a save that ends its window) goes on
    // in a window that still exists.
    void Fire(const std::function<void()>& handler);

protected:
    // Takes the widget into the container and applies the stored properties.
    void AttachWidget(QWidget* widget);
    virtual void ApplyFont();
    virtual void ApplyColours();
    void ApplyGeometry();
    QWidget* ContainerWidget() const;
    // Subclasses copy their own properties in CopyFrom (control arrays).
    void CopyBaseFrom(const Control& other);
    // Guard object for signal connections: destroyed with the control.
    QObject* Guard() const { return m_guard.get(); }

    std::int32_t m_backColor;
    std::int32_t m_foreColor = Black;

private:
    void RequireGeometry() const;

    Form& m_form;
    // The window as its controls reach it.
    ControlHost& m_host;
    std::string m_name;
    Control* m_container;
    int m_index;
    QPointer<QWidget> m_widget;
    std::unique_ptr<QObject> m_guard;
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    std::string m_tag;
    Font m_font;
    int m_tabIndex = 0;
    bool m_tabStop = true;
};

} // namespace forms
