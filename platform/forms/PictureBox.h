#pragma once

#include "platform/forms/Control.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace forms {

// A picture box: a drawing surface that keeps what is drawn (AutoRedraw),
// and a container of controls.
class PictureBox : public Control {
public:
    PictureBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ~PictureBox() override;
    ControlKind Kind() const override { return ControlKind::PictureBox; }
    int ChildScaleMode() const override { return m_scaleMode; }
    int ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(int mode) { m_scaleMode = mode; }
    double ScaleWidth() const;
    double ScaleHeight() const;
    int BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(int style);
    bool AutoRedraw() const { return m_autoRedraw; }
    void SetAutoRedraw(bool on) { m_autoRedraw = on; }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on) { m_autoSize = on; }
    // 0 none, 1 top, 2 bottom: docked on an MDI form.
    int Align() const { return m_align; }
    void SetAlign(int align);
    double CurrentX() const { return m_currentX; }
    double CurrentY() const { return m_currentY; }
    void SetCurrentX(double x) { m_currentX = x; }
    void SetCurrentY(double y) { m_currentY = y; }
    void SetBackColor(std::int32_t colour) override;

    void Cls();
    // Line (x1, y1)-(x2, y2), colour; box 1 draws a rectangle, 2 a filled one.
    void Line(double x1, double y1, double x2, double y2, std::int32_t colour, int box = 0);
    // Print at CurrentX, CurrentY; newLine moves to the start of the next line.
    void Print(const std::string& text, bool newLine = true);
    double TextWidth(const std::string& text) const;
    double TextHeight(const std::string& text) const;
    void PaintPicture(const QImage& image, double x, double y, double width = -1,
                      double height = -1);
    const QImage& Image() const { return m_image; }
    void SetPicture(const QImage& image);
    // The handle of its device context, for routines that measure or draw by
    // handle (see DeviceContext.h); valid while the picture box lives.
    std::intptr_t hDC() const;
    std::unique_ptr<PictureBox> CreateSibling(int index) const;
    std::function<void()> OnPaint;
    std::function<void()> OnResize;
    std::function<void(int button, int shift, double x, double y)> OnMouseDown;
    std::function<void(int button, int shift, double x, double y)> OnMouseUp;
    std::function<void(int button, int shift, double x, double y)> OnMouseMove;

    // For the widget: paint the kept image.
    void PaintOn(QWidget* widget);
    void EnsureImage();
    double UnitsToPixels(double v) const {
        return m_scaleMode == ScalePixels ? v : v / TwipsPerPixel;
    }
    double PixelsToUnits(double v) const {
        return m_scaleMode == ScalePixels ? v : v * TwipsPerPixel;
    }

private:
    QWidget* m_surface;
    QImage m_image;
    int m_scaleMode = ScaleTwips;
    int m_borderStyle = 1;
    bool m_autoRedraw = true;
    bool m_autoSize = false;
    int m_align = 0;
    double m_currentX = 0, m_currentY = 0;
};

} // namespace forms
