/*
 * Cuts one stored image into a grid of equal cells and hands out copies of single cells by index.
 */
#include "platform/forms/PictureClip.h"

#include "platform/vb/Error.h"

namespace forms {

PictureClip::PictureClip(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index) {}

void PictureClip::SetRows(int rows) {
    if (rows < 1) vb::Raise(380);
    m_rows = rows;
}

void PictureClip::SetCols(int cols) {
    if (cols < 1) vb::Raise(380);
    m_cols = cols;
}

QImage PictureClip::GraphicCell(int index) const {
    if (index < 0 || index >= m_rows * m_cols || m_image.isNull()) vb::Raise(380);
    // Whole-pixel division: 100 pixels in 3 columns give cells of 33, and the last pixel column
    // belongs to none.
    int w = m_image.width() / m_cols;
    int h = m_image.height() / m_rows;
    return m_image.copy((index % m_cols) * w, (index / m_cols) * h, w, h);
}

} // namespace forms
