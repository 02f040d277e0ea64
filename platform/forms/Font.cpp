#include "platform/forms/Font.h"

#include "platform/vb/Ansi.h"

#include <QFontMetrics>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace forms {

double RealizedSize(double points) {
    if (points <= 0) return points;
    double pixels = std::floor(points * 96.0 / 72.0 + 0.5);
    if (pixels < 1) pixels = 1;
    return pixels * 72.0 / 96.0;
}

std::string MappedFamily(const std::string& name) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    while (!lower.empty() && lower.back() == ' ')
        lower.pop_back();
    if (lower == "ms sans serif" || lower == "arial" || lower == "ms shell dlg" ||
        lower == "helv" || lower == "small fonts" || lower == "system")
        return "Liberation Sans";
    if (lower == "courier new" || lower == "courier") return "Liberation Mono";
    if (lower == "times new roman" || lower == "ms serif" || lower == "tms rmn")
        return "Liberation Serif";
    if (lower == "fixedsys" || lower == "terminal") return "DejaVu Sans Mono";
    return name;
}

QFont ToQFont(const Font& font) {
    QFont f(QString::fromStdString(MappedFamily(font.name)));
    // Pixel sizes keep the layout independent of the screen's reported dpi.
    int pixels = static_cast<int>(std::floor(font.size * 96.0 / 72.0 + 0.5));
    f.setPixelSize(std::max(1, pixels));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikethru);
    f.setStyleStrategy(QFont::PreferAntialias);
    // Whole-pixel advances without kerning, as the measuring code expects.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

int TextWidthPixels(const Font& font, const std::string& text) {
    // Each character advances by whole pixels, so a text measures the sum of
    // its characters and fixed fonts stay fixed.
    QFontMetrics metrics(ToQFont(font));
    int width = 0;
    for (QChar c : ToQString(text))
        width += metrics.horizontalAdvance(c);
    return width;
}

int DialogBaseUnitX() {
    // The average over the 52 letters, rounded: how dialog units are reckoned.
    int letters = TextWidthPixels(Font{}, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return std::max(1, (letters / 26 + 1) / 2);
}

int TextHeightPixels(const Font& font, const std::string& text) {
    QFontMetrics metrics(ToQFont(font));
    int lines = 1;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') ++lines;
    return metrics.height() * lines;
}

QString ToQString(const std::string& ansi) {
    return QString::fromStdString(vb::AnsiToUtf8(ansi));
}

std::string FromQString(const QString& text) {
    return vb::Utf8ToAnsi(text.toStdString());
}

} // namespace forms
