/*
 * Keeps a picture box's drawing in an image and copies that image to the screen whenever Qt asks
 * for a repaint. The drawing methods first call EnsureImage, paint into m_image and then call
 * update(), which schedules the repaint instead of doing it at once. A private widget forwards
 * paint, size and mouse events to the box. Coordinates arrive in the box's scale units and are
 * turned into pixels just before drawing.
 */
#include "platform/forms/PictureBox.h"

#include "platform/forms/DeviceContext.h"
#include "platform/forms/MdiForm.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace forms {

namespace {
// The widget on screen. It holds a plain pointer back to its box, and the box's destructor clears
// it through Detach, so events that reach a widget outliving its box do nothing.
class Surface : public QWidget {
public:
    // The attribute tells Qt not to clear the background first, so PaintOn has to cover the whole
    // widget itself.
    explicit Surface(PictureBox* box) : m_box(box) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void Detach() { m_box = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_box) m_box->PaintOn(this);
    }
    void resizeEvent(QResizeEvent*) override {
        if (!m_box) return;
        // The image grows before OnResize is raised, so a handler can draw over the full new area.
        m_box->EnsureImage();
        m_box->Fire(m_box->OnResize);
    }
    void Mouse(QMouseEvent* e, const std::function<void(int, int, double, double)>& handler) {
        if (!m_box || !handler) return;
        int button = e->button() == Qt::LeftButton     ? 1
                     : e->button() == Qt::RightButton  ? 2
                     : e->button() == Qt::MiddleButton ? 4
                                                       : 0;
        // A move has no single button that caused it, so the held ones are added up instead: left
        // and right together give 3. The shift value is built the same way, with Shift and Alt
        // giving 5.
        if (e->type() == QEvent::MouseMove) {
            Qt::MouseButtons b = e->buttons();
            button = (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
                     (b & Qt::MiddleButton ? 4 : 0);
        }
        int shift = (e->modifiers() & Qt::ShiftModifier ? 1 : 0) |
                    (e->modifiers() & Qt::ControlModifier ? 2 : 0) |
                    (e->modifiers() & Qt::AltModifier ? 4 : 0);
        handler(button, shift, m_box->PixelsToUnits(e->position().x()),
                m_box->PixelsToUnits(e->position().y()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (m_box) Mouse(e, m_box->OnMouseDown);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_box) return;
        PictureBox* box = m_box;
        Mouse(e, box->OnMouseUp);
        // A left release raises OnMouseUp first and then OnClick; the other buttons raise no
        // click.
        if (e->button() == Qt::LeftButton) box->Fire(box->OnClick);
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
    ReleaseDeviceContext(this);
    static_cast<Surface*>(m_surface)->Detach();
}

std::intptr_t PictureBox::hDC() const {
    return DeviceContextOf(this);
}

// In twips the inner size is exact; in pixels it is whole pixels.
double PictureBox::ScaleWidth() const {
    int border = m_borderStyle ? 2 : 0;
    // A border takes 2 pixels on each side, so 4 come off the width in all. The result stops at
    // zero for a box narrower than its border.
    if (m_scaleMode != ScalePixels)
        return std::max(0.0, Width() * UnitTwips() - 2.0 * border * TwipsPerPixel);
    return std::max(0, TwipsToPixels(Width() * UnitTwips()) - 2 * border);
}

double PictureBox::ScaleHeight() const {
    int border = m_borderStyle ? 2 : 0;
    if (m_scaleMode != ScalePixels)
        return std::max(0.0, Height() * UnitTwips() - 2.0 * border * TwipsPerPixel);
    return std::max(0, TwipsToPixels(Height() * UnitTwips()) - 2 * border);
}

void PictureBox::SetBorderStyle(int style) {
    m_borderStyle = style;
    m_surface->update();
}

void PictureBox::SetAlign(int align) {
    m_align = align;
    // The value is kept on any form, but docking takes place just when the form is an MdiForm;
    // otherwise the cast gives null.
    if (auto* mdi = dynamic_cast<MdiForm*>(&Parent())) mdi->Dock(*this, align);
}

void PictureBox::SetBackColor(std::int32_t colour) {
    // The base call goes first because Cls fills with m_backColor. Changing the colour therefore
    // erases the drawing and resets the current position.
    Control::SetBackColor(colour);
    Cls();
}

// Makes sure m_image covers the box, and the widget too if that is visible and larger. The image
// never shrinks here: one of 100 by 50 that must hold 80 by 70 becomes 100 by 70. Old content
// stays at the top left and the added area gets the back colour, so a resize loses nothing drawn.
// The minimum of 1 avoids a null image, which cannot be painted on.
void PictureBox::EnsureImage() {
    int w = std::max(1, TwipsToPixels(Width() * UnitTwips()));
    int h = std::max(1, TwipsToPixels(Height() * UnitTwips()));
    if (m_surface && m_surface->width() > 0 && m_surface->isVisible()) {
        w = std::max(w, m_surface->width());
        h = std::max(h, m_surface->height());
    }
    if (m_image.width() >= w && m_image.height() >= h && !m_image.isNull()) return;
    QImage image(std::max(w, m_image.width()), std::max(h, m_image.height()), QImage::Format_RGB32);
    image.fill(ToQColor(m_backColor));
    if (!m_image.isNull()) {
        // The painter lives in this inner block so that it has finished with the new image before
        // that is assigned to m_image.
        QPainter p(&image);
        p.drawImage(0, 0, m_image);
    }
    m_image = image;
}

void PictureBox::PaintOn(QWidget* widget) {
    EnsureImage();
    QPainter p(widget);
    int border = m_borderStyle ? 2 : 0;
    p.fillRect(widget->rect(), ToQColor(m_backColor));
    p.drawImage(border, border, m_image);
    if (border) {
        // Grey along the top and left and white along the bottom and right make the box look
        // sunken.
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, 0, widget->width() - 1, 0);
        p.drawLine(0, 0, 0, widget->height() - 1);
        p.setPen(Qt::white);
        p.drawLine(0, widget->height() - 1, widget->width() - 1, widget->height() - 1);
        p.drawLine(widget->width() - 1, 0, widget->width() - 1, widget->height() - 1);
    }
    // Raised after the image has been copied to the widget, so what a handler draws shows up at
    // the next repaint.
    Fire(OnPaint);
}

void PictureBox::Cls() {
    EnsureImage();
    m_image.fill(ToQColor(m_backColor));
    m_currentX = 0;
    m_currentY = 0;
    m_surface->update();
}

void PictureBox::Line(double x1, double y1, double x2, double y2, std::int32_t colour, int box) {
    EnsureImage();
    QPainter p(&m_image);
    QColor c = ToQColor(colour);
    p.setPen(c);
    QPointF a(UnitsToPixels(x1), UnitsToPixels(y1));
    QPointF b(UnitsToPixels(x2), UnitsToPixels(y2));
    if (box == 0)
        p.drawLine(a, b);
    else if (box == 1)
        p.drawRect(QRectF(a, b).normalized());
    else
        p.fillRect(QRectF(a, b).normalized(), c);
    // The end point becomes the current position, where the next Print starts.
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
    // Qt places text by its baseline, so the ascent is added to make CurrentY the top of the line.
    p.drawText(QPointF(x, y + metrics.ascent()), q);
    // Without newLine the position stays just after the text, so a second Print continues on the
    // same line.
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

void PictureBox::PaintPicture(const QImage& image, double x, double y, double width,
                              double height) {
    EnsureImage();
    QPainter p(&m_image);
    QRectF target(UnitsToPixels(x), UnitsToPixels(y),
                  width < 0 ? image.width() : UnitsToPixels(width),
                  height < 0 ? image.height() : UnitsToPixels(height));
    p.drawImage(target, image);
    m_surface->update();
}

void PictureBox::SetPicture(const QImage& image) {
    if (m_autoSize && !image.isNull()) {
        double unit = UnitTwips();
        int border = m_borderStyle ? 2 : 0;
        // The border is added on both sides so that the picture fits inside: an image 32 pixels
        // wide needs a box of 36 with a border. Dividing by the unit turns twips into the units
        // Move expects.
        Move(Left(), Top(), (image.width() + 2 * border) * double(TwipsPerPixel) / unit,
             (image.height() + 2 * border) * double(TwipsPerPixel) / unit);
    }
    // Dropping the old image makes EnsureImage start from a blank one, so nothing of the former
    // drawing shows around a smaller picture. A null picture simply leaves the box empty.
    m_image = QImage();
    EnsureImage();
    QPainter p(&m_image);
    p.drawImage(0, 0, image);
    m_surface->update();
}

std::unique_ptr<PictureBox> PictureBox::CreateSibling(int index) const {
    auto c = std::make_unique<PictureBox>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    // Settings are copied, but the drawing, the current position and the docking are not; the new
    // box starts blank.
    c->m_scaleMode = m_scaleMode;
    c->m_borderStyle = m_borderStyle;
    c->m_autoRedraw = m_autoRedraw;
    c->m_autoSize = m_autoSize;
    return c;
}

} // namespace forms
