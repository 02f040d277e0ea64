/*
 * Shows a caption through a QLabel and can resize itself to fit it. The label keeps its own copy
 * of each setting beside the Qt widget's, and FitToCaption computes the size from those copies.
 * Caption, font, border and the auto-size switch each lead to a new fit, so a setter must store
 * its value before fitting. Changing the caption also notifies OnChange, which lets other code use
 * a label as a message channel.
 */
#include "platform/forms/Label.h"

#include "platform/forms/TextLines.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <algorithm>

namespace forms {

Label::Label(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_label(new QLabel()) {
    // QLabel otherwise guesses the format, and a caption that looks like HTML would be rendered as
    // markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAutoFillBackground(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AttachWidget(m_label);
    Control::Move(0, 0, 1215, 255);
}

void Label::SetCaption(const std::string& caption) {
    // Compared before the copy is overwritten, but fired last, so a handler already sees the new
    // caption and size. Setting the same text again refreshes the widget without an event.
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

// Takes the widest line and the line count, adds the border on both sides, then converts pixels to
// the container's units. Text 40 pixels wide with a border gives 40 + 2 * 2 = 44 pixels. An empty
// caption still gets the height of one line.
void Label::FitToCaption() {
    QFontMetrics metrics(ToQFont(GetFont()));
    QStringList lines = ToQtLines(m_caption).split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, TextWidthPixels(GetFont(), FromQString(line)));
    int height = metrics.height() * static_cast<int>(std::max<qsizetype>(1, lines.size()));
    int border = m_borderStyle ? 2 : 0;
    double unit = UnitTwips();
    Move(Left(), Top(), (width + 2 * border) * double(TwipsPerPixel) / unit,
         (height + 2 * border) * double(TwipsPerPixel) / unit);
}

void Label::SetAlignment(int alignment) {
    m_alignment = alignment;
    Qt::Alignment h = alignment == 1   ? Qt::AlignRight
                      : alignment == 2 ? Qt::AlignHCenter
                                       : Qt::AlignLeft;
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
    // The base class goes first, so that the fit comes after the new font has been applied.
    Control::ApplyFont();
    if (m_autoSize) FitToCaption();
}

void Label::ApplyColours() {
    Control::ApplyColours();
}

std::unique_ptr<Label> Label::CreateSibling(int index) const {
    auto c = std::make_unique<Label>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetAlignment(m_alignment);
    c->SetWordWrap(m_wordWrap);
    c->SetBorderStyle(m_borderStyle);
    c->SetBackStyle(m_backStyle);
    // Set directly rather than through SetAutoSize, and after the border style, so that the fit
    // happens once, in SetCaption, with the final settings.
    c->m_autoSize = m_autoSize;
    c->SetCaption(m_caption);
    return c;
}

} // namespace forms
