#pragma once
// The standard controls of the windows, each a thin shell over one Qt widget
// that keeps the runtime's properties and events.

#include "platform/forms/Control.h"

#include <QImage>
#include <QPixmap>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QTextEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QGroupBox;
class QListWidget;
class QComboBox;
class QScrollBar;
class QTimer;

namespace forms {

class Label : public Control {
public:
    Label(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Label; }
    const std::string& Caption() const { return m_caption; }
    // Raises OnChange when the caption changes: the windows' message bus.
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment); // 0 left, 1 right, 2 centre
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    int BackStyle() const { return m_backStyle; }
    void SetBackStyle(int style); // 0 transparent, 1 opaque
    std::unique_ptr<Label> CreateSibling(int index) const;
    // The control that an "&" access key in the caption moves the focus to
    // (the next one in tab order; set by the form).
    void SetAccessTarget(Control* target);
    std::function<void()> OnChange;

protected:
    void ApplyFont() override;
    void ApplyColours() override;

private:
    void FitToCaption();
    QLabel* m_label;
    std::string m_caption;
    bool m_autoSize = false;
    int m_alignment = 0;
    bool m_wordWrap = false;
    int m_borderStyle = 0;
    int m_backStyle = 1;
};

class TextBox : public Control {
public:
    TextBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::TextBox; }
    // With soft line breaks on, the text holds CR CR LF where a line wraps.
    std::string Text() const;
    // The text as typed, without soft line breaks.
    std::string UnformattedText() const;
    void SetText(const std::string& text);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length); // 0: no limit
    bool Locked() const { return m_locked; }
    void SetLocked(bool on);
    char PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(char c); // 0: none
    // A multi-line box wraps its text; set before the window shows.
    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool on);
    int ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(int bars); // 0 none, 1 horizontal, 2 vertical, 3 both
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    void SetSelStart(int start);
    void SetSelLength(int length);
    void SetSelText(const std::string& text);

    // What the edit-control messages answer.
    int LineCount() const;
    int LineFromChar(int charIndex) const; // -1: the caret's line
    int LineIndex(int line) const;         // -1 when there is no such line
    int LineLength(int charIndex) const;
    std::string Line(int line) const;
    bool CanUndo() const;
    void Undo();
    // Wrap width in pixels (0: the box's own width).
    void SetFormatWidthPixels(int pixels);
    int FormatWidthPixels() const { return m_formatWidth; }
    void SetTabStopPixels(int pixels);
    bool FormatLines() const { return m_formatLines; }
    void SetFormatLines(bool on) { m_formatLines = on; }

    std::unique_ptr<TextBox> CreateSibling(int index) const;
    std::function<void()> OnChange;

    QLineEdit* LineEdit() const { return m_line; }
    QTextEdit* TextEdit() const { return m_edit; }

protected:
    void ApplyColours() override;

private:
    void BuildWidget();
    void ApplyWrap();
    QLineEdit* m_line = nullptr;
    QTextEdit* m_edit = nullptr;
    int m_maxLength = 0;
    bool m_locked = false;
    char m_passwordChar = 0;
    bool m_multiLine = false;
    int m_scrollBars = 0;
    int m_borderStyle = 1;
    int m_formatWidth = 0;
    bool m_formatLines = false;
    bool m_trimming = false;
};

class CommandButton : public Control {
public:
    CommandButton(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::CommandButton; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    bool Default() const { return m_default; }
    void SetDefault(bool on);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool on) { m_cancel = on; }
    // Setting Value to true clicks the button.
    void SetValue(bool on);
    void Click();
    std::unique_ptr<CommandButton> CreateSibling(int index) const;
    QPushButton* Button() const { return m_button; }

private:
    QPushButton* m_button;
    std::string m_caption;
    bool m_default = false;
    bool m_cancel = false;
};

class CheckBox : public Control {
public:
    CheckBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::CheckBox; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    int Value() const; // 0 unchecked, 1 checked, 2 grey
    void SetValue(int value);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment) { m_alignment = alignment; }
    // Button style bits: 2 plain (a click does not change the value),
    // 3 automatic; 0x20 puts the text on the left.
    int ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(int style);
    std::unique_ptr<CheckBox> CreateSibling(int index) const;
    QCheckBox* Box() const { return m_box; }

private:
    QCheckBox* m_box;
    std::string m_caption;
    int m_alignment = 0;
    int m_buttonStyle = 3;
    bool m_setting = false;
};

class OptionButton : public Control {
public:
    OptionButton(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::OptionButton; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    bool Value() const;
    // Selecting an option raises its Click, as the runtime does.
    void SetValue(bool on);
    std::unique_ptr<OptionButton> CreateSibling(int index) const;

private:
    QRadioButton* m_button;
    std::string m_caption;
};

class Frame : public Control {
public:
    Frame(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Frame; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    std::unique_ptr<Frame> CreateSibling(int index) const;

private:
    QGroupBox* m_box;
    std::string m_caption;
};

// List and combo boxes share their item model.
class ListControl : public Control {
public:
    using Control::Control;
    virtual void AddItem(const std::string& item, int index = -1) = 0;
    virtual void RemoveItem(int index) = 0;
    virtual void Clear() = 0;
    virtual int ListCount() const = 0;
    virtual std::string List(int index) const = 0;
    virtual void SetList(int index, const std::string& item) = 0;
    virtual int ListIndex() const = 0;
    virtual void SetListIndex(int index) = 0;
    virtual std::int32_t ItemData(int index) const = 0;
    virtual void SetItemData(int index, std::int32_t value) = 0;
    virtual int TopIndex() const = 0;
    virtual void SetTopIndex(int index) = 0;
    bool Sorted() const { return m_sorted; }
    virtual void SetSorted(bool on) { m_sorted = on; }
    std::function<void()> OnChange;

protected:
    // Position at which a new item goes in a sorted list.
    int SortedPosition(const std::string& item) const;
    bool m_sorted = false;
};

class ListBox : public ListControl {
public:
    ListBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::ListBox; }
    void AddItem(const std::string& item, int index = -1) override;
    void RemoveItem(int index) override;
    void Clear() override;
    int ListCount() const override;
    std::string List(int index) const override;
    void SetList(int index, const std::string& item) override;
    int ListIndex() const override;
    void SetListIndex(int index) override;
    std::int32_t ItemData(int index) const override;
    void SetItemData(int index, std::int32_t value) override;
    int TopIndex() const override;
    void SetTopIndex(int index) override;
    bool Selected(int index) const;
    void SetSelected(int index, bool on);
    int SelCount() const;
    int MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(int mode); // 0 none, 1 simple, 2 extended
    std::string Text() const;
    int ItemHeightPixels() const;
    void SetItemHeightPixels(int pixels);
    // Items draw TAB-separated columns at these stops (pixels); none: a stop
    // every 32 dialog units; one: a stop at every multiple of it.
    void SetTabStopsPixels(const std::vector<int>& stops);
    const std::vector<int>& TabStopsPixels() const { return m_tabStops; }
    // Where a TAB that starts at x (pixels from the item's text) ends.
    int NextTabStop(int x) const;
    // The item's rectangle in the list's client area, pixels; false when the
    // index is out of range.
    bool ItemRect(int index, int& left, int& top, int& right, int& bottom) const;
    bool Redraw() const { return m_redraw; }
    void SetRedraw(bool on);
    std::unique_ptr<ListBox> CreateSibling(int index) const;
    QListWidget* ListWidget() const { return m_list; }

private:
    QListWidget* m_list;
    int m_multiSelect = 0;
    int m_itemHeight = 0;
    std::vector<int> m_tabStops;
    bool m_redraw = true;
    bool m_setting = false;
};

class ComboBox : public ListControl {
public:
    ComboBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::ComboBox; }
    void AddItem(const std::string& item, int index = -1) override;
    void RemoveItem(int index) override;
    void Clear() override;
    int ListCount() const override;
    std::string List(int index) const override;
    void SetList(int index, const std::string& item) override;
    int ListIndex() const override;
    void SetListIndex(int index) override;
    std::int32_t ItemData(int index) const override;
    void SetItemData(int index, std::int32_t value) override;
    int TopIndex() const override { return 0; }
    void SetTopIndex(int) override {}
    std::string Text() const;
    void SetText(const std::string& text);
    int Style() const { return m_style; }
    void SetStyle(int style); // 0 drop-down combo, 1 simple, 2 drop-down list
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    void ShowDropDown(bool open);
    bool IsDroppedDown() const;
    std::unique_ptr<ComboBox> CreateSibling(int index) const;
    QComboBox* Combo() const { return m_combo; }

private:
    QComboBox* m_combo;
    int m_style = 0;
    int m_maxLength = 0;
    bool m_setting = false;
};

// A picture box: a drawing surface that keeps what is drawn (AutoRedraw),
// and a container of controls.
class PictureBox : public Control {
public:
    PictureBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ~PictureBox() override;
    ControlKind Kind() const override { return ControlKind::PictureBox; }
    int ChildScaleMode() const override { return m_scaleMode; }
    int ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(int mode) { m_scaleMode = mode; }
    double ScaleWidth() const;
    double ScaleHeight() const;
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    bool AutoRedraw() const { return m_autoRedraw; }
    void SetAutoRedraw(bool on) { m_autoRedraw = on; }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on) { m_autoSize = on; }
    // 0 none, 1 top, 2 bottom: docked on an MDI form.
    int Align() const { return m_align; }
    void SetAlign(int align);
    double CurrentX() const { return m_currentX; }
    double CurrentY() const { return m_currentY; }
    void SetCurrentX(double x) { m_currentX = x; }
    void SetCurrentY(double y) { m_currentY = y; }
    void SetBackColor(std::int32_t colour) override;

    void Cls();
    // Line (x1, y1)-(x2, y2), colour; box 1 draws a rectangle, 2 a filled one.
    void Line(double x1, double y1, double x2, double y2, std::int32_t colour, int box = 0);
    // Print at CurrentX, CurrentY; newLine moves to the start of the next line.
    void Print(const std::string& text, bool newLine = true);
    double TextWidth(const std::string& text) const;
    double TextHeight(const std::string& text) const;
    void PaintPicture(const QImage& image, double x, double y, double width = -1, double height = -1);
    const QImage& Image() const { return m_image; }
    void SetPicture(const QImage& image);
    // The handle of its device context, for routines that measure or draw by
    // handle (see DeviceContext.h); valid while the picture box lives.
    std::intptr_t hDC() const;
    std::unique_ptr<PictureBox> CreateSibling(int index) const;
    std::function<void()> OnPaint;
    std::function<void()> OnResize;
    std::function<void(int button, int shift, double x, double y)> OnMouseDown;
    std::function<void(int button, int shift, double x, double y)> OnMouseUp;
    std::function<void(int button, int shift, double x, double y)> OnMouseMove;

    // For the widget: paint the kept image.
    void PaintOn(QWidget* widget);
    void EnsureImage();
    double UnitsToPixels(double v) const { return m_scaleMode == ScalePixels ? v : v / TwipsPerPixel; }
    double PixelsToUnits(double v) const { return m_scaleMode == ScalePixels ? v : v * TwipsPerPixel; }

private:
    QWidget* m_surface;
    QImage m_image;
    int m_scaleMode = ScaleTwips;
    int m_borderStyle = 1;
    bool m_autoRedraw = true;
    bool m_autoSize = false;
    int m_align = 0;
    double m_currentX = 0, m_currentY = 0;
};

class ScrollBar : public Control {
public:
    ScrollBar(Form& form, std::string name, bool vertical, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return m_vertical ? ControlKind::VScrollBar : ControlKind::HScrollBar; }
    int Min() const;
    int Max() const;
    int Value() const;
    int SmallChange() const;
    int LargeChange() const;
    void SetMin(int v);
    void SetMax(int v);
    void SetValue(int v);
    void SetSmallChange(int v);
    void SetLargeChange(int v);
    std::function<void()> OnChange;
    std::function<void()> OnScroll;
    std::unique_ptr<ScrollBar> CreateSibling(int index) const;

private:
    QScrollBar* m_bar;
    bool m_vertical;
    bool m_setting = false;
};

// The two kinds of scroll bar, with the common constructor of controls.
class HScrollBar : public ScrollBar {
public:
    HScrollBar(Form& form, std::string name, Control* container = nullptr, int index = -1)
        : ScrollBar(form, std::move(name), false, container, index) {}
};
class VScrollBar : public ScrollBar {
public:
    VScrollBar(Form& form, std::string name, Control* container = nullptr, int index = -1)
        : ScrollBar(form, std::move(name), true, container, index) {}
};

class Timer : public Control {
public:
    Timer(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ~Timer() override;
    ControlKind Kind() const override { return ControlKind::Timer; }
    bool HasGeometry() const override { return false; }
    bool HasFont() const override { return false; }
    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    void SetEnabled(bool enabled) override;
    std::function<void()> OnTimer;
    std::unique_ptr<Timer> CreateSibling(int index) const;

private:
    void Restart();
    std::unique_ptr<QTimer> m_timer;
    int m_interval = 0;
};

} // namespace forms
