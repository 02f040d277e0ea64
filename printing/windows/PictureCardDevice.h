#pragma once
// The record card's device form: a picture box in the card font (VERDANA 9
// bold on light grey), lines word-wrapped at the given width after the
// indent that a third of the spare width holds.

#include "common/windows/TextMeasuring.h"
#include "platform/forms/Controls.h"
#include "printing/CardLayout.h"

namespace kora {

class PictureCardDevice : public CardDevice {
public:
    // width in the box's scale units (pixels); 0 is the box's scale width.
    PictureCardDevice(forms::PictureBox& box, int width);
    bool PrintLine(const std::string& text, int indent, bool small) override;
    bool BlankLine() override;
    bool PrintUnderlined(const std::string& text, int indent, HitArea& area) override;
    Font CurrentFont() const override;
    void SetFont(const Font& font) override;
    void StepFont(int steps) override;
    void MeasureIndent() override;
    int IndentBlanks() const { return m_indentBlanks; }

private:
    forms::PictureBox& m_box;
    PictureBoxDevice m_device;
    int m_width;
    int m_indentBlanks = 0;
};

} // namespace kora
