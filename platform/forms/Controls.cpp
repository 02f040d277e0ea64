/*
 * Implements the form controls on top of Qt widgets, along with the text, sorting and
 * line-measuring helpers they need. Each constructor creates its widget or timer and connects the
 * signals to Fire() with the control's guard as context; those with a widget then attach it and
 * set a default size. Values such as text, checks and selection mostly live in the widget, while
 * members hold what Qt can't answer or what must survive a new widget. CreateSibling() makes the
 * copies that control arrays load, which get their event handlers only afterwards.
 */
#include "platform/forms/Controls.h"
#include "platform/forms/DeviceContext.h"

#include "platform/forms/Form.h"
#include "platform/forms/MdiForm.h"
#include "platform/vb/Error.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cctype>

namespace forms {

namespace {

// Windows texts end lines with CR LF; Qt's with LF.
QString ToQtLines(const std::string& text) {
    // Only a CR directly before an LF is dropped, so "a\r\nb" becomes "a\nb" while a lone CR
    // stays.
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        s += text[i];
    }
    return ToQString(s);
}

// The way back: every LF gains a CR, so one Qt line break counts as two characters in the
// program's text.
std::string FromQtLines(const QString& text) {
    std::string s = FromQString(text);
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A 1252 letter without case or accent, so that sorted lists keep "è" and
// "È" beside "e" as the system's lists did, not after "z".
int BaseLetter(unsigned char c) {
    static const char* const kHigh = // 0xC0 .. 0xFF
        "aaaaaaaceeeeiiii" "dnooooo\xd7ouuuuy\xdes"
        "aaaaaaaceeeeiiii" "dnooooo\xf7ouuuuy\xfey";
    // The table is indexed from 0xC0: "È" is 0xC8, so index 8 gives 'e', and its small form lands
    // on the same letter.
    if (c >= 0xC0) return static_cast<unsigned char>(kHigh[c - 0xC0]);
    switch (c) {
    case 0x8A: case 0x9A: return 's';
    case 0x8E: case 0x9E: return 'z';
    case 0x8C: case 0x9C: return 'o';
    case 0x9F: return 'y';
    default: return std::tolower(c);
    }
}

int CompareNoCase(const std::string& a, const std::string& b);

// Letters first without accents; equal words then by their accents.
int CompareForSorting(const std::string& a, const std::string& b) {
    // "pero" and "però" have the same base letters and length, so the second comparison decides;
    // "però" and "peso" already differ at the third letter.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = BaseLetter(static_cast<unsigned char>(a[i]));
        int cb = BaseLetter(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return CompareNoCase(a, b);
}

int CompareNoCase(const std::string& a, const std::string& b) {
    // Compares byte by byte after tolower; where one text begins the other, the shorter comes
    // first.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Shared by the list accessors that need an existing item; -1 is refused too, and with no items
// every index raises 381.
void CheckListIndex(int index, int count) {
    if (index < 0 || index >= count) vb::Raise(381);
}

} // namespace

// ---------------------------------------------------------------- Label

Label::Label(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_label(new QLabel()) {
    // Keeps a caption such as "<b>" visible as typed instead of read as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAutoFillBackground(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AttachWidget(m_label);
    Control::Move(0, 0, 1215, 255);
}

void Label::SetCaption(const std::string& caption) {
    // Compared before the member is overwritten; OnChange comes last, when the label already shows
    // and fits the new text.
    bool changed = caption != m_caption;
    m_caption = caption;
    m_label->setText(ToQtLines(caption));
    if (m_autoSize) FitToCaption();
    if (changed) Fire(OnChange);
}

void Label::SetAccessTarget(Control* target) {
    // With a buddy Qt also hides the "&" and underlines the letter.
    m_label->setBuddy(target ? target->Widget() : nullptr);
}

void Label::SetAutoSize(bool on) {
    m_autoSize = on;
    if (on) FitToCaption();
}

void Label::FitToCaption() {
    // Measures each line of the caption on its own and takes the widest. Word wrap plays no part
    // in the size.
    QFontMetrics metrics(ToQFont(GetFont()));
    QStringList lines = ToQtLines(m_caption).split('\n');
    int width = 0;
    for (const QString& line : lines) width = std::max(width, TextWidthPixels(GetFont(), FromQString(line)));
    // At least one line high, so an empty caption does not fold the label to nothing.
    int height = metrics.height() * static_cast<int>(std::max<qsizetype>(1, lines.size()));
    int border = m_borderStyle ? 2 : 0;
    double unit = UnitTwips();
    // The border counts on both sides: 50 pixels of text with a border make 54, then converted to
    // the container's units because Move() expects those.
    Move(Left(), Top(), (width + 2 * border) * double(TwipsPerPixel) / unit,
         (height + 2 * border) * double(TwipsPerPixel) / unit);
}

void Label::SetAlignment(int alignment) {
    m_alignment = alignment;
    // 1 is right, 2 centred, and any other value left; the text stays at the top in each case.
    Qt::Alignment h = alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    m_label->setAlignment(h | Qt::AlignTop);
}

void Label::SetWordWrap(bool on) {
    m_wordWrap = on;
    m_label->setWordWrap(on);
}

void Label::SetBorderStyle(int style) {
    m_borderStyle = style;
    m_label->setFrameStyle(style ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    if (m_autoSize) FitToCaption();
}

void Label::SetBackStyle(int style) {
    m_backStyle = style;
    m_label->setAutoFillBackground(style != 0);
}

void Label::ApplyFont() {
    Control::ApplyFont();
    // The fitted size depends on the font, so a font change must measure again.
    if (m_autoSize) FitToCaption();
}

void Label::ApplyColours() { Control::ApplyColours(); }

std::unique_ptr<Label> Label::CreateSibling(int index) const {
    auto c = std::make_unique<Label>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetAlignment(m_alignment);
    c->SetWordWrap(m_wordWrap);
    c->SetBorderStyle(m_borderStyle);
    c->SetBackStyle(m_backStyle);
    // Set directly and before the caption, so that SetCaption() fits the copy with its font and
    // border already in place.
    c->m_autoSize = m_autoSize;
    c->SetCaption(m_caption);
    return c;
}

// ---------------------------------------------------------------- TextBox

TextBox::TextBox(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index) {
    // Must precede BuildWidget(), which attaches the widget and so paints it with this colour.
    m_backColor = White;
    BuildWidget();
    Control::Move(0, 0, 1215, 285);
}

// Makes the widget for the current mode, a text edit for several lines or a line edit for one, and
// moves the text across. At any time just one of the two pointers is set, and the methods branch
// on which. AttachWidget() disposes of the old widget.
void TextBox::BuildWidget() {
    // The text must be read before the pointers are cleared, since it lives only in the old
    // widget.
    std::string text = m_line || m_edit ? UnformattedText() : std::string();
    m_line = nullptr;
    m_edit = nullptr;
    if (m_multiLine) {
        m_edit = new QTextEdit();
        m_edit->setAcceptRichText(false);
        // Tab moves to the next control, as in a one-line box, instead of entering a tab
        // character.
        m_edit->setTabChangesFocus(true);
        m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_edit->document()->setDocumentMargin(1);
        QObject::connect(m_edit, &QTextEdit::textChanged, Guard(), [this] {
            // The trimming below changes the text itself and would come back here; the flag stops
            // that, so one edit raises a single OnChange.
            if (m_trimming) return;
            if (m_maxLength > 0 && m_edit->toPlainText().size() > m_maxLength) {
                // Drop what was just typed or pasted beyond the limit (it ends
                // at the cursor), never the text that follows it.
                m_trimming = true;
                QTextCursor cursor = m_edit->textCursor();
                // Lengths are Qt's, where a line break counts as one character.
                int excess = static_cast<int>(m_edit->toPlainText().size()) - m_maxLength;
                int pos = cursor.position();
                // With a limit of 10, a text of 13 and the cursor at 8, the excess is 3 and
                // characters 5 to 8 go.
                if (pos >= excess) {
                    cursor.setPosition(pos - excess);
                    cursor.setPosition(pos, QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                } else {
                    // Fewer characters stand before the cursor than must go, as can happen after
                    // the limit was lowered under a longer text; then the end is cut.
                    QString t = m_edit->toPlainText().left(m_maxLength);
                    m_edit->setPlainText(t);
                    cursor = m_edit->textCursor();
                    cursor.setPosition(static_cast<int>(t.size()));
                }
                m_edit->setTextCursor(cursor);
                m_trimming = false;
            }
            Fire(OnChange);
        });
        AttachWidget(m_edit);
    } else {
        m_line = new QLineEdit();
        // A limit of 0 means none was asked for; 32767 is the line edit's own maximum.
        m_line->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
        QObject::connect(m_line, &QLineEdit::textChanged, Guard(), [this] { Fire(OnChange); });
        AttachWidget(m_line);
    }
    // A new widget starts with Qt's defaults, so the stored properties are applied to it again.
    SetLocked(m_locked);
    SetPasswordChar(m_passwordChar);
    SetScrollBars(m_scrollBars);
    SetBorderStyle(m_borderStyle);
    // The change signal is already connected, so carrying a text over raises OnChange.
    if (!text.empty()) SetText(text);
}

std::string TextBox::UnformattedText() const {
    // The text with hard line breaks only, as CR LF; Text() may add the soft ones.
    if (m_edit) return FromQtLines(m_edit->toPlainText());
    return m_line ? FromQString(m_line->text()) : std::string();
}

void TextBox::SetText(const std::string& text) {
    if (m_edit) {
        QString t = ToQtLines(text);
        // Cut before it is set, so the change handler finds nothing to trim.
        if (m_maxLength > 0) t = t.left(m_maxLength);
        m_edit->setPlainText(t);
    } else {
        m_line->setText(ToQString(text));
        // Qt leaves the cursor at the end after setText; at 0 the start of a long text is shown.
        m_line->setCursorPosition(0);
    }
}

void TextBox::SetMaxLength(int length) {
    if (length < 0) vb::Raise(380);
    m_maxLength = length;
    // Only the line edit enforces the limit itself. In a text edit a longer text stays until the
    // next change trims it.
    if (m_line) m_line->setMaxLength(length > 0 ? length : 32767);
}

void TextBox::SetLocked(bool on) {
    m_locked = on;
    if (m_line) m_line->setReadOnly(on);
    if (m_edit) m_edit->setReadOnly(on);
}

void TextBox::SetPasswordChar(char c) {
    m_passwordChar = c;
    // Only a line edit can mask its text; the character is remembered for a later switch to one
    // line.
    if (!m_line) return;
    if (c) {
        m_line->setEchoMode(QLineEdit::Password);
        // The style sheet takes the character's Unicode number, so '*' is written as 42.
        m_line->setStyleSheet(
            QString("QLineEdit { lineedit-password-character: %1; }").arg(ToQString(std::string(1, c)).at(0).unicode()));
    } else {
        m_line->setEchoMode(QLineEdit::Normal);
        m_line->setStyleSheet(QString());
    }
}

void TextBox::SetMultiLine(bool on) {
    if (on == m_multiLine) return;
    m_multiLine = on;
    // The box changes its Qt class, so the widget is replaced; pointers to the old one taken from
    // outside must not be kept.
    BuildWidget();
}

void TextBox::SetScrollBars(int bars) {
    m_scrollBars = bars;
    if (!m_edit) return;
    // Bit 1 is the horizontal bar and bit 2 the vertical one, so 3 shows both.
    m_edit->setVerticalScrollBarPolicy((bars & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_edit->setHorizontalScrollBarPolicy((bars & 1) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A horizontal bar turns wrapping off, as in the edit control.
    ApplyWrap();
}

void TextBox::SetBorderStyle(int style) {
    m_borderStyle = style;
    if (m_line) m_line->setFrame(style != 0);
    if (m_edit) m_edit->setFrameStyle(style ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TextBox::ApplyColours() {
    QWidget* w = Widget();
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ToQColor(m_backColor));
    p.setColor(QPalette::Text, ToQColor(m_foreColor));
    w->setPalette(p);
}

void TextBox::ApplyWrap() {
    // A horizontal bar comes first and turns wrapping off, then a fixed format width, and
    // otherwise lines wrap at the widget's width.
    if (!m_edit) return;
    if (m_scrollBars & 1)
        m_edit->setLineWrapMode(QTextEdit::NoWrap);
    else if (m_formatWidth > 0) {
        m_edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
        m_edit->setLineWrapColumnOrWidth(m_formatWidth);
    } else
        m_edit->setLineWrapMode(QTextEdit::WidgetWidth);
}

void TextBox::SetFormatWidthPixels(int pixels) {
    m_formatWidth = pixels;
    ApplyWrap();
}

void TextBox::SetTabStopPixels(int pixels) {
    if (m_edit) m_edit->setTabStopDistance(pixels);
}

namespace {
// Visual lines of a text box: start and length in the box's text, CR LF counted.
std::vector<std::pair<int, int>> VisualLines(const TextBox& box) {
    // Lays the text out again with the box's font and width instead of asking the widget. The
    // result holds at least one line, also for an empty text, and its positions count CR LF as
    // two.
    std::vector<std::pair<int, int>> lines;
    std::string text = box.UnformattedText();
    if (!box.MultiLine()) {
        lines.push_back({0, static_cast<int>(text.size())});
        return lines;
    }
    int width = box.FormatWidthPixels();
    if (width <= 0) {
        int frame = box.BorderStyle() ? 2 * 2 : 0;
        // Without a fixed width the inner width is estimated: a 200-pixel box with border and
        // vertical bar leaves 200 - 4 - 2 - 16 = 178.
        width = TwipsToPixels(box.Width() * box.UnitTwips()) - frame - 2;
        if (box.ScrollBars() & 2) width -= 16;
    }
    // Wide enough that no line wraps, in step with ApplyWrap().
    if (box.ScrollBars() & 1) width = 1 << 24;
    QFont font = ToQFont(box.GetFont());
    int start = 0;
    while (true) {
        // Each paragraph is laid out by itself. "ab\r\ncd" gives the lines (0, 2) and (4, 2), the
        // gap between them being the CR LF.
        size_t end = text.find("\r\n", static_cast<size_t>(start));
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        QString q = ToQString(para);
        if (q.isEmpty()) {
            // An empty paragraph is entered by hand so that it still counts as a line.
            lines.push_back({start, 0});
        } else {
            QTextLayout layout(q, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                // At least one pixel, since the estimate can fall to zero or below in a very
                // narrow box.
                line.setLineWidth(std::max(1, width));
                // 1252 texts map one byte to one UTF-16 unit.
                lines.push_back({start + line.textStart(), line.textLength()});
            }
            layout.endLayout();
        }
        if (end == std::string::npos) break;
        // Skips the CR LF; a text that ends with one gets a last, empty line here.
        start = static_cast<int>(end) + 2;
    }
    return lines;
}
} // namespace

int TextBox::LineCount() const { return static_cast<int>(VisualLines(*this).size()); }

std::string TextBox::Text() const {
    std::string text = UnformattedText();
    // Breaks are only added for a multi-line box that asks for them.
    if (!m_formatLines || !m_multiLine) return text;
    // A soft break is CR CR LF after a wrapped line; a hard break stays CR LF.
    std::string out;
    auto lines = VisualLines(*this);
    for (size_t i = 0; i < lines.size(); ++i) {
        int start = lines[i].first, length = lines[i].second;
        out += text.substr(start, length);
        if (i + 1 == lines.size()) break;
        int next = lines[i + 1].first;
        // Lines that touch were split by wrapping; a gap between them holds the hard break, which
        // is copied as it is.
        out += next == start + length ? "\r\r\n" : text.substr(start + length, next - start - length);
    }
    return out;
}

int TextBox::LineFromChar(int charIndex) const {
    // A negative index means the end of the selection, or the cursor when nothing is selected.
    if (charIndex < 0) charIndex = SelStart() + SelLength();
    auto lines = VisualLines(*this);
    // Searching from the end gives the last line that starts at or before the position, so a
    // position on a soft break belongs to the lower line.
    for (size_t i = lines.size(); i-- > 0;)
        if (charIndex >= lines[i].first) return static_cast<int>(i);
    return 0;
}

int TextBox::LineIndex(int line) const {
    auto lines = VisualLines(*this);
    // A negative line means the current one; a line past the end answers -1 instead of raising an
    // error.
    if (line < 0) line = LineFromChar(-1);
    if (line >= static_cast<int>(lines.size())) return -1;
    return lines[line].first;
}

int TextBox::LineLength(int charIndex) const {
    auto lines = VisualLines(*this);
    // Takes a character position, not a line number, and answers the length of the line around it
    // without its break.
    int line = LineFromChar(charIndex);
    return line < static_cast<int>(lines.size()) ? lines[line].second : 0;
}

std::string TextBox::Line(int line) const {
    auto lines = VisualLines(*this);
    // Unlike LineIndex(), a negative number is not the current line here but gives an empty text.
    if (line < 0 || line >= static_cast<int>(lines.size())) return {};
    return UnformattedText().substr(lines[line].first, lines[line].second);
}

bool TextBox::CanUndo() const {
    return m_edit ? m_edit->document()->isUndoAvailable() : m_line->isUndoAvailable();
}

void TextBox::Undo() {
    if (m_edit)
        m_edit->undo();
    else
        m_line->undo();
}

namespace {
// Qt counts a line break as one character, the edit control as two.
int ToVbPosition(const QString& text, int qtPos) {
    // In "a\nb" Qt position 2 lies after one break, so the program sees 3.
    int breaks = 0;
    for (int i = 0; i < qtPos && i < text.size(); ++i)
        if (text[i] == '\n') ++breaks;
    return qtPos + breaks;
}
int ToQtPosition(const QString& text, int vbPos) {
    // Walks the text, adding two for a break and one for any other character, until the wanted
    // position is reached.
    int pos = 0;
    for (int i = 0; i < text.size() && pos < vbPos; ++i) {
        pos += text[i] == '\n' ? 2 : 1;
        // The position falls between CR and LF, which Qt can't express; the place before the break
        // is taken. In "a\nb" position 2 gives 1.
        if (pos > vbPos) return i;
        if (pos == vbPos) return i + 1;
    }
    // Reached for position 0 and for positions past the end, which stop at the text's length.
    return std::min<int>(static_cast<int>(text.size()), vbPos);
}
} // namespace

int TextBox::SelStart() const {
    if (m_edit) {
        QString t = m_edit->toPlainText();
        return ToVbPosition(t, m_edit->textCursor().selectionStart());
    }
    // Without a selection Qt answers -1 for its start, so the cursor stands in.
    return m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
}

int TextBox::SelLength() const {
    if (m_edit) {
        QString t = m_edit->toPlainText();
        QTextCursor c = m_edit->textCursor();
        // Both ends are converted separately, so a selected line break adds two to the length.
        return ToVbPosition(t, c.selectionEnd()) - ToVbPosition(t, c.selectionStart());
    }
    return m_line->hasSelectedText() ? static_cast<int>(m_line->selectedText().size()) : 0;
}

std::string TextBox::SelText() const {
    // Qt marks paragraph ends in a selection with U+2029 instead of LF; they are changed first so
    // that they come out as CR LF.
    if (m_edit) return FromQtLines(m_edit->textCursor().selectedText().replace(QChar(0x2029), '\n'));
    return FromQString(m_line->selectedText());
}

void TextBox::SetSelStart(int start) {
    if (start < 0) vb::Raise(380);
    if (m_edit) {
        QString t = m_edit->toPlainText();
        QTextCursor c = m_edit->textCursor();
        // Sets position and anchor together, which drops any selection; a start past the end lands
        // at the end.
        c.setPosition(ToQtPosition(t, start));
        m_edit->setTextCursor(c);
    } else {
        m_line->deselect();
        m_line->setCursorPosition(std::min<int>(start, static_cast<int>(m_line->text().size())));
    }
}

void TextBox::SetSelLength(int length) {
    if (length < 0) vb::Raise(380);
    // The selection grows from its present start, so SetSelStart() has to be called before this.
    int start = SelStart();
    if (m_edit) {
        QString t = m_edit->toPlainText();
        QTextCursor c = m_edit->textCursor();
        c.setPosition(ToQtPosition(t, start));
        // KeepAnchor leaves the start fixed while the cursor moves to the end, which stretches the
        // selection.
        c.setPosition(ToQtPosition(t, start + length), QTextCursor::KeepAnchor);
        m_edit->setTextCursor(c);
    } else {
        int len = static_cast<int>(m_line->text().size());
        // Cut to the text: with 5 characters, start 3 and length 10 only 2 are selected.
        m_line->setSelection(std::min(start, len), std::min(length, len - std::min(start, len)));
    }
}

void TextBox::SetSelText(const std::string& text) {
    // Replaces the selection, or inserts at the cursor when there is none.
    if (m_edit)
        m_edit->textCursor().insertText(ToQtLines(text));
    else
        m_line->insert(ToQString(text));
}

std::unique_ptr<TextBox> TextBox::CreateSibling(int index) const {
    auto c = std::make_unique<TextBox>(Parent(), Name(), Container(), index);
    // Goes first because it may replace the widget; what follows is then applied to the final one.
    c->SetMultiLine(m_multiLine);
    c->CopyBaseFrom(*this);
    c->SetMaxLength(m_maxLength);
    c->SetLocked(m_locked);
    c->SetPasswordChar(m_passwordChar);
    c->SetScrollBars(m_scrollBars);
    c->SetBorderStyle(m_borderStyle);
    // Taken without soft breaks, since those would become real characters in the copy.
    c->SetText(UnformattedText());
    c->m_formatLines = m_formatLines;
    return c;
}

// ---------------------------------------------------------------- CommandButton

namespace {
// A button whose access key clicks at once, as the runtime's did, instead of
// Qt's animated click that arrives a tenth of a second later.
class AccessKeyButton : public QPushButton {
protected:
    bool event(QEvent* event) override {
        // An ambiguous shortcut, one letter shared by several widgets, is left to Qt, which passes
        // the focus between them.
        if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            if (isEnabled()) {
                // The focus moves before the click, so the lost-focus handler of the previous
                // control runs ahead of OnClick.
                setFocus(Qt::ShortcutFocusReason);
                click();
            }
            // A disabled button swallows its access key as well.
            return true;
        }
        return QPushButton::event(event);
    }
};
} // namespace

CommandButton::CommandButton(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_button(new AccessKeyButton()) {
    // Otherwise Qt makes the focused button of a dialog the default one; here SetDefault() alone
    // decides.
    m_button->setAutoDefault(false);
    QObject::connect(m_button, &QPushButton::clicked, Guard(), [this] { Fire(OnClick); });
    AttachWidget(m_button);
    Control::Move(0, 0, 1215, 375);
}

void CommandButton::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_button->setText(ToQString(caption));
}

void CommandButton::SetDefault(bool on) {
    // One default button per window.
    if (on)
        for (Control* c : Parent().Controls())
            if (c != this && c->Kind() == ControlKind::CommandButton) {
                auto* b = static_cast<CommandButton*>(c);
                b->m_default = false;
                b->m_button->setDefault(false);
            }
    m_default = on;
    m_button->setDefault(on);
}

void CommandButton::SetValue(bool on) {
    if (on) Click();
}

void CommandButton::Click() {
    // Does not pass through the widget, so the check that Qt makes for a disabled button is made
    // here.
    if (Enabled() && Visible()) Fire(OnClick);
}

std::unique_ptr<CommandButton> CommandButton::CreateSibling(int index) const {
    auto c = std::make_unique<CommandButton>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetCaption(m_caption);
    return c;
}

// ---------------------------------------------------------------- CheckBox

namespace {
// A check box that a click leaves alone in the plain style.
class StyledCheckBox : public QCheckBox {
public:
    bool plain = false;

protected:
    void nextCheckState() override {
        // Qt calls this on a click to move to the next state; doing nothing keeps the state while
        // the clicked signal is still sent.
        if (!plain) QCheckBox::nextCheckState();
    }
};
} // namespace

CheckBox::CheckBox(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_box(new StyledCheckBox()) {
    // Follows the state and not the mouse, so SetValue() raises OnClick too when it changes the
    // box.
    QObject::connect(m_box, &QCheckBox::stateChanged, Guard(), [this](int) { Fire(OnClick); });
    // A plain box changes no state, yet the click still reaches the program.
    QObject::connect(m_box, &QCheckBox::clicked, Guard(), [this](bool) {
        // Limited to the plain style, because otherwise a click would be reported twice, here and
        // by the state change.
        if (static_cast<StyledCheckBox*>(m_box)->plain) Fire(OnClick);
    });
    AttachWidget(m_box);
    Control::Move(0, 0, 1215, 255);
}

void CheckBox::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_box->setText(ToQString(caption));
}

int CheckBox::Value() const {
    // 0 is unchecked, 1 checked and 2 greyed; SetValue() uses the same numbers.
    switch (m_box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void CheckBox::SetValue(int value) {
    if (value < 0 || value > 2) vb::Raise(380);
    if (value == 2) m_box->setTristate(true);
    m_box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CheckBox::SetButtonStyle(int style) {
    m_buttonStyle = style;
    // The low four bits hold the style and 0x20 is a separate flag: 0x22 is a plain box with the
    // square on the right.
    static_cast<StyledCheckBox*>(m_box)->plain = (style & 0x0F) == 2;
    m_box->setLayoutDirection(style & 0x20 ? Qt::RightToLeft : Qt::LeftToRight);
    m_box->update();
}

std::unique_ptr<CheckBox> CheckBox::CreateSibling(int index) const {
    auto c = std::make_unique<CheckBox>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetCaption(m_caption);
    c->m_alignment = m_alignment;
    // Goes through the setter so that the new widget gets the style as well; the checked state is
    // not copied.
    c->SetButtonStyle(m_buttonStyle);
    return c;
}

// ---------------------------------------------------------------- OptionButton

OptionButton::OptionButton(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_button(new QRadioButton()) {
    QObject::connect(m_button, &QRadioButton::toggled, Guard(), [this](bool on) {
        // Choosing one button switches another off, and both send the signal; only the one turned
        // on raises OnClick.
        if (on) Fire(OnClick);
    });
    AttachWidget(m_button);
    Control::Move(0, 0, 1215, 255);
}

void OptionButton::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_button->setText(ToQString(caption));
}

bool OptionButton::Value() const { return m_button->isChecked(); }

void OptionButton::SetValue(bool on) {
    if (on) {
        m_button->setChecked(true);
        return;
    }
    // Qt refuses to uncheck the chosen button of an exclusive group, so exclusivity is lifted for
    // a moment. This lets a group have no choice at all.
    m_button->setAutoExclusive(false);
    m_button->setChecked(false);
    m_button->setAutoExclusive(true);
}

std::unique_ptr<OptionButton> OptionButton::CreateSibling(int index) const {
    auto c = std::make_unique<OptionButton>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetCaption(m_caption);
    return c;
}

// ---------------------------------------------------------------- Frame

Frame::Frame(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_box(new QGroupBox()) {
    // Without it the frame's back colour would not be painted.
    m_box->setAutoFillBackground(true);
    AttachWidget(m_box);
    Control::Move(0, 0, 2000, 1500);
}

void Frame::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_box->setTitle(ToQString(caption));
}

std::unique_ptr<Frame> Frame::CreateSibling(int index) const {
    auto c = std::make_unique<Frame>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetCaption(m_caption);
    return c;
}

// ---------------------------------------------------------------- lists

int ListControl::SortedPosition(const std::string& item) const {
    // Finds the first item that sorts after the new one, so an equal item goes behind those
    // already there. It relies on the list being in order.
    int count = ListCount();
    for (int i = 0; i < count; ++i)
        if (CompareForSorting(item, List(i)) < 0) return i;
    return count;
}

namespace {
// Draws a list item's TAB-separated columns at the list's tab stops.
class TabbedItemDelegate : public QStyledItemDelegate {
public:
    TabbedItemDelegate(const ListBox& list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Items without a TAB take Qt's normal path and are drawn unchanged.
        if (!opt.text.contains(QChar('\t'))) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        QString text = opt.text;
        // With the text removed the style draws only background, selection and focus; the columns
        // are painted over that.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Paired with restore(), since the same painter goes on to draw the other rows.
        painter->save();
        painter->setFont(opt.font);
        bool selected = opt.state & QStyle::State_Selected;
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFontMetrics metrics(opt.font);
        int x = 0;
        const QStringList columns = text.split(QChar('\t'));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // x is the end of the previous column from the left of the text. With stops at 50 and
            // 120, a first column 20 wide puts the second at 50.
            if (i > 0) x = m_list.NextTabStop(x);
            // The cell runs to the right edge, so a long column is not cut at the next stop.
            QRect cell(textRect.left() + x, textRect.top(), std::max(0, textRect.width() - x), textRect.height());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, columns[i]);
            x += metrics.horizontalAdvance(columns[i]);
        }
        painter->restore();
    }

private:
    const ListBox& m_list;
};
} // namespace

ListBox::ListBox(Form& form, std::string name, Control* container, int index)
    : ListControl(form, std::move(name), container, index), m_list(new QListWidget()) {
    m_backColor = White;
    // The widget is the delegate's parent and frees it.
    m_list->setItemDelegate(new TabbedItemDelegate(*this, m_list));
    QObject::connect(m_list, &QListWidget::currentRowChanged, Guard(), [this](int) {
        // Raised for selections made by the operator and by the program alike, except while
        // m_setting is on.
        if (!m_setting) Fire(OnClick);
    });
    AttachWidget(m_list);
    Control::Move(0, 0, 1215, 1035);
    // Rows are painted on the Base colour, which is set here on top of what AttachWidget()
    // applied.
    QPalette p = m_list->palette();
    p.setColor(QPalette::Base, ToQColor(m_backColor));
    m_list->setPalette(p);
}

void ListBox::AddItem(const std::string& item, int index) {
    int count = ListCount();
    // -1 is the omitted index: at the end, or in order when sorted.
    if (index > count || index < -1) vb::Raise(5);
    // An explicit index wins even in a sorted list, and one equal to the count appends.
    int at = index >= 0 ? index : (m_sorted ? SortedPosition(item) : count);
    auto* w = new QListWidgetItem(ToQString(item));
    // Gives each item a number from the start, so ItemData() answers 0 until another is set.
    w->setData(Qt::UserRole, 0);
    // A width of 0 leaves only the height fixed.
    if (m_itemHeight > 0) w->setSizeHint(QSize(0, m_itemHeight));
    m_list->insertItem(at, w);
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) vb::Raise(5);
    // takeItem hands the item over to the caller, who must free it.
    delete m_list->takeItem(index);
}

void ListBox::Clear() {
    // Clearing drops the current row, which would otherwise reach the program as a click.
    m_setting = true;
    m_list->clear();
    m_setting = false;
}

int ListBox::ListCount() const { return m_list->count(); }

std::string ListBox::List(int index) const {
    // Reading past the ends gives an empty text, whereas SetList() raises 381.
    if (index < 0 || index >= ListCount()) return {};
    return FromQString(m_list->item(index)->text());
}

void ListBox::SetList(int index, const std::string& item) {
    CheckListIndex(index, ListCount());
    m_list->item(index)->setText(ToQString(item));
}

int ListBox::ListIndex() const { return m_list->currentRow(); }

void ListBox::SetListIndex(int index) {
    // -1 is valid here and means no selection, so CheckListIndex() can't be used.
    if (index < -1 || index >= ListCount()) vb::Raise(380);
    if (index == -1) {
        // Removing the selection is silent, while moving to another row raises OnClick through the
        // signal.
        m_setting = true;
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
        m_setting = false;
        return;
    }
    m_list->setCurrentRow(index);
}

std::int32_t ListBox::ItemData(int index) const {
    CheckListIndex(index, ListCount());
    return m_list->item(index)->data(Qt::UserRole).toInt();
}

void ListBox::SetItemData(int index, std::int32_t value) {
    CheckListIndex(index, ListCount());
    m_list->item(index)->setData(Qt::UserRole, value);
}

int ListBox::TopIndex() const {
    // Asks for the item just inside the top left corner of the view; an empty list answers 0.
    QListWidgetItem* top = m_list->itemAt(2, 2);
    return top ? m_list->row(top) : 0;
}

void ListBox::SetTopIndex(int index) {
    CheckListIndex(index, ListCount());
    m_list->scrollToItem(m_list->item(index), QAbstractItemView::PositionAtTop);
}

bool ListBox::Selected(int index) const {
    CheckListIndex(index, ListCount());
    return m_list->item(index)->isSelected();
}

void ListBox::SetSelected(int index, bool on) {
    CheckListIndex(index, ListCount());
    m_list->item(index)->setSelected(on);
}

int ListBox::SelCount() const { return static_cast<int>(m_list->selectedItems().size()); }

void ListBox::SetMultiSelect(int mode) {
    m_multiSelect = mode;
    // 1 lets each click toggle an item, 2 extends with Shift and Ctrl, and any other value allows
    // a single selection.
    m_list->setSelectionMode(mode == 1   ? QAbstractItemView::MultiSelection
                             : mode == 2 ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
}

std::string ListBox::Text() const { return ListIndex() >= 0 ? List(ListIndex()) : std::string(); }

int ListBox::ItemHeightPixels() const {
    // A height of 0 or less means none was set, and the font's line height is used.
    if (m_itemHeight > 0) return m_itemHeight;
    return QFontMetrics(ToQFont(GetFont())).height();
}

void ListBox::SetItemHeightPixels(int pixels) {
    m_itemHeight = pixels;
    // Changes the items already there; AddItem() gives later ones the same height.
    for (int i = 0; i < ListCount(); ++i) m_list->item(i)->setSizeHint(QSize(0, pixels));
}

void ListBox::SetTabStopsPixels(const std::vector<int>& stops) {
    m_tabStops = stops;
    // The delegate asks for the stops while painting, so a repaint is all that is needed.
    m_list->viewport()->update();
}

int ListBox::NextTabStop(int x) const {
    std::vector<int> stops;
    // Stops of 0 or less are dropped, which also keeps the division below from a zero step.
    for (int stop : m_tabStops)
        if (stop > 0) stops.push_back(stop);
    // One stop, or none (32 dialog units), repeats across the line.
    if (stops.size() <= 1) {
        int step = stops.empty() ? 8 * DialogBaseUnitX() : stops[0];
        // Always moves to the next multiple: with a stop at 40, x = 39 gives 40 and x = 40 gives
        // 80.
        return (x / step + 1) * step;
    }
    // Takes the first stop beyond x in the order given, so the stops are expected to ascend.
    for (int stop : stops)
        if (stop > x) return stop;
    // Past the last stop a TAB is one blank.
    return x + std::max(1, TextWidthPixels(GetFont(), " "));
}

bool ListBox::ItemRect(int index, int& left, int& top, int& right, int& bottom) const {
    if (index < 0 || index >= ListCount()) return false;
    QRect r = m_list->visualItemRect(m_list->item(index));
    left = r.left();
    top = r.top();
    // Right and bottom lie one past the last pixel, unlike QRect::right(): a row at 0 that is 16
    // high ends at 16.
    right = r.left() + r.width();
    bottom = r.top() + r.height();
    return true;
}

void ListBox::SetRedraw(bool on) {
    m_redraw = on;
    // Switched off, it lets many items be added without a repaint for each; switching on draws the
    // result once.
    m_list->setUpdatesEnabled(on);
    if (on) m_list->viewport()->update();
}

std::unique_ptr<ListBox> ListBox::CreateSibling(int index) const {
    auto c = std::make_unique<ListBox>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    // Only settings are copied; the new list starts without items.
    c->m_sorted = m_sorted;
    c->SetMultiSelect(m_multiSelect);
    c->SetTabStopsPixels(m_tabStops);
    return c;
}

ComboBox::ComboBox(Form& form, std::string name, Control* container, int index)
    : ListControl(form, std::move(name), container, index), m_combo(new QComboBox()) {
    m_backColor = White;
    // Enter in the line edit must not add the typed text to the list, which only the program
    // fills.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    AttachWidget(m_combo);
    SetStyle(0);
    QObject::connect(m_combo, &QComboBox::currentIndexChanged, Guard(), [this](int) {
        if (!m_setting) Fire(OnClick);
    });
    Control::Move(0, 0, 1215, 315);
}

void ComboBox::SetStyle(int style) {
    m_style = style;
    // Styles 0 and 1 are editable and own a line edit; style 2 has none, and the tests of
    // lineEdit() elsewhere depend on that.
    m_combo->setEditable(style != 2);
    if (m_combo->lineEdit()) {
        // A newly made line edit does not know the limit, so it is given again here.
        m_combo->lineEdit()->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
        QObject::connect(m_combo->lineEdit(), &QLineEdit::textChanged, Guard(), [this] { Fire(OnChange); });
    }
}

void ComboBox::SetMaxLength(int length) {
    m_maxLength = length;
    if (m_combo->lineEdit()) m_combo->lineEdit()->setMaxLength(length > 0 ? length : 32767);
}

void ComboBox::AddItem(const std::string& item, int index) {
    int count = ListCount();
    // -1 is the omitted index: at the end, or in order when sorted.
    if (index > count || index < -1) vb::Raise(5);
    int at = index >= 0 ? index : (m_sorted ? SortedPosition(item) : count);
    m_setting = true;
    // Inserting into an empty combo box makes Qt select the new item and overwrite the typed text,
    // so that text is saved first.
    std::string keep = Text();
    m_combo->insertItem(at, ToQString(item), 0);
    // Only the first item of an editable combo needs this: the selection is taken back and the
    // typed text restored.
    if (m_combo->currentIndex() == 0 && count == 0 && m_style != 2) {
        m_combo->setCurrentIndex(-1);
        if (m_combo->lineEdit()) m_combo->lineEdit()->setText(ToQString(keep));
    }
    m_setting = false;
}

void ComboBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) vb::Raise(5);
    // Removing the current item makes Qt move to another, which is not a click by the operator.
    m_setting = true;
    m_combo->removeItem(index);
    m_setting = false;
}

void ComboBox::Clear() {
    m_setting = true;
    m_combo->clear();
    m_setting = false;
}

int ComboBox::ListCount() const { return m_combo->count(); }

std::string ComboBox::List(int index) const {
    if (index < 0 || index >= ListCount()) return {};
    return FromQString(m_combo->itemText(index));
}

void ComboBox::SetList(int index, const std::string& item) {
    CheckListIndex(index, ListCount());
    m_combo->setItemText(index, ToQString(item));
}

int ComboBox::ListIndex() const {
    // Qt keeps the old index while the operator types. Once the text differs from that item, the
    // program is told that nothing is selected.
    if (m_style != 2 && m_combo->currentIndex() >= 0 &&
        m_combo->currentText() != m_combo->itemText(m_combo->currentIndex()))
        return -1;
    return m_combo->currentIndex();
}

void ComboBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount()) vb::Raise(380);
    m_combo->setCurrentIndex(index);
    // Without a current item the line edit must be empty as well, or old text would remain in it.
    if (index == -1 && m_combo->lineEdit()) m_combo->lineEdit()->clear();
}

std::int32_t ComboBox::ItemData(int index) const {
    CheckListIndex(index, ListCount());
    return m_combo->itemData(index).toInt();
}

void ComboBox::SetItemData(int index, std::int32_t value) {
    CheckListIndex(index, ListCount());
    m_combo->setItemData(index, value);
}

std::string ComboBox::Text() const { return FromQString(m_combo->currentText()); }

void ComboBox::SetText(const std::string& text) {
    // An editable combo takes any text, in the list or not.
    if (m_combo->lineEdit()) {
        m_combo->lineEdit()->setText(ToQString(text));
        return;
    }
    // A drop-down list takes only one of its items (383 otherwise).
    int at = m_combo->findText(ToQString(text), Qt::MatchFixedString);
    // The search ignores case, so "abc" selects an item "ABC"; with no match the selection stays
    // as it was.
    if (at < 0) vb::Raise(383);
    m_combo->setCurrentIndex(at);
}

void ComboBox::ShowDropDown(bool open) {
    if (open)
        m_combo->showPopup();
    else
        m_combo->hidePopup();
}

// Qt's list view is visible only while the popup is open.
bool ComboBox::IsDroppedDown() const { return m_combo->view() && m_combo->view()->isVisible(); }

std::unique_ptr<ComboBox> ComboBox::CreateSibling(int index) const {
    auto c = std::make_unique<ComboBox>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    // Style and length go through their setters so that they reach the new widget; the items are
    // not copied.
    c->SetStyle(m_style);
    c->m_sorted = m_sorted;
    c->SetMaxLength(m_maxLength);
    return c;
}

// ---------------------------------------------------------------- PictureBox

namespace {
// The widget behind a picture box: it passes painting, size changes and mouse events on to its
// control. It may outlive the control, so each event first checks m_box. The opaque attribute
// tells Qt not to clear the background, which requires PaintOn() to cover the whole widget.
class Surface : public QWidget {
public:
    explicit Surface(PictureBox* box) : m_box(box) { setAttribute(Qt::WA_OpaquePaintEvent); }
    // Called when the picture box is destroyed; the widget is deleted later and must not reach it
    // any more.
    void Detach() { m_box = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_box) m_box->PaintOn(this);
    }
    void resizeEvent(QResizeEvent*) override {
        if (!m_box) return;
        // The image grows before the handler runs, so what it draws finds room.
        m_box->EnsureImage();
        Control::Fire(m_box->OnResize);
    }
    void Mouse(QMouseEvent* e, const std::function<void(int, int, double, double)>& handler) {
        if (!m_box || !handler) return;
        // Press and release name the one button that changed: 1 left, 2 right, 4 middle.
        int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : e->button() == Qt::MiddleButton ? 4 : 0;
        // A move has no button of its own, so it reports those held down added together: left and
        // right give 3.
        if (e->type() == QEvent::MouseMove) {
            Qt::MouseButtons b = e->buttons();
            button = (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
        }
        // Shift is 1, Ctrl 2 and Alt 4, added up.
        int shift = (e->modifiers() & Qt::ShiftModifier ? 1 : 0) | (e->modifiers() & Qt::ControlModifier ? 2 : 0) |
                    (e->modifiers() & Qt::AltModifier ? 4 : 0);
        handler(button, shift, m_box->PixelsToUnits(e->position().x()), m_box->PixelsToUnits(e->position().y()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (m_box) Mouse(e, m_box->OnMouseDown);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_box) return;
        PictureBox* box = m_box;
        Mouse(e, box->OnMouseUp);
        if (e->button() == Qt::LeftButton) Control::Fire(box->OnClick);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (m_box) Mouse(e, m_box->OnMouseMove);
    }

private:
    PictureBox* m_box;
};
} // namespace

PictureBox::PictureBox(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_surface(new Surface(this)) {
    AttachWidget(m_surface);
    Control::Move(0, 0, 1215, 1215);
}

PictureBox::~PictureBox() {
    // Device contexts are looked up by the control's address, so this one is given back before the
    // address becomes invalid.
    ReleaseDeviceContext(this);
    static_cast<Surface*>(m_surface)->Detach();
}

std::intptr_t PictureBox::hDC() const { return DeviceContextOf(this); }

// In twips the inner size is exact; in pixels it is whole pixels.
double PictureBox::ScaleWidth() const {
    int border = m_borderStyle ? 2 : 0;
    // The border takes 2 pixels on each side, 4 in all; a box smaller than its border has an inner
    // size of 0.
    if (m_scaleMode != ScalePixels) return std::max(0.0, Width() * UnitTwips() - 2.0 * border * TwipsPerPixel);
    return std::max(0, TwipsToPixels(Width() * UnitTwips()) - 2 * border);
}

double PictureBox::ScaleHeight() const {
    int border = m_borderStyle ? 2 : 0;
    if (m_scaleMode != ScalePixels) return std::max(0.0, Height() * UnitTwips() - 2.0 * border * TwipsPerPixel);
    return std::max(0, TwipsToPixels(Height() * UnitTwips()) - 2 * border);
}

void PictureBox::SetBorderStyle(int style) {
    m_borderStyle = style;
    m_surface->update();
}

void PictureBox::SetAlign(int align) {
    m_align = align;
    // Only an MDI window docks its picture boxes; in any other window the value is just stored.
    if (auto* mdi = dynamic_cast<MdiForm*>(&Parent())) mdi->Dock(*this, align);
}

void PictureBox::SetBackColor(std::int32_t colour) {
    Control::SetBackColor(colour);
    // The background is part of the image, so a new colour erases the drawing and resets the
    // drawing position.
    Cls();
}

// Makes sure there is an image at least as large as the box before anything is drawn or shown. It
// never shrinks, so making the box smaller and larger again loses no drawing.
void PictureBox::EnsureImage() {
    int w = std::max(1, TwipsToPixels(Width() * UnitTwips()));
    int h = std::max(1, TwipsToPixels(Height() * UnitTwips()));
    // A layout or dock may have made the visible widget larger than the stored size.
    if (m_surface && m_surface->width() > 0 && m_surface->isVisible()) {
        w = std::max(w, m_surface->width());
        h = std::max(h, m_surface->height());
    }
    if (m_image.width() >= w && m_image.height() >= h && !m_image.isNull()) return;
    // Each side grows alone: an image of 100 by 50 that needs 80 by 90 becomes 100 by 90.
    QImage image(std::max(w, m_image.width()), std::max(h, m_image.height()), QImage::Format_RGB32);
    image.fill(ToQColor(m_backColor));
    if (!m_image.isNull()) {
        QPainter p(&image);
        // The old drawing keeps its place at the top left, and the added area shows the back
        // colour.
        p.drawImage(0, 0, m_image);
    }
    m_image = image;
}

void PictureBox::PaintOn(QWidget* widget) {
    EnsureImage();
    QPainter p(widget);
    int border = m_borderStyle ? 2 : 0;
    // Covers all of the widget, including parts the image may not reach.
    p.fillRect(widget->rect(), ToQColor(m_backColor));
    // The image starts inside the border, so drawing coordinates don't depend on the border style.
    p.drawImage(border, border, m_image);
    if (border) {
        // Grey at the top and left and white at the bottom and right make the box look sunken.
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, 0, widget->width() - 1, 0);
        p.drawLine(0, 0, 0, widget->height() - 1);
        p.setPen(Qt::white);
        p.drawLine(0, widget->height() - 1, widget->width() - 1, widget->height() - 1);
        p.drawLine(widget->width() - 1, 0, widget->width() - 1, widget->height() - 1);
    }
    Fire(OnPaint);
}

void PictureBox::Cls() {
    EnsureImage();
    m_image.fill(ToQColor(m_backColor));
    // The next Print() starts again at the top left.
    m_currentX = 0;
    m_currentY = 0;
    m_surface->update();
}

void PictureBox::Line(double x1, double y1, double x2, double y2, std::int32_t colour, int box) {
    // Draws into the stored image, not on the screen; the update at the end has the surface show
    // it. This is why drawings survive being covered.
    EnsureImage();
    QPainter p(&m_image);
    QColor c = ToQColor(colour);
    p.setPen(c);
    QPointF a(UnitsToPixels(x1), UnitsToPixels(y1));
    QPointF b(UnitsToPixels(x2), UnitsToPixels(y2));
    // 0 is a line, 1 the outline of a rectangle, and anything else a filled one. The two corners
    // may come in any order.
    if (box == 0)
        p.drawLine(a, b);
    else if (box == 1)
        p.drawRect(QRectF(a, b).normalized());
    else
        p.fillRect(QRectF(a, b).normalized(), c);
    // The end point becomes the drawing position, from which Print() goes on.
    m_currentX = x2;
    m_currentY = y2;
    m_surface->update();
}

void PictureBox::Print(const std::string& text, bool newLine) {
    EnsureImage();
    QPainter p(&m_image);
    QFont font = ToQFont(GetFont());
    p.setFont(font);
    p.setPen(ToQColor(m_foreColor));
    QFontMetrics metrics(font);
    QString q = ToQString(text);
    double x = UnitsToPixels(m_currentX);
    double y = UnitsToPixels(m_currentY);
    // The drawing position is the top of the text, but Qt draws from the baseline: with an ascent
    // of 12 a text at 0 is drawn at 12.
    p.drawText(QPointF(x, y + metrics.ascent()), q);
    // Without a new line the next text follows directly on the same line.
    m_currentX = PixelsToUnits(x + metrics.horizontalAdvance(q));
    if (newLine) {
        m_currentX = 0;
        m_currentY = PixelsToUnits(y + metrics.height());
    }
    m_surface->update();
}

double PictureBox::TextWidth(const std::string& text) const {
    return PixelsToUnits(TextWidthPixels(GetFont(), text));
}

double PictureBox::TextHeight(const std::string& text) const {
    return PixelsToUnits(TextHeightPixels(GetFont(), text));
}

void PictureBox::PaintPicture(const QImage& image, double x, double y, double width, double height) {
    EnsureImage();
    QPainter p(&m_image);
    // A negative width or height means the picture's own size in pixels; each is decided
    // separately.
    QRectF target(UnitsToPixels(x), UnitsToPixels(y), width < 0 ? image.width() : UnitsToPixels(width),
                  height < 0 ? image.height() : UnitsToPixels(height));
    p.drawImage(target, image);
    m_surface->update();
}

void PictureBox::SetPicture(const QImage& image) {
    // The box is sized before the image is made anew, so that EnsureImage() already sees the new
    // size.
    if (m_autoSize && !image.isNull()) {
        double unit = UnitTwips();
        int border = m_borderStyle ? 2 : 0;
        Move(Left(), Top(), (image.width() + 2 * border) * double(TwipsPerPixel) / unit,
             (image.height() + 2 * border) * double(TwipsPerPixel) / unit);
    }
    // Dropping the old image makes EnsureImage() start from a plain background instead of keeping
    // the earlier drawing. A null picture therefore leaves the box blank.
    m_image = QImage();
    EnsureImage();
    QPainter p(&m_image);
    p.drawImage(0, 0, image);
    m_surface->update();
}

std::unique_ptr<PictureBox> PictureBox::CreateSibling(int index) const {
    auto c = std::make_unique<PictureBox>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    // Settings only: what was drawn in this box does not appear in the copy.
    c->m_scaleMode = m_scaleMode;
    c->m_borderStyle = m_borderStyle;
    c->m_autoRedraw = m_autoRedraw;
    c->m_autoSize = m_autoSize;
    return c;
}

// ---------------------------------------------------------------- ScrollBar

ScrollBar::ScrollBar(Form& form, std::string name, bool vertical, Control* container, int index)
    : Control(form, std::move(name), container, index),
      m_bar(new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal)), m_vertical(vertical) {
    // The starting range, with both steps at 1, holds until the program sets its own.
    m_bar->setRange(0, 32767);
    m_bar->setSingleStep(1);
    m_bar->setPageStep(1);
    // Sent for each change of value, also one made by SetValue() or by a range that pushes the
    // value inside.
    QObject::connect(m_bar, &QScrollBar::valueChanged, Guard(), [this](int) { Fire(OnChange); });
    // Sent only while the operator drags the slider.
    QObject::connect(m_bar, &QScrollBar::sliderMoved, Guard(), [this](int) { Fire(OnScroll); });
    AttachWidget(m_bar);
    if (vertical)
        Control::Move(0, 0, 255, 1215);
    else
        Control::Move(0, 0, 1215, 255);
}

int ScrollBar::Min() const { return m_bar->minimum(); }
int ScrollBar::Max() const { return m_bar->maximum(); }
int ScrollBar::Value() const { return m_bar->value(); }
int ScrollBar::SmallChange() const { return m_bar->singleStep(); }
int ScrollBar::LargeChange() const { return m_bar->pageStep(); }
// Qt keeps the range in order: a minimum of 100 on a bar from 0 to 50 moves the maximum to 100 as
// well.
void ScrollBar::SetMin(int v) { m_bar->setMinimum(v); }
void ScrollBar::SetMax(int v) { m_bar->setMaximum(v); }
void ScrollBar::SetValue(int v) {
    // Qt would silently move the value into the range; here a value outside it is an error.
    if (v < std::min(Min(), Max()) || v > std::max(Min(), Max())) vb::Raise(380);
    m_bar->setValue(v);
}
void ScrollBar::SetSmallChange(int v) { m_bar->setSingleStep(v); }
void ScrollBar::SetLargeChange(int v) { m_bar->setPageStep(v); }

std::unique_ptr<ScrollBar> ScrollBar::CreateSibling(int index) const {
    auto c = std::make_unique<ScrollBar>(Parent(), Name(), m_vertical, Container(), index);
    c->CopyBaseFrom(*this);
    // Minimum, then maximum: the second call settles the upper end, whatever the first one did to
    // it. The value itself is not copied.
    c->SetMin(Min());
    c->SetMax(Max());
    c->SetSmallChange(SmallChange());
    c->SetLargeChange(LargeChange());
    return c;
}

// ---------------------------------------------------------------- Timer

Timer::Timer(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_timer(std::make_unique<QTimer>()) {
    // A timer has no widget, so nothing is attached and no geometry is set.
    QObject::connect(m_timer.get(), &QTimer::timeout, Guard(), [this] { Fire(OnTimer); });
}

Timer::~Timer() { m_timer->stop(); }

void Timer::SetInterval(int ms) {
    if (ms < 0) vb::Raise(380);
    m_interval = ms;
    // The new interval counts from now, and 0 leaves the timer stopped.
    Restart();
}

void Timer::SetEnabled(bool enabled) {
    // The base stores the flag first, because Restart() reads it through Enabled().
    Control::SetEnabled(enabled);
    Restart();
}

void Timer::Restart() {
    // Stops in every case and starts only when enabled with an interval above 0, so any change
    // begins a full new period.
    m_timer->stop();
    if (Enabled() && m_interval > 0) m_timer->start(m_interval);
}

std::unique_ptr<Timer> Timer::CreateSibling(int index) const {
    auto c = std::make_unique<Timer>(Parent(), Name(), Container(), index);
    c->SetInterval(m_interval);
    return c;
}

} // namespace forms
