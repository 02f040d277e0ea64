/*
 * Composes the button pictures, paints them into an off-screen image, m_bar, and copies that to
 * the picture box. LoadButtons comes first: it resets press and selection, lays out the buttons
 * and fills m_keyTable and m_hitOrder, which the key and mouse methods search. Later changes of
 * value, enabled state or selection are followed by PaintButton, which picks the look through
 * LookOf, and then by Show. Button indices start at 1, and 0 stands for no button. m_savedValue
 * keeps a button's value during hover and press, so that MouseUp can toggle it and Timer can put
 * it back.
 */
#include "shell/windows/ToolPan.h"

#include "common/ErrorConvention.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Font.h"
#include "platform/vb/Strings.h"
#include "shell/windows/ButtonPictures.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace kora::shell {

namespace {

// QRgb is laid out as 0xAARRGGBB; the leading FF makes these colours opaque.
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Grey = 0xFF808080;
constexpr QRgb LightGrey = 0xFFC0C0C0;
constexpr QRgb BlackColour = 0xFF000000;
constexpr QRgb Blue = 0xFF0000FF;

// Axis-aligned line from the first point up to, not including, the second.
void Line(QImage& img, int x1, int y1, int x2, int y2, QRgb colour) {
    // Drops points outside the image, since setPixel needs valid coordinates. DrawButton relies on
    // this when it passes x = w or y = h, one past the last column or row.
    auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) img.setPixel(x, y, colour);
    };
    // Slanted lines draw nothing, and neither does a line whose second point is not to the right
    // of or below the first.
    if (y1 == y2)
        for (int x = x1; x < x2; ++x)
            put(x, y1);
    else if (x1 == x2)
        for (int y = y1; y < y2; ++y)
            put(x1, y);
}

// Both corners belong to the box; the + 1 makes up for Line stopping before its end point.
void Box(QImage& img, int x1, int y1, int x2, int y2, QRgb colour) {
    Line(img, x1, y1, x2 + 1, y1, colour);
    Line(img, x1, y2, x2 + 1, y2, colour);
    Line(img, x1, y1, x1, y2 + 1, colour);
    Line(img, x2, y1, x2, y2 + 1, colour);
}

void Paint(QImage& target, const QImage& source, int x, int y) {
    // The painter ends when the function returns, so the caller can go on to copy or write the
    // image directly.
    QPainter p(&target);
    p.drawImage(x, y, source);
}

void Text(QImage& img, const QFont& font, int x, int y, const std::string& text, QRgb colour) {
    QPainter p(&img);
    p.setFont(font);
    p.setPen(QColor::fromRgba(colour));
    // The large rectangle keeps long text from being cut by the rectangle itself; what doesn't fit
    // is cut at the edge of the image.
    p.drawText(QRect(x, y, 4000, 400), Qt::AlignLeft | Qt::AlignTop, forms::ToQString(text));
}

int TextWidth(const QFont& font, const std::string& text) {
    return QFontMetrics(font).horizontalAdvance(forms::ToQString(text));
}
int TextHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

void Tile(QImage& img) {
    std::optional<QImage> tile = ButtonPicture("PUSHED-BG");
    if (!tile) {
        img.fill(LightGrey);
        return;
    }
    // The counts round up so that the last column and row are covered: a width of 70 gives (70 +
    // 15) / 16 = 5 tiles, or 80 pixels, and the surplus is clipped.
    for (int i = 0; i < (img.height() + 15) / 16; ++i)
        for (int j = 0; j < (img.width() + 15) / 16; ++j)
            Paint(img, *tile, 16 * j, 16 * i);
}

// The names are upper case and compared exactly, so SecondPart converts its key to upper case
// first.
bool KnownKey(const std::string& name) {
    for (const char* k : {"BACK", "DOWN", "ENTER", "HOME", "LEFT", "RIGHT", "SHIFT", "TAB", "UP"})
        if (name == k) return true;
    return false;
}

} // namespace

QFont ButtonFont(const std::vector<kdbFont>& fonts, const QFont& fallback) {
    for (const kdbFont& f : fonts) {
        forms::Font font;
        font.name = f.Name;
        font.size = f.Size > 0 ? f.Size : 8;
        font.bold = f.Bold;
        font.italic = f.Italic;
        font.underline = f.Underline;
        font.strikethru = f.Strikethru;
        QFont q = forms::ToQFont(font);
        // The check uses the family that ToQFont produced. If none of the listed families is
        // installed, the fallback is returned unchanged, with its own size and style.
        if (QFontDatabase::hasFamily(q.family())) return q;
    }
    return fallback;
}

// Turns a 1-based index into a button and gives null for 0 or an index out of range, so callers
// can pass "no button" without checking it first.
const pxToolPan::Button* pxToolPan::At(int i) const {
    return i >= 1 && i <= static_cast<int>(m_buttons.size()) ? &m_buttons[i - 1] : nullptr;
}
pxToolPan::Button* pxToolPan::At(int i) {
    return i >= 1 && i <= static_cast<int>(m_buttons.size()) ? &m_buttons[i - 1] : nullptr;
}

bool pxToolPan::LoadButtons(const std::vector<kdbCommand>& commands) {
    // The timer and the pressed and selected indices refer to the old buttons, so they are reset
    // before the list is replaced.
    if (ToolTimer) ToolTimer->SetEnabled(false);
    m_pressed = 0;
    m_pressCoordinate = -1;
    m_selected = 0;
    m_keyTable.clear();
    m_hitOrder.clear();
    m_buttons.clear();
    if (ToolPan) {
        ToolPan->SetScaleMode(forms::ScalePixels);
        ToolPan->Cls();
    }
    if (commands.empty()) {
        m_bar = QImage();
        if (ToolPan) ToolPan->SetVisible(false);
        return false;
    }
    // Defaults are written to the public fields, so a later load finds them already set and keeps
    // them.
    if (ButtonWidth == 0) ButtonWidth = Style == 1 ? 51 : 19;
    if (ButtonHeight == 0) ButtonHeight = Style == 1 ? 51 : 19;
    int panWidth = ToolPan && ToolPan->Widget() ? ToolPan->Widget()->width() : 0;
    // A vertical bar takes its width from the buttons and not from the picture box. In Style 2 a
    // button then fills the whole width of the bar.
    if (Orientation == 2) panWidth = ButtonWidth + 30;
    m_height = ButtonHeight;
    m_width = Style == 2 ? panWidth : ButtonWidth;

    // Length along the bar. Invisible commands take no room, a separator takes 8 and a gap as much
    // as a button: three buttons of 51 and one separator need 161.
    int length = 0;
    for (const kdbCommand& c : commands)
        if (c.Visible) length += c.Style == StyleSeparator ? 8 : ButtonSize();
    int barWidth = panWidth, barHeight = ButtonHeight;
    if (Orientation == 1) {
        barWidth = std::max(panWidth, length);
        // The two extra rows hold the grey and black border lines: a button height of 51 gives 53
        // rows, with the lines at 51 and 52.
        if (AutoSize) barHeight = ButtonHeight + (BordeStyle ? 2 : 0);
    } else {
        barHeight =
            AutoSize
                ? length
                : std::max(length, ToolPan && ToolPan->Widget() ? ToolPan->Widget()->height() : 0);
    }
    // A QImage with a zero side is null and cannot be painted on, so each side is at least 1, even
    // when no command is visible.
    m_bar = QImage(std::max(1, barWidth), std::max(1, barHeight), QImage::Format_ARGB32);
    m_bar.fill(LightGrey);
    if (BordeStyle && Style != 2) {
        int innerW = m_bar.width(), innerH = ButtonHeight;
        Line(m_bar, 0, 0, innerW, 0, White);
        Line(m_bar, 0, innerH, innerW, innerH, Grey);
        Line(m_bar, 0, innerH + 1, innerW, innerH + 1, BlackColour);
    }

    QFont base = forms::ToQFont(forms::Font{"Arial", 8});
    int x = 0, y = 0;
    for (const kdbCommand& c : commands) {
        Button b;
        b.caption = MessageSelect(c.Caption, "ITA");
        b.name = c.Name;
        b.code = c.Code;
        b.action = c.Action;
        b.argument = c.Argument;
        b.enabled = c.Enabled;
        b.visible = c.Visible;
        b.kbEnabled = c.KbEnabled;
        // Splits the shortcut text from the caption: "Save%%{ENTER}" has the mark at 4, so the
        // caption becomes "Save" and second becomes "{ENTER}".
        std::size_t split = b.caption.find("%%");
        if (split != std::string::npos) {
            b.second = b.caption.substr(split + 2);
            b.caption = b.caption.substr(0, split);
        }
        b.tooltip = MessageSelect(c.ToolTips, "ITA");
        b.style = c.Style;
        // An invisible command gets no font, place or pictures but is still added to m_buttons, so
        // that button i always matches command i.
        if (b.visible) {
            b.font = ButtonFont(c.Fonts, base);
            b.textFont = b.font;
            b.left = x;
            b.top = y;
            int advance = b.style == StyleSeparator ? 8 : ButtonSize();
            if (b.style != StyleSeparator && b.style != StyleGap) {
                // Gives up at the first button that cannot be drawn. The painting loop below has
                // not run yet, so the box shows the bar's background without buttons.
                if (DrawButton(b)) {
                    m_buttons.push_back(std::move(b));
                    Show();
                    return true;
                }
                // The button is pushed further down, hence size + 1. Separators and gaps are left
                // out, so they can't be hit. Entries are one byte and hold indices up to 255; they
                // stay in order of position, which ButtonFromPoint relies on.
                m_hitOrder += static_cast<char>(m_buttons.size() + 1);
            }
            (Orientation == 1 ? x : y) += advance;
        }
        // Each button has three bytes: kind (1 for a character, 0 for a key code), code and shift
        // state. Commands without a shortcut get zeros, because the key methods derive the index
        // from the offset.
        if (c.KbEnabled) {
            m_keyTable += static_cast<char>(c.KbPress ? 1 : 0);
            m_keyTable += static_cast<char>(c.KbCode);
            m_keyTable += static_cast<char>(c.KbShift);
        } else {
            m_keyTable += std::string(3, '\0');
        }
        m_buttons.push_back(std::move(b));
    }
    for (unsigned char i : m_hitOrder)
        PaintButton(i);
    if (ToolPan) ToolPan->SetVisible(true);
    Show();
    return false;
}

// Updates texts, font, enabled state and pictures. Visibility, style, position, value and shortcut
// stay as LoadButtons set them, so a change to those needs a full load.
bool pxToolPan::LoadButton(const std::vector<kdbCommand>& commands, int index) {
    Button* b = At(index);
    if (!b || index > static_cast<int>(commands.size())) return true;
    const kdbCommand& c = commands[index - 1];
    b->caption = MessageSelect(c.Caption, "ITA");
    b->second.clear();
    std::size_t split = b->caption.find("%%");
    if (split != std::string::npos) {
        b->second = b->caption.substr(split + 2);
        b->caption = b->caption.substr(0, split);
    }
    b->tooltip = MessageSelect(c.ToolTips, "ITA");
    b->name = c.Name;
    b->code = c.Code;
    b->action = c.Action;
    b->argument = c.Argument;
    b->enabled = c.Enabled;
    // If none of the new fonts is installed, the button keeps the font it had.
    b->font = ButtonFont(c.Fonts, b->font);
    b->textFont = b->font;
    if (!b->visible || b->style == StyleSeparator || b->style == StyleGap) return false;
    if (DrawButton(*b)) return true;
    PaintButton(index);
    Show();
    return false;
}

// Draws the text after "%%", replacing {NAME} marks with key pictures. "Shift {TAB}" is drawn as
// the run "Shift " followed by the picture for TAB.
QImage pxToolPan::SecondPart(const Button& b, int look, int widthLimit) {
    int th = TextHeight(b.textFont);
    int height = th + (look == 3 ? 1 : 0);
    QImage pic(std::max(1, widthLimit), std::max(1, height), QImage::Format_ARGB32);
    // Transparent, so that the button's face shows through around the text when the result is
    // painted over it.
    pic.fill(0);
    if (look == 2 && b.style == StyleToggle) Tile(pic);
    int x = 0;
    // Centres a key picture of 10 pixels: a height of 14 puts it at 2.
    int keyY = (height - 10) / 2;
    std::string rest = b.second;
    while (!rest.empty()) {
        std::size_t open = rest.find('{');
        std::string run = rest.substr(0, open);
        std::string key;
        if (open != std::string::npos) {
            std::size_t close = rest.find('}', open);
            // Without a closing brace the remainder is taken as the key name and the loop ends. An
            // unknown name draws nothing and takes no room.
            key = vb::UCase(rest.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                             : close - open - 1));
            rest = close == std::string::npos ? std::string() : rest.substr(close + 1);
        } else {
            rest.clear();
        }
        if (!run.empty()) {
            if (look == 3) {
                Text(pic, b.textFont, x + 1, 1, run, White);
                Text(pic, b.textFont, x, 0, run, Grey);
            } else {
                Text(pic, b.textFont, x, 0, run, BlackColour);
            }
            x += TextWidth(b.textFont, run) + 1;
        }
        if (KnownKey(key)) {
            std::string prefix = look == 3 ? "D-KB-" : look == 2 ? "KBP-" : "KB-";
            if (auto k = ButtonPicture(prefix + key)) Paint(pic, *k, x, keyY);
            // The room is used even when the picture for a known key cannot be found.
            x += 10;
        }
    }
    // Cropped to the width used, because DrawFace centres or right-aligns the result by its width.
    return pic.copy(0, 0, std::max(1, x), pic.height());
}

void pxToolPan::DrawFace(QImage& img, const Button& b, const QImage& picture, int look) {
    int w = img.width(), h = img.height();
    int tw = TextWidth(b.font, b.caption);
    int th = TextHeight(b.font);
    bool disabled = look == 3;
    if (Style == 0) {
        Paint(img, picture, 1, 1);
    } else if (Style == 1) {
        Paint(img, picture, (w - 15) / 2, 1);
        // The white copy, one pixel right and down, goes first and the grey text over it, which
        // gives disabled captions an engraved look.
        if (disabled) {
            Text(img, b.font, (w + 1 - tw) / 2 + 1, 20, b.caption, White);
            Text(img, b.font, (w + 1 - tw) / 2, 19, b.caption, Grey);
        } else {
            Text(img, b.font, (w - tw) / 2, 19, b.caption, Blue);
        }
        if (!b.second.empty()) {
            QImage second = SecondPart(b, look, w);
            Paint(img, second, (w - second.width()) / 2, 19 + th);
        }
    } else {
        // Picture at the left, caption from 22, shortcut text at the right less the width of one
        // "A". With a ButtonHeight of 24 the picture starts at (24 - 16) / 2 = 4.
        Paint(img, picture, 1, (ButtonHeight - 16) / 2);
        if (disabled) {
            Text(img, b.font, 23, (h - th) / 2 + 1, b.caption, White);
            Text(img, b.font, 22, (h - th) / 2, b.caption, Grey);
        } else {
            Text(img, b.font, 22, (h - th) / 2, b.caption, Blue);
        }
        if (!b.second.empty()) {
            QImage second = SecondPart(b, look, w);
            int aWidth = TextWidth(b.textFont, "A");
            Paint(img, second, w - second.width() - aWidth, (h - th) / 2);
        }
    }
}

// Composes the five looks in a fixed order, as later ones reuse earlier ones: pushed and normal
// start from raised, pushedDisabled from disabled. The size comes from m_width and m_height, which
// LoadButtons sets.
bool pxToolPan::DrawButton(Button& b) {
    try {
        std::optional<QImage> face = ButtonPicture(b.code);
        std::optional<QImage> disabledFace = ButtonPicture("D-" + b.code);
        std::optional<QImage> pushedFace =
            b.style == StyleToggle ? ButtonPicture("P-" + b.code) : face;
        // Without a toggle style pushedFace is the plain face, so a missing plain picture is an
        // error too. Only a toggle button can go on without it, and then gets the blank one.
        if (!disabledFace || !pushedFace)
            vb::Raise(ErrGeneral, "pxToolPan.DrawButton",
                      "Immagine del pulsante mancante: " + b.code);
        QImage blank(16, 16, QImage::Format_ARGB32);
        blank.fill(0);
        const QImage& normalFace = face ? *face : blank;
        const int w = m_width, h = m_height;
        QImage work(w, h, QImage::Format_ARGB32);
        auto clear = [&] { work.fill(LightGrey); };

        clear();
        DrawFace(work, b, normalFace, 0);
        Line(work, 0, 0, w, 0, White);
        Line(work, 0, 0, 0, h, White);
        Line(work, w - 1, 1, w - 1, h, Grey);
        Line(work, 1, h - 1, w, h - 1, Grey);
        Line(work, w, 0, w, h + 1, BlackColour);
        Line(work, 0, h, w + 1, h, BlackColour);
        // QImage shares its pixels until one side is written, so the next clear gives work its own
        // copy and the stored look stays as it is.
        b.raised = work;

        clear();
        if (b.style == StyleToggle) {
            Tile(work);
            DrawFace(work, b, *pushedFace, 2);
        } else {
            Paint(work, b.raised, 0, 0);
        }
        // Cuts off the old one-pixel edge and puts the rest back one pixel further right and down,
        // so the face seems to sink when pressed.
        QImage moved = work.copy(1, 1, w - 2, h - 2);
        Paint(work, moved, 2, 2);
        Line(work, 0, 0, w, 0, BlackColour);
        Line(work, 0, 0, 0, h, BlackColour);
        Line(work, 1, 1, w - 1, 1, Grey);
        Line(work, 1, 1, 1, h - 1, Grey);
        Line(work, w, 0, w, h + 1, White);
        Line(work, 0, h, w + 1, h, White);
        Line(work, w - 1, 1, w - 1, h, LightGrey);
        Line(work, 1, h - 1, w, h - 1, LightGrey);
        b.pushed = work;

        clear();
        DrawFace(work, b, *disabledFace, 3);
        if (Style != 2) {
            Line(work, 0, 0, w + 1, 0, White);
            Line(work, 0, h - 1, w + 1, h - 1, Grey);
            Line(work, 0, h, w + 1, h, BlackColour);
        }
        b.disabled = work;

        clear();
        Paint(work, b.disabled, 1, 1);
        Line(work, 0, 0, w, 0, BlackColour);
        Line(work, 0, 0, 0, h, BlackColour);
        Line(work, 1, 1, w - 1, 1, Grey);
        Line(work, 1, 1, 1, h - 1, Grey);
        Line(work, w, 0, w, h + 1, White);
        Line(work, 0, h, w + 1, h, White);
        Line(work, w - 1, 1, w - 1, h, LightGrey);
        Line(work, 1, h - 1, w, h - 1, LightGrey);
        b.pushedDisabled = work;

        clear();
        Paint(work, b.raised, 0, 0);
        // Covers the side edges of the raised look to make it flat. Style 2 loses the top and
        // bottom edges as well; other styles keep a white and a grey line there.
        Line(work, 0, 1, 0, h - 1, LightGrey);
        Box(work, w - 1, 1, w, h - 1, LightGrey);
        if (Style == 2) {
            Line(work, 0, 0, w + 1, 0, LightGrey);
            Box(work, 0, h - 1, w + 1, h + 1, LightGrey);
        } else {
            Line(work, 0, 0, w + 1, 0, White);
            Line(work, 0, h - 1, w + 1, h - 1, Grey);
        }
        b.normal = work;
        return false;
    } catch (...) {
        ErrSaveCurrent("pxToolPan.DrawButton");
        return true;
    }
}

// The order of the tests sets the priority: disabled wins over pushed, and pushed wins over hover.
int pxToolPan::LookOf(int i) const {
    const Button* b = At(i);
    if (!b) return 0;
    if (!b->enabled) return b->value ? 4 : 3;
    if (b->value) return 2;
    if (i == m_selected) return 1;
    return 0;
}

void pxToolPan::PaintButton(int i) {
    Button* b = At(i);
    // Separators, gaps and invisible buttons have no composed pictures, so there is nothing to
    // paint for them.
    if (!b || !b->visible || b->normal.isNull()) return;
    const QImage* pic = &b->normal;
    switch (LookOf(i)) {
    case 4:
        pic = &b->pushedDisabled;
        break;
    case 3:
        pic = &b->disabled;
        break;
    case 2:
        pic = &b->pushed;
        break;
    case 1:
        pic = &b->raised;
        break;
    default:
        break;
    }
    // Changes m_bar only; the picture box is not updated until Show runs.
    QPainter p(&m_bar);
    p.drawImage(b->left, b->top, *pic);
}

void pxToolPan::Show() {
    if (!ToolPan || m_bar.isNull()) return;
    ToolPan->Cls();
    ToolPan->PaintPicture(m_bar, 0, 0);
    ToolPan->Refresh();
}

// Finds the last button that starts at or before the point, looking only along the bar's
// direction. With buttons 51 wide and a separator of 8, x = 55 finds the first button, but 55 is
// past its end at 51, so the result is 0.
int pxToolPan::ButtonFromPoint(int x, int y) const {
    int found = 0;
    for (unsigned char i : m_hitOrder) {
        const Button* b = At(i);
        if ((Orientation == 1 ? b->left : b->top) <= (Orientation == 1 ? x : y)) found = i;
    }
    if (!found) return 0;
    const Button* b = At(found);
    if (Orientation == 1 ? x >= b->left + ButtonWidth : y >= b->top + ButtonHeight) return 0;
    return found;
}

void pxToolPan::MouseDown(int button, int shift, int x, int y) {
    (void)shift;
    if (button != 1) {
        m_pressed = 0;
        m_pressCoordinate = -1;
        return;
    }
    m_pressed = ButtonFromPoint(x, y);
    Button* b = At(m_pressed);
    if (b && b->enabled) {
        m_pressCoordinate = Orientation == 1 ? x : y;
        // The value before the press; MouseUp needs it to flip a toggle button, because value is
        // set to 1 for the pushed look.
        m_savedValue = b->value;
        int previous = m_selected;
        m_selected = m_pressed;
        b->value = 1;
        // m_selected has already moved on, so LookOf no longer gives the previous button its hover
        // look.
        if (previous && previous != m_pressed) PaintButton(previous);
        PaintButton(m_pressed);
        Show();
    } else {
        m_pressed = 0;
        m_pressCoordinate = -1;
    }
}

void pxToolPan::MouseUp(int button, int shift, int x, int y, int& clicked) {
    (void)shift, (void)x, (void)y;
    clicked = 0;
    Button* b = At(m_pressed);
    // The release point is not looked at. What counts is that the button is still down: if Timer
    // has meanwhile put the value back to 0, there is no click.
    if (button != 1 || !b || b->value != 1) return;
    // A toggle saved as 0 becomes 1 and one saved as 1 becomes 0; other buttons spring back to 0.
    // The result is saved again so that Timer doesn't undo the click when the pointer leaves.
    b->value = b->style == StyleToggle ? (m_savedValue ^ 1) : 0;
    m_savedValue = b->value;
    PaintButton(m_pressed);
    Show();
    clicked = m_pressed;
    TimerTag.assign(1, 'S');
}

// A double click brings no position, so the last press is repeated from its stored coordinate, and
// a following MouseUp reports a second click. The coordinate can serve as both x and y because hit
// testing uses only one of them.
void pxToolPan::DblClick() {
    if (m_pressCoordinate < 0) return;
    int i = ButtonFromPoint(m_pressCoordinate, m_pressCoordinate);
    const Button* b = At(i);
    if (b && b->enabled) {
        int c = m_pressCoordinate;
        MouseDown(1, 0, Orientation == 1 ? c : b->left, Orientation == 1 ? b->top : c);
    }
}

void pxToolPan::MouseMove(int button, int shift, int x, int y,
                          std::optional<std::string>& tipText) {
    (void)shift;
    tipText.reset();
    // While the left button is held, the selection stays with the pressed button.
    if (button & 1) return;
    int under = ButtonFromPoint(x, y);
    if (under == m_selected) return;
    if (ToolTimer) ToolTimer->SetEnabled(false);
    int previous = m_selected;
    m_selected = under;
    if (previous) PaintButton(previous);
    if (Button* b = At(under)) {
        if (b->enabled) {
            m_savedValue = b->value;
            PaintButton(under);
        }
        // A disabled button also gives its tooltip, though it isn't repainted.
        tipText = b->tooltip;
    } else {
        tipText = std::string();
    }
    Show();
}

int pxToolPan::KeyDown(int keyCode, int shift) const {
    for (std::size_t at = 0; at + 3 <= m_keyTable.size(); at += 3) {
        if (m_keyTable[at] == 0 &&
            static_cast<unsigned char>(m_keyTable[at + 1]) == (keyCode & 0xFF) &&
            m_keyTable[at + 2] == static_cast<char>(shift) && keyCode != 0) {
            int i = static_cast<int>(at / 3) + 1;
            const Button* b = At(i);
            // The first matching row decides: if its shortcut is switched off the result is 0 and
            // later rows are not tried. An offset of 6 gives button 3.
            return b && b->kbEnabled ? i : 0;
        }
    }
    return 0;
}

int pxToolPan::KeyPress(int keyAscii) const {
    for (std::size_t at = 0; at + 3 <= m_keyTable.size(); at += 3)
        if (m_keyTable[at] == 1 &&
            static_cast<unsigned char>(m_keyTable[at + 1]) == (keyAscii & 0xFF) &&
            m_keyTable[at + 2] == 0)
            return static_cast<int>(at / 3) + 1;
    return 0;
}

// Checks whether the hover is over. A nonzero cNum tells the caller to keep polling; an unknown
// pointer position counts as having left.
void pxToolPan::Timer(int& cNum, std::optional<std::pair<int, int>> mouse) {
    try {
        // After a click the selection is kept wherever the pointer is, for as long as the tag
        // stays "S".
        if (TimerTag == "S") {
            cNum = m_selected;
            return;
        }
        if (mouse && mouse->first >= 0 && mouse->first < m_bar.width() && mouse->second >= 0 &&
            mouse->second <= m_bar.height() &&
            ButtonFromPoint(mouse->first, mouse->second) == m_selected) {
            cNum = m_selected;
            return;
        }
        if (Button* b = At(m_selected)) {
            b->value = m_savedValue;
            int was = m_selected;
            // Cleared before painting, as LookOf would otherwise still choose the raised look.
            m_selected = 0;
            PaintButton(was);
            Show();
        }
        m_selected = 0;
        if (ToolTimer) ToolTimer->SetEnabled(false);
        cNum = 0;
    } catch (...) {
        cNum = 0;
    }
}

// For an index out of range the getters from here on return an empty string, 0 or false.
std::string pxToolPan::ButtonAction(int i) const {
    return At(i) ? At(i)->action : std::string();
}
std::string pxToolPan::ButtonArgument(int i) const {
    return At(i) ? At(i)->argument : std::string();
}
std::string pxToolPan::ButtonCaption(int i) const {
    const Button* b = At(i);
    return b ? b->caption : std::string();
}
bool pxToolPan::ButtonVisible(int i) const {
    const Button* b = At(i);
    return b && b->visible;
}
std::string pxToolPan::ButtonName(int i) const {
    return At(i) ? At(i)->name : std::string();
}
std::string pxToolPan::ButtonCommand(int i) const {
    return At(i) ? At(i)->code : std::string();
}
bool pxToolPan::ButtonEnabled(int i) const {
    return At(i) && At(i)->enabled;
}
void pxToolPan::SetButtonEnabled(int i, bool on) {
    Button* b = At(i);
    if (!b) return;
    b->enabled = on;
    // Kept in step with enabled, so that KeyDown does not return a button that was disabled here.
    b->kbEnabled = on;
    PaintButton(i);
    Show();
}
int pxToolPan::ButtonLeft(int i) const {
    return At(i) ? At(i)->left : 0;
}
int pxToolPan::ButtonTop(int i) const {
    return At(i) ? At(i)->top : 0;
}
bool pxToolPan::Value(int i) const {
    return At(i) && At(i)->value;
}
// Sets the pushed look from code, without reporting a click.
void pxToolPan::SetValue(int i, bool on) {
    if (Button* b = At(i)) {
        b->value = on ? 1 : 0;
        PaintButton(i);
        Show();
    }
}

} // namespace kora::shell
