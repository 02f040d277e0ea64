/*
 * Draws the icons and arranges the buttons of the boxes, driven by one flag word. Bits 0-3 choose
 * the button set, bits 4-7 the icon, and 256 or 512 the default button. SetUpButtons stores each
 * button's result code in its tag, where ButtonCode reads it back after a click.
 */
#include "common/windows/DialogParts.h"

#include "common/TaggedStrings.h"

#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

namespace kora {

QImage DialogIcon(int which) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("Liberation Serif");
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    switch (which) {
    case 0:
        p.setBrush(QColor(200, 0, 0));
        p.setPen(QPen(QColor(90, 0, 0), 1));
        p.drawEllipse(QRectF(1, 1, 30, 30));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(10, 10, 22, 22);
        p.drawLine(22, 10, 10, 22);
        break;
    case 2: {
        QPainterPath path;
        path.moveTo(16, 1);
        path.lineTo(31, 30);
        path.lineTo(1, 30);
        path.closeSubpath();
        p.setBrush(QColor(255, 220, 0));
        p.setPen(QPen(Qt::black, 1));
        p.drawPath(path);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 6, 32, 26), Qt::AlignCenter, "!");
        break;
    }
    // Only 1 gets the question mark; any value without a case of its own shows the information
    // sign.
    default:
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::black, 1));
        p.drawEllipse(QRectF(1, 1, 30, 30));
        p.setPen(QColor(0, 0, 200));
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, which == 1 ? "?" : "i");
        break;
    }
    return image;
}

// The mask drops the button and default bits: 36 gives 32, the question icon. Flags with no icon
// bits show the information icon, and values not listed, such as 16, show the stop icon.
int IconOfFlags(int flags) {
    switch (flags & 0xF0) {
    case 0:
    case 64:
        return 3;
    case 32:
        return 1;
    case 48:
        return 2;
    default:
        return 0;
    }
}

int ButtonCode(const forms::CommandButton& button) {
    std::string field = GetParam(button.Tag(), "ACTION");
    if (field.empty()) return 0;
    char* end = nullptr;
    long value = std::strtol(field.c_str(), &end, 10);
    // The whole field must be numeric: "6" gives 6, while "6x" gives 0.
    return end && *end == '\0' ? static_cast<int>(value) : 0;
}

// For example 292 is 256 + 32 + 4: set 4 with two buttons, the question icon, and button 1 (No) as
// the default and the return value.
int SetUpButtons(forms::Form& form, forms::ControlArray<forms::CommandButton>& buttons,
                 forms::PictureBox& icon, int flags) {
    struct Button {
        const char* caption;
        int code;
        bool cancel;
    };
    // The row index is the button set number, and a null caption ends a short row. The last member
    // marks the button that answers Escape; in row 4 that is No, as the set has no Annulla.
    static const Button sets[6][3] = {
        {{"&OK", 1, false}, {nullptr, 0, false}, {nullptr, 0, false}},
        {{"&OK", 1, false}, {"&Annulla", 2, true}, {nullptr, 0, false}},
        {{"&Annulla", 3, true}, {"&Riprova", 4, false}, {"&Ignora", 5, false}},
        {{"&S\xEC", 6, false}, {"&No", 7, false}, {"&Annulla", 2, true}},
        {{"&S\xEC", 6, false}, {"&No", 7, true}, {nullptr, 0, false}},
        {{"&Riprova", 4, false}, {"&Annulla", 2, true}, {nullptr, 0, false}},
    };
    int set = flags & 15;
    // An unknown set (6 to 15) leaves the captions and tags alone and lays out button 0 by itself.
    int count = 1;
    if (set <= 5) {
        count = 0;
        for (int i = 0; i < 3 && sets[set][i].caption; ++i) {
            forms::CommandButton& b = buttons.Exists(i) ? buttons(i) : buttons.Load(i);
            b.SetCaption(sets[set][i].caption);
            b.SetTag(std::to_string(sets[set][i].code));
            b.SetCancel(sets[set][i].cancel);
            ++count;
        }
    }
    // One row of equal buttons, 100 twips apart, centred on the window.
    double w = buttons(0).Width();
    // The casts cut to whole twips. Two buttons 1200 wide take 2500, so half is 1250; on a window
    // 5000 wide the first starts at 1250 and the second at 2550.
    double half = static_cast<long long>(w * count + (count - 1) * 100) / 2;
    double left = static_cast<long long>(form.Width()) / 2 - half;
    for (int i = 0; i < count; ++i) {
        forms::CommandButton& b = buttons(i);
        b.Move(left, buttons(0).Top());
        b.SetVisible(true);
        b.SetEnabled(true);
        b.SetTabIndex(i);
        left += w + 100;
    }
    icon.SetPicture(DialogIcon(IconOfFlags(flags)));
    // 256 wins if both bits are set.
    int defaultIndex = (flags & 256) ? 1 : (flags & 512) ? 2 : 0;
    for (int i = 0; i < count; ++i)
        buttons(i).SetDefault(false);
    // Asking for the third button of a two-button set marks none, and the result is -1.
    if (defaultIndex < count) {
        buttons(defaultIndex).SetDefault(true);
        return defaultIndex;
    }
    return -1;
}

} // namespace kora
