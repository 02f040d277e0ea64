#include "exchange/windows/ProcedurePictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kora {

namespace {

constexpr int Cell = 20;

// One picture in a cell whose top left is at the painter's origin.
void Draw(QPainter& p, int picture) {
    const QPointF c(Cell / 2.0, Cell / 2.0);
    switch (picture) {
    case 0: // modify: a pencil
        p.drawLine(QPointF(4, 16), QPointF(15, 5));
        p.drawLine(QPointF(6, 17), QPointF(17, 6));
        p.drawLine(QPointF(4, 16), QPointF(4, 18));
        break;
    case 1: // new: a page with its corner folded
        p.drawPolygon(QPolygonF({{5, 3}, {12, 3}, {15, 6}, {15, 17}, {5, 17}}));
        p.drawLine(QPointF(12, 3), QPointF(12, 6));
        p.drawLine(QPointF(12, 6), QPointF(15, 6));
        break;
    case 2: // delete: a cross
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case 3: // save: a disk
        p.drawRect(QRectF(4, 4, 12, 12));
        p.drawRect(QRectF(7, 4, 6, 4));
        break;
    case 4: { // undo: a turning arrow
        QPainterPath arc;
        arc.arcMoveTo(QRectF(5, 5, 10, 10), 160);
        arc.arcTo(QRectF(5, 5, 10, 10), 160, -250);
        p.drawPath(arc);
        p.drawPolygon(QPolygonF({{3, 8}, {8, 8}, {5, 12}}));
        break;
    }
    case 5: // start
        p.drawPolygon(QPolygonF({{6, 4}, {16, 10}, {6, 16}}));
        break;
    case 6: // pause
        p.drawRect(QRectF(6, 5, 2, 10));
        p.drawRect(QRectF(12, 5, 2, 10));
        break;
    case 7: // end
        p.drawRect(QRectF(5, 5, 10, 10));
        break;
    case 8: // browse: a folder
        p.drawPolygon(QPolygonF({{3, 6}, {8, 6}, {10, 8}, {17, 8}, {17, 16}, {3, 16}}));
        break;
    case 9: // add: an arrow to the left
        p.drawPolygon(QPolygonF({{3, 10}, {9, 4}, {9, 8}, {17, 8}, {17, 12}, {9, 12}, {9, 16}}));
        break;
    case 10: // remove: an arrow to the right
        p.drawPolygon(QPolygonF({{17, 10}, {11, 4}, {11, 8}, {3, 8}, {3, 12}, {11, 12}, {11, 16}}));
        break;
    case 12: // validate the found: a tick
        p.drawPolyline(QPolygonF({{4, 10}, {8, 15}, {16, 4}}));
        break;
    default:
        p.drawEllipse(c, 3, 3);
        break;
    }
}

} // namespace

QImage ProcedurePictureStrip() {
    QImage strip(Cell * ProcedurePictureCount, Cell * 2, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 2; ++row)
        for (int picture = 0; picture < ProcedurePictureCount; ++picture) {
            const QColor ink = row == 0 ? QColor(0, 64, 128) : QColor(160, 160, 160);
            p.save();
            p.translate(picture * Cell, row * Cell);
            p.setPen(QPen(ink, 1.6));
            p.setBrush(row == 0 ? QColor(200, 220, 255) : QColor(225, 225, 225));
            if (picture == 0 || picture == 2 || picture == 12) p.setPen(QPen(ink, 2.2));
            Draw(p, picture);
            p.restore();
        }
    return strip;
}

} // namespace kora
