/*
 * Draws card lines into a picture box, sending each through PrintWrapped with the current indent
 * and width. The font and the indent are shared state: the indent is counted in blanks of the font
 * in force when it was measured, so CurrentFont and SetFont carry both together.
 */
#include "printing/windows/PictureCardDevice.h"

#include "common/TextUtilities.h"
#include "common/windows/ScreenScaling.h"

#include <algorithm>

namespace kora {

PictureCardDevice::PictureCardDevice(forms::PictureBox& box, int width)
    : m_box(box), m_device(box) {
    m_box.SetFontName("VERDANA");
    m_box.SetFontSize(9);
    m_box.SetFontBold(true);
    m_box.SetBackColor(12632256);
    m_width = width > 0 ? width : static_cast<int>(m_box.ScaleWidth());
    // Must come last, since it needs both the font and m_width.
    MeasureIndent();
}

void PictureCardDevice::MeasureIndent() {
    std::string blanks(1000, ' ');
    // A box 700 wide with lines of 400 leaves (700 - 400) / 3 = 100 pixels, and the indent is the
    // number of blanks that WrapLine fits into them.
    const int spare = static_cast<int>((m_box.ScaleWidth() - m_width) / 3);
    m_indentBlanks = static_cast<int>(
        WrapLine(
            blanks, [this](const std::string& s) { return m_device.TextWidthPixels(s); }, 0, spare)
            .size());
}

bool PictureCardDevice::PrintLine(const std::string& text, int indent, bool small) {
    // Kept so that the small style lasts for this line only; it is restored even when printing
    // fails.
    const double size = m_box.FontSize();
    const bool bold = m_box.FontBold();
    if (small) {
        StepFontSize(m_box, -2);
        m_box.SetFontBold(false);
    }
    double x = 0;
    const int failed = PrintWrapped(text, m_device, m_indentBlanks + indent, m_width, x);
    m_box.SetFontSize(size);
    m_box.SetFontBold(bold);
    return failed == 0;
}

bool PictureCardDevice::PrintUnderlined(const std::string& text, int indent, HitArea& area) {
    const double top = m_box.CurrentY();
    double x = 0;
    double endX = 0;
    const int failed =
        PrintWrapped(text + "#UNDERLINE#", m_device, m_indentBlanks + indent, m_width, x, &endX);
    // The next lines are plain black again.
    m_device.SetUnderline(false);
    m_device.SetForeColor(0);
    area.Left = static_cast<std::int32_t>(x);
    area.Top = static_cast<std::int32_t>(top);
    // The underlined text's extent: from the indent to the end of its last piece.
    area.Width = static_cast<std::int32_t>(std::max(0.0, endX - x));
    // The vertical position has moved past every wrapped line by now, so the area covers them all.
    area.Height = static_cast<std::int32_t>(m_box.CurrentY() - top);
    return failed == 0;
}

CardDevice::Font PictureCardDevice::CurrentFont() const {
    return {m_box.FontSize(), m_box.FontBold(), m_indentBlanks};
}

void PictureCardDevice::SetFont(const Font& font) {
    m_box.SetFontSize(font.Size);
    m_box.SetFontBold(font.Bold);
    m_indentBlanks = font.IndentBlanks;
}

void PictureCardDevice::StepFont(int steps) {
    // The indent is not measured again here; it keeps its count until MeasureIndent or SetFont is
    // called.
    StepFontSize(m_box, steps);
}

bool PictureCardDevice::BlankLine() {
    double x = 0;
    return PrintWrapped(std::string(), m_device, m_indentBlanks, m_width, x) == 0;
}

} // namespace kora
