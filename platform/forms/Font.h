#pragma once
// Fonts as the windows name them, mapped onto the installed free fonts with
// the same metrics, and the colour and unit helpers of the windows layer.

#include "platform/vb/Error.h"

#include <QColor>
#include <QFont>
#include <cstdint>
#include <string>

namespace forms {

// 15 twips make a pixel: the windows were laid out at 96 dots per inch.
inline constexpr int TwipsPerPixel = 15;

inline int TwipsToPixels(double twips) {
    return static_cast<int>(twips >= 0 ? twips / TwipsPerPixel + 0.5 : twips / TwipsPerPixel - 0.5);
}
inline int PixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

// Colours are long values 0x00BBGGRR, as RGB() builds them.
inline constexpr std::int32_t RGB(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}
inline QColor ToQColor(std::int32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}
inline std::int32_t FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

inline constexpr std::int32_t LightGrey = RGB(192, 192, 192);
inline constexpr std::int32_t White = RGB(255, 255, 255);
inline constexpr std::int32_t Black = 0;

// A window or control font: name in the system's text (1252), size in points.
struct Font {
    std::string name = "MS Sans Serif";
    double size = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
    bool transparent = true;
};

// The point size a screen can show: whole pixels at 96 dpi, so 10 becomes
// 9.75 and 10.25 becomes 10.5, as the font engine of the windows rounds them.
double RealizedSize(double points);

// The installed family that stands in for a font name.
std::string MappedFamily(const std::string& name);

// The font properties windows and controls share. Owner supplies GetFont()
// and SetFont(const Font&), which realizes and applies the font.
template <class Owner> class FontProperties {
public:
    const std::string& FontName() const { return Current().name; }
    double FontSize() const { return Current().size; }
    bool FontBold() const { return Current().bold; }
    bool FontItalic() const { return Current().italic; }
    bool FontUnderline() const { return Current().underline; }
    bool FontStrikethru() const { return Current().strikethru; }
    void SetFontName(const std::string& name) {
        Change([&](Font& f) { f.name = name; });
    }
    void SetFontSize(double points) {
        if (points <= 0 || points > 2160) vb::Raise(380);
        Change([&](Font& f) { f.size = points; });
    }
    void SetFontBold(bool on) {
        Change([&](Font& f) { f.bold = on; });
    }
    void SetFontItalic(bool on) {
        Change([&](Font& f) { f.italic = on; });
    }
    void SetFontUnderline(bool on) {
        Change([&](Font& f) { f.underline = on; });
    }
    void SetFontStrikethru(bool on) {
        Change([&](Font& f) { f.strikethru = on; });
    }

protected:
    template <class Edit> void Change(Edit edit) {
        Font font = Current();
        edit(font);
        static_cast<Owner&>(*this).SetFont(font);
    }

private:
    const Font& Current() const { return static_cast<const Owner&>(*this).GetFont(); }
};

// The Qt font of a window font (size already realized).
QFont ToQFont(const Font& font);

// Text width and height in pixels in a font.
int TextWidthPixels(const Font& font, const std::string& text);
int TextHeightPixels(const Font& font, const std::string& text);

// The horizontal dialog base unit in pixels: the average character width of
// the windows' default font, as dialog units are reckoned from it.
int DialogBaseUnitX();

// 1252 text to and from Qt.
QString ToQString(const std::string& ansi);
std::string FromQString(const QString& text);

} // namespace forms
