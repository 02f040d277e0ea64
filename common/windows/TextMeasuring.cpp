/*
 * Measures text in a control's font and works the text, list and combo boxes of the windows.
 * Functions that take a general control check its kind through AsList and AsCombo, and a control
 * of the wrong kind is left alone. TextWidthOf answers in twips and TextWidthPx in pixels, so
 * their results must not be mixed. PrintWrapped writes through a TextDevice, so the same wrapping
 * serves whatever device is behind it. Failures mostly come back as 0 or -1 instead of an
 * exception.
 */
#include "common/windows/TextMeasuring.h"

#include "common/ErrorConvention.h"
#include "common/TextUtilities.h"
#include "common/windows/MainWindow.h"
#include "common/windows/WindowPlacement.h"
#include "platform/vb/CharClass.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>
#include <cctype>
#include <cmath>

namespace kora {

namespace {
// The cast is valid only because Kind was checked first; callers must test for null.
const forms::ListBox* AsList(const forms::Control& c) {
    return c.Kind() == forms::ControlKind::ListBox ? static_cast<const forms::ListBox*>(&c)
                                                   : nullptr;
}
forms::ListBox* AsList(forms::Control& c) {
    return c.Kind() == forms::ControlKind::ListBox ? static_cast<forms::ListBox*>(&c) : nullptr;
}
forms::ComboBox* AsCombo(forms::Control& c) {
    return c.Kind() == forms::ControlKind::ComboBox ? static_cast<forms::ComboBox*>(&c) : nullptr;
}
const forms::ComboBox* AsCombo(const forms::Control& c) {
    return c.Kind() == forms::ControlKind::ComboBox ? static_cast<const forms::ComboBox*>(&c)
                                                    : nullptr;
}
// A width past the 16-bit range is the overflow the routine ignores: 0.
std::int16_t ToTwips16(double twips) {
    // A width of 40000 gives 0; a plain cast would wrap it to -25536.
    long long v = std::llround(twips);
    return v > 32767 || v < -32768 ? 0 : static_cast<std::int16_t>(v);
}
// Pixels to dialog units and back, as the edit and list boxes keep tab stops.
int QuarterBaseUnit() {
    // At least 1, because SetTabStopChars divides by it. A base unit of 7 gives 1.75, rounded to
    // 2.
    return std::max(1, static_cast<int>(std::nearbyint(forms::DialogBaseUnitX() / 4.0)));
}
int DialogUnitsToPixels(int units) {
    return static_cast<int>(
        std::llround(static_cast<double>(units) * forms::DialogBaseUnitX() / 4.0));
}
// Whether the control draws a border; a control whose border cannot be read counts as bordered.
bool HasBorder(const forms::Control& c) {
    switch (c.Kind()) {
    case forms::ControlKind::Label:
        return static_cast<const forms::Label&>(c).BorderStyle() != 0;
    case forms::ControlKind::TextBox:
        return static_cast<const forms::TextBox&>(c).BorderStyle() != 0;
    case forms::ControlKind::PictureBox:
        return static_cast<const forms::PictureBox&>(c).BorderStyle() != 0;
    default:
        return true;
    }
}
std::string Upper(std::string s) {
    return win::CharUpper(std::move(s));
}
} // namespace

// The result is in twips. Empty text and a failed measurement both give 0, so a caller cannot tell
// them apart.
std::int16_t TextWidthOf(const forms::Control& control, const std::string& text) {
    if (text.empty()) return 0;
    try {
        MainWindowHost* host = MainWindowServices();
        forms::Label* label = host ? host->LabelFont() : nullptr;
        if (!label) {
            // Without a main window the text is measured in the control's font directly.
            return ToTwips16(double(forms::TextWidthPixels(control.GetFont(), text)) *
                             forms::TwipsPerPixel);
        }
        // The main window's label is the measuring tool: it takes the control's font, sizes itself
        // to the caption and its width is read. It is shared and keeps the last font and caption,
        // so each call must set everything again.
        CopyFont(*label, control);
        label->SetAutoSize(true);
        label->SetCaption(text);
        return ToTwips16(label->Width() * label->UnitTwips());
    } catch (...) {
        return 0;
    }
}

// Counts the lines the text takes when it wraps at the width of the box. The box is changed on the
// way: its length limit is lifted and put back, but the format width set here stays.
int CountTextLines(forms::TextBox& box) {
    int keep = box.MaxLength();
    box.SetMaxLength(0);
    int pxA = TextWidthPx(box, "A");
    int lines = 1;
    if (pxA > 0) {
        // The box width becomes a number of letters "A". With 15 twips to a pixel, a box of 3000
        // twips and an "A" of 10 pixels give 20.
        long long chars =
            static_cast<long long>(box.Width() * box.UnitTwips()) / (pxA * forms::TwipsPerPixel);
        SetFormatWidth(box, static_cast<int>(chars));
        lines = TextLineCount(box);
    }
    box.SetMaxLength(keep);
    return lines;
}

// Does nothing without a main window or a status label, and swallows errors, so callers may report
// progress at any time.
void SetStatusText(const std::string& text) {
    try {
        if (MainWindowHost* host = MainWindowServices())
            if (forms::Label* status = host->StatusLab()) {
                status->SetCaption(text);
                status->Refresh();
            }
    } catch (...) {
    }
}

int PictureBoxDevice::TextWidthPixels(const std::string& text) const {
    return forms::TextWidthPixels(m_box.GetFont(), text);
}

// Prints the text before the first "#", wrapped to width, with every line starting at the same
// indent. indentX receives that start and endX, if wanted, the end of the last printed piece. For
// empty text only a line end is printed and neither is set. Returns 0, or -1 after showing the
// error.
int PrintWrapped(const std::string& text, TextDevice& device, int indent, int width,
                 double& indentX, double* endX) {
    try {
        if (text.empty()) {
            device.Print(std::string(), true);
            return 0;
        }
        size_t hash = text.find('#');
        std::string body = text.substr(0, hash);
        bool underline = false;
        if (hash != std::string::npos) {
            std::string rest = text.substr(hash + 1);
            // The word between the first and second "#" selects underlining, in upper or lower
            // case. "Total#underline#" prints "Total" underlined; any other word is dropped
            // without effect.
            underline = Upper(rest.substr(0, rest.find('#'))) == "UNDERLINE";
        }
        auto measure = [&device](const std::string& s) { return device.TextWidthPixels(s); };
        device.SetCurrentX(0);
        // The indent uses character 0xA0 instead of plain blanks; a negative indent counts as 0.
        std::string spaces(static_cast<size_t>(std::max(0, indent)), '\xA0');
        std::string indentText = spaces;
        std::string head = WrapLine(indentText, measure, 0, width);
        // Underlining stays off until the indent is printed, so the line begins under the text
        // itself.
        device.SetUnderline(false);
        device.Print(head, false);
        indentX = device.CurrentX();
        device.SetUnderline(underline);
        device.SetForeColor(underline ? 16711680 : 0);
        double lastX = indentX;
        size_t start = 0;
        while (true) {
            size_t end = body.find("\r\n", start);
            std::string line =
                body.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // The body runs at least once so that an empty line still prints a line end: "A", two
            // line breaks and "B" give a blank line between them. The loop ends only because
            // WrapLine takes the piece it returns out of line.
            do {
                // The indent is taken off the width, since each piece starts at indentX.
                std::string piece = WrapLine(line, measure, 0, static_cast<int>(width - indentX));
                if (piece.empty() && !line.empty()) {
                    // Nothing fits: take one character so the line still ends.
                    piece = line.substr(0, 1);
                    line.erase(0, 1);
                }
                // The blank where the line broke is not printed: it would carry
                // the underline, and the end handed back, past the width.
                while (!piece.empty() && piece.back() == ' ')
                    piece.pop_back();
                device.SetCurrentX(indentX);
                device.Print(piece, false);
                // Read before the line end is printed, while the device still stands at the end of
                // the text.
                lastX = device.CurrentX();
                device.Print(std::string(), true);
            } while (!line.empty());
            if (end == std::string::npos) break;
            // Skips both characters of the line break.
            start = end + 2;
        }
        if (endX) *endX = lastX;
        return 0;
    } catch (...) {
        ErrSaveCurrent("PrintWrapped");
        ShowError(true);
        return -1;
    }
}

int TextLineCount(const forms::TextBox& box) {
    // Only the low 16 bits are kept, so the result lies between 0 and 65535.
    return box.LineCount() & 0xFFFF;
}

int CaretLine(const forms::TextBox& box) {
    // With a selection, its end decides the line, not its start.
    if (box.SelLength() > 0) return box.LineFromChar(box.SelStart() + box.SelLength());
    return box.LineFromChar(-1);
}

int CaretColumn(const forms::TextBox& box) {
    int end = box.SelStart() + box.SelLength();
    // The column counts from 0: a caret at position 12 on a line that starts at 10 is in column 2.
    return end - box.LineIndex(box.LineFromChar(end));
}

int LineStart(const forms::TextBox& box, int line) {
    return box.LineIndex(line);
}

int GetTextLine(const forms::TextBox& box, int line, std::string& text) {
    int start = box.LineIndex(line);
    // For a line that does not exist, text keeps its old value.
    if (start < 0) return -1;
    text = box.Line(line);
    size_t cr = text.find('\r');
    // The line is cut at the first carriage return, so callers get it without its line break.
    if (cr != std::string::npos) text.resize(cr);
    return 0;
}

void UndoEdit(forms::TextBox& box) {
    box.Undo();
}
bool CanUndo(const forms::TextBox& box) {
    return box.CanUndo();
}

// Sets the wrapping width as a number of letters "A" in the box's own font. Zero or a negative
// count measures an empty string.
void SetFormatWidth(forms::TextBox& box, int chars) {
    box.SetFormatWidthPixels(
        TextWidthPx(box, std::string(static_cast<size_t>(std::max(0, chars)), 'A')));
    box.Refresh();
}

void SetTabStopChars(forms::TextBox& box, int chars) {
    int width = TextWidthPx(box, std::string(static_cast<size_t>(std::max(0, chars)), 'A'));
    if (width == 0) return;
    // The width goes through whole dialog units, so it can shrink slightly. With a base unit of 8,
    // a width of 81 pixels gives 40 units, which come back as 80 pixels.
    box.SetTabStopPixels(DialogUnitsToPixels(width / QuarterBaseUnit()));
    box.Refresh();
}

void FormatLines(forms::TextBox& box, bool on) {
    box.SetFormatLines(on);
}

void SetCheckStyle(forms::CheckBox& box, int plain) {
    // The alignment adds a bit to the base style: 3 becomes 0x23 when Alignment is not 0.
    int style = plain != 0 ? 2 : 3;
    if (box.Alignment() != 0) style |= 0x20;
    box.SetButtonStyle(style);
    box.Refresh();
}

// A font that cannot be read or measured gives 0. CountTextLines and SetTabStopChars rely on this
// and skip their work at 0.
int TextWidthPx(const forms::Control& control, const std::string& text) {
    try {
        return forms::TextWidthPixels(control.GetFont(), text);
    } catch (...) {
        return 0;
    }
}

int TextHeightPx(const forms::Control& control, const std::string& text) {
    try {
        return forms::TextHeightPixels(control.GetFont(), text);
    } catch (...) {
        return 0;
    }
}

bool HasScrollBar(const forms::Control& control, int which) {
    bool vertical = false, horizontal = false;
    if (control.Kind() == forms::ControlKind::TextBox) {
        // A text box answers from its ScrollBars setting, where 3 means both bars. Other
        // scrollable widgets answer by what is visible now, so their result can change with the
        // content.
        int bars = static_cast<const forms::TextBox&>(control).ScrollBars();
        vertical = bars & 2;
        horizontal = bars & 1;
    } else if (auto* area = qobject_cast<QAbstractScrollArea*>(control.Widget())) {
        vertical = area->verticalScrollBar()->isVisible();
        horizontal = area->horizontalScrollBar()->isVisible();
    }
    // 0 asks for the vertical bar, 1 for the horizontal and 2 for both together.
    switch (which) {
    case 0:
        return vertical;
    case 1:
        return horizontal;
    case 2:
        return vertical && horizontal;
    default:
        return false;
    }
}

void ScreenPosOf(const forms::Control& control, double& x, double& y) {
    QWidget* w = control.Widget();
    // A control without a widget has no place on the screen; -1 in both values reports that.
    if (!w) {
        x = y = -1;
        return;
    }
    // The border pixel is subtracted so that the position is the outer corner, not the inside of
    // the frame.
    int border = HasBorder(control) ? 1 : 0;
    QPoint p = w->mapToGlobal(QPoint(0, 0));
    x = (p.x() - border) * double(forms::TwipsPerPixel);
    y = (p.y() - border) * double(forms::TwipsPerPixel);
}

void SwapColors(forms::Control& control) {
    try {
        // The old background is saved first, because the next line overwrites it.
        std::int32_t back = control.BackColor();
        control.SetBackColor(control.ForeColor());
        control.SetForeColor(back);
    } catch (...) {
    }
}

int GetSelectedItems(const forms::ListBox& list, std::vector<std::int16_t>& items) {
    try {
        items.clear();
        // A single-selection list answers the count with -1: no selection.
        for (int i = 0; list.MultiSelect() != 0 && i < list.ListCount(); ++i)
            if (list.Selected(i)) items.push_back(static_cast<std::int16_t>(i));
        // After success items is never empty: without a selection it holds the single entry -1 and
        // the result is 0. Callers must therefore go by the returned count, not by the size of the
        // vector.
        if (items.empty()) {
            items.push_back(-1);
            return 0;
        }
        return static_cast<int>(items.size());
    } catch (...) {
        return -1;
    }
}

// A list box with single selection refuses both selection messages.
int SelectAllItems(forms::Control& control, bool select) {
    forms::ListBox* list = AsList(control);
    if (!list || list->MultiSelect() == 0) return -1;
    for (int i = 0; i < list->ListCount(); ++i)
        list->SetSelected(i, select);
    list->Refresh();
    return 0;
}

int SelectItemRange(forms::Control& control, int first, int last, bool select) {
    forms::ListBox* list = AsList(control);
    if (!list || list->MultiSelect() == 0) return -1;
    // A negative last means up to the final item. Both ends are clipped to the list, so a range
    // outside it selects nothing and still returns 0.
    if (last < 0) last = list->ListCount() - 1;
    for (int i = std::max(0, first); i <= last && i < list->ListCount(); ++i)
        list->SetSelected(i, select);
    list->Refresh();
    return 0;
}

// Returns 1 when rect was filled. On -1, for another kind of control or an index without a
// rectangle, rect is unchanged.
int ListItemRect(const forms::Control& control, ListRect& rect, int index) {
    const forms::ListBox* list = AsList(control);
    if (!list) return -1;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!list->ItemRect(index, left, top, right, bottom)) return -1;
    rect = {left, top, right, bottom};
    return 1;
}

int SetListTabStops(forms::Control& control, const std::vector<int>& stops) {
    forms::ListBox* list = AsList(control);
    if (!list) return -1;
    std::vector<int> pixels;
    pixels.reserve(stops.size());
    // Stops arrive in pixels and are rounded to whole dialog units before use. With a base unit of
    // 7, a stop at 50 becomes 29 units and then 51 pixels.
    for (int stop : stops)
        pixels.push_back(DialogUnitsToPixels(
            static_cast<int>(std::nearbyint(stop / (forms::DialogBaseUnitX() / 4.0)))));
    list->SetTabStopsPixels(pixels);
    list->Refresh();
    return 1;
}

void ListRedrawOn(forms::Control& control) {
    if (forms::ListBox* list = AsList(control)) list->SetRedraw(true);
}

// Nothing here turns drawing on again, so the caller must follow with ListRedrawOn.
void ListRedrawOff(forms::Control& control) {
    if (forms::ListBox* list = AsList(control)) list->SetRedraw(false);
}

// Returns the index of the first item with this value, or -1; later duplicates are not reported.
int FindItemData(const forms::ListControl& list, std::int32_t value) {
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.ItemData(i) == value) return i;
    return -1;
}

int FindListString(const forms::Control& control, const std::string& text, int after, bool exact) {
    const forms::ListControl* list = AsList(control);
    if (!list) list = AsCombo(control);
    if (!list) return -1;
    int count = list->ListCount();
    std::string wanted = Upper(text);
    // The search starts after `after` and wraps round, as the list box does.
    for (int k = 1; k <= count; ++k) {
        // With 4 items and after at 2, the order is 3, 0, 1, 2, so the item at after is tried
        // last. Any negative after starts at item 0.
        int i = ((after < 0 ? -1 : after) + k) % count;
        std::string item = Upper(list->List(i));
        // Both sides are in upper case, so case does not matter. Without exact, the item only has
        // to begin with the text, and an empty text matches the first item tried.
        if (exact ? item == wanted : item.compare(0, wanted.size(), wanted) == 0) return i;
    }
    return -1;
}

int AddListItem(forms::Control& control, int index, const std::string& text, std::int32_t itemData,
                int append) {
    forms::ListControl* list = AsList(control);
    if (!list) list = AsCombo(control);
    if (!list) return -1;
    int at;
    if (append == -1 || index < 0) {
        list->AddItem(text);
        // A sorted list chooses the place itself, so the new item is looked up by its text. The
        // scan runs to the end, so among equal texts the highest index is taken.
        at = list->Sorted() ? -1 : list->ListCount() - 1;
        if (at < 0)
            for (int i = 0; i < list->ListCount(); ++i)
                if (list->List(i) == text) at = i;
    } else {
        list->AddItem(text, 0);
        at = 0;
    }
    // Stays at -1 if the text was not found again; then no item data is set.
    if (at >= 0) list->SetItemData(at, itemData);
    control.Refresh();
    return at;
}

int GetItemHeight(const forms::Control& control) {
    if (const forms::ListBox* list = AsList(control)) return list->ItemHeightPixels();
    // A combo box is measured by its font; "Ag" has both a tall letter and one that reaches below
    // the line.
    if (AsCombo(control)) return forms::TextHeightPixels(control.GetFont(), "Ag");
    return -1;
}

int SetItemHeight(forms::Control& control, int height) {
    if (forms::ListBox* list = AsList(control)) {
        list->SetItemHeightPixels(height);
        list->Refresh();
        return 0;
    }
    // For a combo box the height is not applied; it is only redrawn and still reports success.
    if (!AsCombo(control)) return -1;
    control.Refresh();
    return 0;
}

void DropDownOpen(forms::Control& combo) {
    if (forms::ComboBox* c = AsCombo(combo)) {
        c->ShowDropDown(true);
        c->Refresh();
    }
}

void DropDownClose(forms::Control& combo) {
    if (forms::ComboBox* c = AsCombo(combo)) {
        c->ShowDropDown(false);
        c->Refresh();
    }
}

// A control that is not a combo box gives 0, the same as a closed one.
int IsDroppedDown(const forms::Control& combo) {
    const forms::ComboBox* c = AsCombo(combo);
    return c && c->IsDroppedDown() ? 1 : 0;
}

int LimitComboText(forms::Control& combo, int limit) {
    forms::ComboBox* c = AsCombo(combo);
    if (!c) return -1;
    c->SetMaxLength(limit);
    return 0;
}

std::int32_t SendTextRecord(forms::Control& control, std::int32_t code, const std::string& text,
                            std::int32_t& a, std::int32_t& b) {
    // The handler works with copies that are written back only after it returns, so a and b keep
    // their values if it throws. Without a handler the answer is 0 and both stay as they were.
    std::int32_t recordA = a, recordB = b;
    std::int32_t answer =
        control.OnTextRecord ? control.OnTextRecord(code, text, recordA, recordB) : 0;
    a = recordA;
    b = recordB;
    return answer;
}

} // namespace kora
