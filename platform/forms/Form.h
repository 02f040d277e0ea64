#pragma once
// A window of the program: properties in twips, the runtime's events as
// virtual members, modeless or modal show, and unload with its question.

#include "platform/forms/Control.h"
#include "platform/forms/ControlHost.h"
#include "platform/forms/Font.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QKeyEvent;
class QMenuBar;

class QVBoxLayout;

namespace forms {

class Menu;
class MdiForm;
class CommandButton;

// Window states and border styles, with the runtime's numbers.
inline constexpr int StateNormal = 0;
inline constexpr int StateMinimized = 1;
inline constexpr int StateMaximized = 2;
inline constexpr int BorderNone = 0;
inline constexpr int BorderFixedSingle = 1;
inline constexpr int BorderSizable = 2;
inline constexpr int BorderFixedDialog = 3;
inline constexpr int BorderFixedToolWindow = 4;
inline constexpr int BorderSizableToolWindow = 5;
// Unload modes of QueryUnload.
inline constexpr int UnloadFromControlMenu = 0;
inline constexpr int UnloadFromCode = 1;
inline constexpr int UnloadFromMdiForm = 4; // a child, as the main window closes

class Form : public FontProperties<Form>,
             public ControlHost,
             public std::enable_shared_from_this<Form> {
public:
    explicit Form(std::string name = "Form1");
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& Name() const { return m_name; }

    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }

    // Outer place and size in twips, and the inner size in the form's scale.
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    void SetLeft(double value) { Move(value, Top(), Width(), Height()); }
    void SetTop(double value) { Move(Left(), value, Width(), Height()); }
    void SetWidth(double value) { Move(Left(), Top(), value, Height()); }
    void SetHeight(double value) { Move(Left(), Top(), Width(), value); }
    void Move(double left, double top) { Move(left, top, Width(), Height()); }
    void Move(double left, double top, double width, double height);
    double ScaleWidth() const;
    double ScaleHeight() const;
    int ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(int mode) { m_scaleMode = mode; }
    // Twips per unit of the form's scale.
    double ScaleUnitTwips() const { return m_scaleMode == ScalePixels ? TwipsPerPixel : 1.0; }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    int WindowState() const;
    void SetWindowState(int state);
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    bool ControlBox() const { return m_controlBox; }
    void SetControlBox(bool on);
    bool MinButton() const { return m_minButton; }
    bool MaxButton() const { return m_maxButton; }
    void SetMinButton(bool on);
    void SetMaxButton(bool on);
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool on) { m_keyPreview = on; }
    int MousePointer() const { return m_mousePointer; }
    void SetMousePointer(int pointer);
    std::int32_t BackColor() const { return m_backColor; }
    void SetBackColor(std::int32_t colour);

    const Font& GetFont() const { return m_font; }
    void SetFont(const Font& font);
    void SetFontTransparent(bool on);
    bool FontTransparent() const { return m_font.transparent; }

    // Text size in the form's font and scale.
    double TextWidth(const std::string& text) const;
    double TextHeight(const std::string& text) const;

    Control* ActiveControl() const;
    const std::vector<Control*>& Controls() const { return m_controls; }
    Control* FindControl(const std::string& name, int index = -1) const;
    const std::vector<Menu*>& Menus() const { return m_menus; }

    // A child window of the main window; set before the form loads.
    bool MdiChild() const { return m_mdiChild; }
    void SetMdiChild(bool on) { m_mdiChild = on; }

    // Lifecycle: Load raises Form_Load once; Show loads when needed and, with
    // modal 1, returns only once the window hides or unloads; Unload asks
    // Form_QueryUnload and Form_Unload and answers false when one refused.
    void Load();
    bool IsLoaded() const { return m_loaded; }
    void Show(int modal = 0);
    void Hide();
    bool Unload(int unloadMode = UnloadFromCode);
    // Unloads without asking: Form_QueryUnload is not raised and the Cancel
    // of Form_Unload is not honoured (a close "for good").
    void ForceUnload();
    bool IsShownModal() const { return m_modalLoop != nullptr; }
    void ZOrder(int position = 0);
    // Lines drawn on the client area in the window's scale, kept and drawn
    // under the controls until Cls.
    struct DrawnLine {
        int x1, y1, x2, y2; // pixels
        std::int32_t colour;
    };
    void Line(double x1, double y1, double x2, double y2, std::int32_t colour);
    void Cls();
    const std::vector<DrawnLine>& DrawnLines() const { return m_lines; }
    void SetFocus();
    void Refresh();
    void PopupMenu(Menu& menu);

    // Events.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Resize() {}
    // Minimised, maximised or restored: `WindowState()` tells which.
    virtual void Form_WindowState() {}
    virtual void Form_Paint() {}
    virtual void Form_KeyDown(int& keyCode, int shift) { (void)keyCode, (void)shift; }
    virtual void Form_KeyPress(int& keyAscii) { (void)keyAscii; }
    virtual void Form_KeyUp(int& keyCode, int shift) { (void)keyCode, (void)shift; }
    virtual void Form_QueryUnload(int& cancel, int unloadMode) { (void)cancel, (void)unloadMode; }
    virtual void Form_Unload(int& cancel) { (void)cancel; }

    // The top-level widget, the client area that holds the controls, and the
    // menu bar (made on first use).
    QWidget* Window() const { return m_window; }
    QWidget* Client() const { return m_client; }
    QMenuBar* MenuBar();
    static Form* FromWidget(QWidget* widget);

    // Height and width of what surrounds the client area, in twips.
    double FrameWidthTwips() const;
    double FrameHeightTwips() const;

    // For the layer: key events, control registration, MDI hosting.
    bool DispatchKey(QKeyEvent* event, QWidget* receiver);
    // The showing, enabled button whose access key is this Alt+key (null
    // when none, or when a menu title of the window has the same key).
    CommandButton* AccessKeyOwner(const QKeyEvent* event) const;
    // The showing menu title whose access key is this Alt+key (null when
    // none). It takes the key before any control that shares it, enabled or
    // not: an access key then only ever opens a menu, never runs a command
    // behind the operator's back.
    Menu* AccessKeyMenu(const QKeyEvent* event) const;
    void RegisterControl(Control* control) override;
    void UnregisterControl(Control* control) override;
    void RegisterMenu(Menu* menu);
    void UnregisterMenu(Menu* menu);
    void ApplyTabOrder() override;
    void WindowEvent(int type);
    QWidget* FrameWidget() const;
    bool HostedInMdi() const { return m_subWindow != nullptr; }
    // An MDI child maximised by its code is maximised again whenever it
    // becomes the active child, as in the system's MDI: the main window's
    // area keeps one maximised child at a time and restores the others.
    void KeepAskedState();

protected:
    // The form's client widget may be replaced by a subclass (the MDI form).
    QVBoxLayout* Layout() const { return m_layout; }

private:
    void ApplyWindowFlags();
    void ApplySize();
    void SyncFromWidget();
    int CaptionPixels() const;
    int BorderPixels() const;
    int MenuPixels() const;
    CommandButton* FindButton(bool defaultButton) const;
    void FinishUnload();

    std::string m_name;
    QPointer<QWidget> m_window;
    QWidget* m_client = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QPointer<QMdiSubWindow> m_subWindow;
    std::unique_ptr<QObject> m_guard;
    std::string m_caption;
    std::string m_tag;
    double m_left = 0, m_top = 0, m_width = 4800, m_height = 3600;
    int m_scaleMode = ScaleTwips;
    bool m_enabled = true;
    bool m_visible = false;
    bool m_loaded = false;
    bool m_unloading = false;
    int m_windowState = StateNormal;
    // The state the window's code asked for, which the frame may lose.
    int m_askedState = StateNormal;
    // Set while the program itself changes the window state.
    bool m_settingState = false;
    int m_borderStyle = BorderSizable;
    bool m_controlBox = true;
    bool m_minButton = true;
    bool m_maxButton = true;
    bool m_keyPreview = false;
    int m_mousePointer = 0;
    int m_toldState = StateNormal;
    std::int32_t m_backColor = LightGrey;
    Font m_font;
    bool m_mdiChild = false;
    std::vector<Control*> m_controls;
    std::vector<DrawnLine> m_lines;
    std::vector<Menu*> m_menus;
    QEventLoop* m_modalLoop = nullptr;
    bool m_inResize = false;
    bool m_resizePending = false;
    // Cleared when the form is destroyed; handlers may destroy their own form.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    std::weak_ptr<bool> AliveToken() const { return m_alive; }
};

// The loaded forms, in loading order (the runtime's Forms collection).
std::vector<Form*> LoadedForms();

// Test seam: callbacks run once a modal window is showing. Queued actions
// run once each, in order, one per modal show; the persistent hook runs for
// every modal show that has no queued action.
using ModalHook = std::function<void(Form&)>;
void QueueModalAction(ModalHook action);
void SetModalHook(ModalHook hook);
void ClearModalHooks();

} // namespace forms
