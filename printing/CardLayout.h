#pragma once
// The catalogue card of the record in the record tag buffer: a heading, the
// ISBD description paragraph and the fixed sequence of labelled or numbered
// blocks, written as text lines or drawn on a device; the holdings block
// under it; and single lines such as "Materiale posseduto:".

#include <cstdint>
#include <string>
#include <vector>

#include "data/definition/MaskField.h"

namespace kora {

// Where an underlined holdings entry was drawn, in the device's scale units.
struct HitArea {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// `PosseHitAreas`: the entries of the last interactive holdings block, one
// per entry; emptied by every PrintBlock.
std::vector<HitArea>& PosseHitAreas();

// Where the device form draws: lines word-wrapped at the device's width
// with the device's indent; the abstract in a smaller, plain font.
class CardDevice {
public:
    virtual ~CardDevice() = default;
    // One line; false when printing failed (the device has reported it).
    virtual bool PrintLine(const std::string& text, int indent, bool small) = 0;
    virtual bool BlankLine() = 0;
    // The font the device draws in; blocks in another size or weight put it
    // back when they end. Devices without fonts keep the defaults.
    // The indent in blanks goes with it: blanks of another weight fill the
    // device's spare width in another number.
    struct Font {
        double Size = 0;
        bool Bold = false;
        int IndentBlanks = 0;
    };
    virtual Font CurrentFont() const { return {}; }
    virtual void SetFont(const Font& font) { (void)font; }
    // Size steps as the font menu counts them (negative: smaller).
    virtual void StepFont(int steps) { (void)steps; }
    // The indent measured again in the font now set.
    virtual void MeasureIndent() {}
    // One line underlined in blue; area receives where it was drawn.
    virtual bool PrintUnderlined(const std::string& text, int indent, HitArea& area) {
        area = {};
        return PrintLine(text, indent, false);
    }
};

// The export form is the card text of the layout-4.0 dump: a line break is
// ESC "l", a hard blank ESC "s", and the values of exported fields are field
// references (character 1, the field's 4.0 tag, ":", the value's number in
// its block, character 1). It appends to textOut instead of replacing it.

// `LayoutCard`: the device form on target, or the text form (lines joined
// with CR LF) into textOut when it is given; the export form into textOut
// when exportFields (the mask of the exported set) is given. 0, or -1 after
// a failure.
std::int16_t LayoutCard(CardDevice* target, std::string* textOut = nullptr,
                        bool descriptionOnly = false, bool withAbstract = false,
                        bool compact = false, MaskCollection* exportFields = nullptr);
// `PrintBlock`: holdings entries (character 255 between entries, TAB between
// fields, character 254 in the second field) under their library headings.
// interactive: each entry's first line underlined in blue on target (also
// when textOut is given), its place kept in PosseHitAreas. -1 at once for
// an empty text. On the device the block is drawn fontSteps sizes larger
// (smaller when negative) and in bold or plain as asked; the device's font
// is back as it was afterwards, also after a failure.
std::int16_t PrintBlock(CardDevice* target, const std::string& text, std::string* textOut = nullptr,
                        bool interactive = false, bool exportForm = false, int fontSteps = 0,
                        bool bold = false);
// `WrapTextToBox`: one line (an empty text an empty line), on the device two
// sizes smaller, bold or plain as asked, the font put back afterwards.
std::int16_t WrapTextToBox(CardDevice* target, const std::string& text,
                           std::string* textOut = nullptr, bool exportForm = false,
                           bool bold = false);

} // namespace kora
