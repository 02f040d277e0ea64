#pragma once

#include "platform/forms/Control.h"

#include <QImage>
#include <string>

namespace forms {

// A strip of equal pictures in rows and columns.
class PictureClip : public Control {
public:
    PictureClip(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Other; }
    bool HasGeometry() const override { return false; }
    bool HasFont() const override { return false; }
    void SetPicture(const QImage& image) { m_image = image; }
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    void SetRows(int rows);
    void SetCols(int cols);
    // Cell i, counted along the rows from 0; 380 out of range.
    QImage GraphicCell(int index) const;

private:
    QImage m_image;
    int m_rows = 1;
    int m_cols = 1;
};

} // namespace forms
