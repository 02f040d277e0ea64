/*
 * Presents one text box over two Qt widgets, a QLineEdit for a single line and a QTextEdit for
 * several, with one of them in use at a time. The settings live in members, so that BuildWidget
 * can make the other widget and apply them again when MultiLine changes. Callers count a line
 * break as two characters and Qt as one, so multi-line selections pass through ToVbPosition and
 * ToQtPosition. The line queries lay the text out afresh in VisualLines, whose offsets refer to
 * the unformatted text.
 */
#include "platform/forms/TextBox.h"

#include "platform/forms/Application.h"
#include "platform/forms/TextLines.h"
#include "platform/vb/Error.h"

#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <utility>
#include <vector>

namespace forms {

namespace {
// Room between a multi-line box's edge and its text, in pixels.
constexpr int kDocumentMargin = 1;
} // namespace

TextBox::TextBox(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index) {
    m_backColor = White;
    BuildWidget();
    Control::Move(0, 0, 1215, 285);
}

void TextBox::BuildWidget() {
    // Must come before the pointers are cleared, as the text exists only in the old widget. On the
    // first call there is none and the text stays empty.
    std::string text = m_line || m_edit ? UnformattedText() : std::string();
    m_line = nullptr;
    m_edit = nullptr;
    if (m_multiLine) {
        m_edit = new QTextEdit();
        m_edit->setAcceptRichText(false);
        m_edit->setTabChangesFocus(true);
        m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_edit->document()->setDocumentMargin(kDocumentMargin);
        QObject::connect(m_edit, &QTextEdit::textChanged, Guard(), [this] {
            // Trimming changes the text and so re-enters this handler; the flag ends the inner
            // call, and OnChange fires once, after the trim.
            if (m_trimming) return;
            if (m_maxLength > 0 && m_edit->toPlainText().size() > m_maxLength) {
                // Drop what was just typed or pasted beyond the limit (it ends
                // at the cursor), never the text that follows it.
                m_trimming = true;
                QTextCursor cursor = m_edit->textCursor();
                // With a limit of 10, pasting 3 characters at position 5 of a 9-character text
                // gives 12 with the cursor at 8. The excess is 2, so positions 6 to 8 go and the 4
                // characters behind them stay.
                int excess = static_cast<int>(m_edit->toPlainText().size()) - m_maxLength;
                int pos = cursor.position();
                if (pos >= excess) {
                    cursor.setPosition(pos - excess);
                    cursor.setPosition(pos, QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                } else {
                    // The cursor stands too near the start to have the whole excess before it, so
                    // the text is cut at its end instead.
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
        // A length of 0 means no limit was asked for; 32767 is QLineEdit's own default.
        m_line->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
        QObject::connect(m_line, &QLineEdit::textChanged, Guard(), [this] { Fire(OnChange); });
        AttachWidget(m_line);
    }
    // Each setter stores the value it already has and applies it to the new widget. The text
    // follows last, when the limits are in place.
    SetLocked(m_locked);
    SetPasswordChar(m_passwordChar);
    SetScrollBars(m_scrollBars);
    SetBorderStyle(m_borderStyle);
    if (!text.empty()) SetText(text);
}

std::string TextBox::UnformattedText() const {
    if (m_edit) return FromQtLines(m_edit->toPlainText());
    return m_line ? FromQString(m_line->text()) : std::string();
}

void TextBox::SetText(const std::string& text) {
    if (m_edit) {
        QString t = ToQtLines(text);
        // Cut beforehand, so the textChanged handler finds nothing to trim.
        if (m_maxLength > 0) t = t.left(m_maxLength);
        m_edit->setPlainText(t);
    } else {
        m_line->setText(ToQString(text));
        // QLineEdit leaves the cursor at the end after setText; from the start, a long text shows
        // its beginning.
        m_line->setCursorPosition(0);
    }
}

void TextBox::SetMaxLength(int length) {
    if (length < 0) vb::Raise(380);
    m_maxLength = length;
    // QLineEdit truncates a text that is now too long at once; a multi-line text is cut at its
    // next change.
    if (m_line) m_line->setMaxLength(length > 0 ? length : 32767);
}

void TextBox::SetLocked(bool on) {
    m_locked = on;
    if (m_line) m_line->setReadOnly(on);
    if (m_edit) m_edit->setReadOnly(on);
}

void TextBox::SetPasswordChar(char c) {
    m_passwordChar = c;
    // A multi-line box only remembers the character, and BuildWidget applies it if the box becomes
    // single-line.
    if (!m_line) return;
    if (c) {
        m_line->setEchoMode(QLineEdit::Password);
        // The style property takes the character's code: '*' goes in as 42.
        m_line->setStyleSheet(QString("QLineEdit { lineedit-password-character: %1; }")
                                  .arg(ToQString(std::string(1, c)).at(0).unicode()));
    } else {
        m_line->setEchoMode(QLineEdit::Normal);
        m_line->setStyleSheet(QString());
    }
}

void TextBox::SetMultiLine(bool on) {
    // Rebuilding for an unchanged value would lose the selection and the undo history.
    if (on == m_multiLine) return;
    m_multiLine = on;
    BuildWidget();
}

void TextBox::SetScrollBars(int bars) {
    m_scrollBars = bars;
    if (!m_edit) return;
    // The value is a pair of bits, 1 for horizontal and 2 for vertical, so 3 shows both.
    m_edit->setVerticalScrollBarPolicy((bars & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_edit->setHorizontalScrollBarPolicy((bars & 1) ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    // A horizontal bar turns wrapping off, as in the edit control.
    ApplyWrap();
}

void TextBox::SetBorderStyle(int style) {
    m_borderStyle = style;
    if (m_line) m_line->setFrame(style != 0);
    if (m_edit)
        m_edit->setFrameStyle(style ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
}

void TextBox::ApplyColours() {
    QWidget* w = Widget();
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ToQColor(m_backColor));
    SetForegroundColour(p, QPalette::Text, ToQColor(m_foreColor));
    w->setPalette(p);
}

// A horizontal bar wins over a format width, and a format width over the widget's own. VisualLines
// follows the same order, and the two must agree or the line queries differ from what is shown.
void TextBox::ApplyWrap() {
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
    std::vector<std::pair<int, int>> lines;
    std::string text = box.UnformattedText();
    if (!box.MultiLine()) {
        lines.push_back({0, static_cast<int>(text.size())});
        return lines;
    }
    // The lines are laid out inside the document's margins, whatever sets
    // the width: counting them on the whole width hides the last line.
    int width = box.FormatWidthPixels() - 2 * kDocumentMargin;
    // Without a format width, the room is worked out from the control: 200 pixels with a border
    // and a vertical bar leave 200 - 4 - 2 - 16 = 178.
    if (box.FormatWidthPixels() <= 0) {
        int frame = box.BorderStyle() ? 2 * 2 : 0;
        width = TwipsToPixels(box.Width() * box.UnitTwips()) - frame - 2 * kDocumentMargin;
        if (box.ScrollBars() & 2) width -= 16;
    }
    // Wide enough to keep a paragraph on one visual line, as nothing wraps beside a horizontal
    // bar.
    if (box.ScrollBars() & 1) width = 1 << 24;
    QFont font = ToQFont(box.GetFont());
    int start = 0;
    while (true) {
        size_t end = text.find("\r\n", static_cast<size_t>(start));
        std::string para =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        QString q = ToQString(para);
        // An empty paragraph still counts as a line: "a" and CR LF give {0, 1} and {3, 0}, and an
        // empty text gives one line.
        if (q.isEmpty()) {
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
                // A box narrower than its margins would otherwise give a width of zero or less.
                line.setLineWidth(std::max(1, width));
                // 1252 texts map one byte to one UTF-16 unit.
                lines.push_back({start + line.textStart(), line.textLength()});
            }
            layout.endLayout();
        }
        if (end == std::string::npos) break;
        start = static_cast<int>(end) + 2;
    }
    return lines;
}
} // namespace

int TextBox::LineCount() const {
    return static_cast<int>(VisualLines(*this).size());
}

std::string TextBox::Text() const {
    std::string text = UnformattedText();
    if (!m_formatLines || !m_multiLine) return text;
    // A soft break is CR CR LF after a wrapped line; a hard break stays CR LF.
    std::string out;
    auto lines = VisualLines(*this);
    for (size_t i = 0; i < lines.size(); ++i) {
        int start = lines[i].first, length = lines[i].second;
        out += text.substr(start, length);
        if (i + 1 == lines.size()) break;
        // Lines {0, 6} and {6, 5} touch, so the break between them is soft. After a hard break the
        // next start lies two further on, and the CR LF between is copied from the text.
        int next = lines[i + 1].first;
        out +=
            next == start + length ? "\r\r\n" : text.substr(start + length, next - start - length);
    }
    return out;
}

int TextBox::LineFromChar(int charIndex) const {
    // A negative index asks for the line where the selection ends, or the cursor's if nothing is
    // selected.
    if (charIndex < 0) charIndex = SelStart() + SelLength();
    auto lines = VisualLines(*this);
    // Searching from the last line finds the nearest start at or before the index. An index on a
    // CR LF belongs to the line it ends, and one past the text to the last line.
    for (size_t i = lines.size(); i-- > 0;)
        if (charIndex >= lines[i].first) return static_cast<int>(i);
    return 0;
}

int TextBox::LineIndex(int line) const {
    auto lines = VisualLines(*this);
    if (line < 0) line = LineFromChar(-1);
    // There is no such line, which -1 tells apart from a first line at 0.
    if (line >= static_cast<int>(lines.size())) return -1;
    return lines[line].first;
}

int TextBox::LineLength(int charIndex) const {
    auto lines = VisualLines(*this);
    int line = LineFromChar(charIndex);
    // The length leaves out the CR LF that ends the line.
    return line < static_cast<int>(lines.size()) ? lines[line].second : 0;
}

std::string TextBox::Line(int line) const {
    auto lines = VisualLines(*this);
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
    // In "a\nb" Qt's position 2, before the b, becomes 3.
    int breaks = 0;
    for (int i = 0; i < qtPos && i < text.size(); ++i)
        if (text[i] == '\n') ++breaks;
    return qtPos + breaks;
}
int ToQtPosition(const QString& text, int vbPos) {
    int pos = 0;
    for (int i = 0; i < text.size() && pos < vbPos; ++i) {
        pos += text[i] == '\n' ? 2 : 1;
        // The position falls between CR and LF, which Qt cannot express, so it moves before the
        // break: in "a\nb", 2 becomes 1, while 3 becomes 2.
        if (pos > vbPos) return i;
        if (pos == vbPos) return i + 1;
    }
    return std::min<int>(static_cast<int>(text.size()), vbPos);
}
} // namespace

int TextBox::SelStart() const {
    if (m_edit) {
        QString t = m_edit->toPlainText();
        return ToVbPosition(t, m_edit->textCursor().selectionStart());
    }
    return m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
}

int TextBox::SelLength() const {
    if (m_edit) {
        QString t = m_edit->toPlainText();
        QTextCursor c = m_edit->textCursor();
        // Converting both ends before subtracting makes each selected break count as two.
        return ToVbPosition(t, c.selectionEnd()) - ToVbPosition(t, c.selectionStart());
    }
    return m_line->hasSelectedText() ? static_cast<int>(m_line->selectedText().size()) : 0;
}

std::string TextBox::SelText() const {
    // selectedText separates paragraphs with U+2029 where toPlainText has a newline, so it is
    // turned into one before the conversion.
    if (m_edit)
        return FromQtLines(m_edit->textCursor().selectedText().replace(QChar(0x2029), '\n'));
    return FromQString(m_line->selectedText());
}

// Moving the start drops any selection, so a caller selects by setting SelStart first and
// SelLength after it.
void TextBox::SetSelStart(int start) {
    if (start < 0) vb::Raise(380);
    if (m_edit) {
        QString t = m_edit->toPlainText();
        QTextCursor c = m_edit->textCursor();
        c.setPosition(ToQtPosition(t, start));
        m_edit->setTextCursor(c);
    } else {
        m_line->deselect();
        m_line->setCursorPosition(std::min<int>(start, static_cast<int>(m_line->text().size())));
    }
}

void TextBox::SetSelLength(int length) {
    if (length < 0) vb::Raise(380);
    int start = SelStart();
    if (m_edit) {
        QString t = m_edit->toPlainText();
        QTextCursor c = m_edit->textCursor();
        c.setPosition(ToQtPosition(t, start));
        c.setPosition(ToQtPosition(t, start + length), QTextCursor::KeepAnchor);
        m_edit->setTextCursor(c);
    } else {
        int len = static_cast<int>(m_line->text().size());
        // A length reaching past the text is cut at its end: start 4 and length 10 in 6 characters
        // select 2.
        m_line->setSelection(std::min(start, len), std::min(length, len - std::min(start, len)));
    }
}

void TextBox::SetSelText(const std::string& text) {
    if (m_edit)
        m_edit->textCursor().insertText(ToQtLines(text));
    else
        m_line->insert(ToQString(text));
}

std::unique_ptr<TextBox> TextBox::CreateSibling(int index) const {
    auto c = std::make_unique<TextBox>(Parent(), Name(), Container(), index);
    // Comes first because it may replace the widget, and the rest should reach the final one.
    c->SetMultiLine(m_multiLine);
    c->CopyBaseFrom(*this);
    c->SetMaxLength(m_maxLength);
    c->SetLocked(m_locked);
    c->SetPasswordChar(m_passwordChar);
    c->SetScrollBars(m_scrollBars);
    c->SetBorderStyle(m_borderStyle);
    // The unformatted text is copied, since Text() could bring soft breaks in as real characters.
    c->SetText(UnformattedText());
    c->m_formatLines = m_formatLines;
    return c;
}

} // namespace forms
