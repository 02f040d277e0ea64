#pragma once
// Measuring texts in a control's font, counting the lines of a multi-line
// text box, wrapped printing on a drawing surface, the status bar, and the
// small wrappers that the windows use on text, list and combo boxes.

#include "platform/forms/Controls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora {

// Width in twips of a text in the control's font; 0 for an empty text.
std::int16_t TextWidthOf(const forms::Control& control, const std::string& text);
int CountTextLines(forms::TextBox& box);
void SetStatusText(const std::string& text);

// What wrapped printing needs of a printer or picture box (pixels).
class TextDevice {
public:
    virtual ~TextDevice() = default;
    virtual double CurrentX() const = 0;
    virtual void SetCurrentX(double x) = 0;
    virtual void Print(const std::string& text, bool newLine) = 0;
    virtual int TextWidthPixels(const std::string& text) const = 0;
    virtual void SetUnderline(bool on) = 0;
    virtual void SetForeColor(std::int32_t colour) = 0;
};

// A picture box as a wrapped-printing device (its scale in pixels).
class PictureBoxDevice : public TextDevice {
public:
    explicit PictureBoxDevice(forms::PictureBox& box) : m_box(box) {}
    double CurrentX() const override { return m_box.CurrentX(); }
    void SetCurrentX(double x) override { m_box.SetCurrentX(x); }
    void Print(const std::string& text, bool newLine) override { m_box.Print(text, newLine); }
    int TextWidthPixels(const std::string& text) const override;
    void SetUnderline(bool on) override { m_box.SetFontUnderline(on); }
    void SetForeColor(std::int32_t colour) override { m_box.SetForeColor(colour); }

private:
    forms::PictureBox& m_box;
};

// 0 when printed, -1 after an error, which it has reported. endX receives
// the position after the last piece printed.
int PrintWrapped(const std::string& text, TextDevice& device, int indent, int width,
                 double& indentX, double* endX = nullptr);

// The edit, list and combo box wrappers.
int TextLineCount(const forms::TextBox& box);
int CaretLine(const forms::TextBox& box);
int CaretColumn(const forms::TextBox& box);
int LineStart(const forms::TextBox& box, int line);
int GetTextLine(const forms::TextBox& box, int line, std::string& text);
// Soft line breaks (CR CR LF) in the box's text, or not.
void FormatLines(forms::TextBox& box, bool on);
void UndoEdit(forms::TextBox& box);
bool CanUndo(const forms::TextBox& box);
void SetFormatWidth(forms::TextBox& box, int chars);
void SetTabStopChars(forms::TextBox& box, int chars);
int TextWidthPx(const forms::Control& control, const std::string& text);
int TextHeightPx(const forms::Control& control, const std::string& text);
bool HasScrollBar(const forms::Control& control, int which);
void ScreenPosOf(const forms::Control& control, double& x, double& y);
void SwapColors(forms::Control& control);
// Plain (non-zero: a click changes nothing) or automatic check box; the text
// goes on the left when the box's alignment is non-zero.
void SetCheckStyle(forms::CheckBox& box, int plain);
int GetSelectedItems(const forms::ListBox& list, std::vector<std::int16_t>& items);
int SelectAllItems(forms::Control& list, bool select);
int SelectItemRange(forms::Control& list, int first, int last, bool select);
// A list item's rectangle in the list's client area, pixels (right and
// bottom just outside); 1, or -1 for a bad index or another kind of control.
struct ListRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
int ListItemRect(const forms::Control& list, ListRect& rect, int index);
int FindItemData(const forms::ListControl& list, std::int32_t value);
int FindListString(const forms::Control& control, const std::string& text, int after, bool exact);
int AddListItem(forms::Control& control, int index, const std::string& text, std::int32_t itemData,
                int append);
// Tab stops of a list box in pixels, kept in dialog units as the list box
// keeps them; 1, or -1 for another kind of control.
int SetListTabStops(forms::Control& list, const std::vector<int>& stops);
int GetItemHeight(const forms::Control& control);
int SetItemHeight(forms::Control& control, int height);
void ListRedrawOn(forms::Control& list);
void ListRedrawOff(forms::Control& list);
void DropDownOpen(forms::Control& combo);
void DropDownClose(forms::Control& combo);
int IsDroppedDown(const forms::Control& combo);
int LimitComboText(forms::Control& combo, int limit);
// The windows' private record message (code, text, two numbers): the
// control's answer, with a and b as the control left them.
std::int32_t SendTextRecord(forms::Control& control, std::int32_t code, const std::string& text,
                            std::int32_t& a, std::int32_t& b);

} // namespace kora
