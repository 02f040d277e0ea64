#pragma once
// The catalogue card of the record in the record tag buffer: a heading, the
// ISBD description paragraph and the fixed sequence of labelled or numbered
// blocks, written as text lines or drawn on a device; the holdings block
// under it; and single lines such as "Materiale posseduto:".

#include <cstdint>
#include <string>

namespace kora {

// Where the device form draws: lines word-wrapped at the device's width
// with the device's indent; the abstract in a smaller, plain font.
class CardDevice {
public:
    virtual ~CardDevice() = default;
    // One line; false when printing failed (the device has reported it).
    virtual bool PrintLine(const std::string& text, int indent, bool small) = 0;
    virtual bool BlankLine() = 0;
};

// `LayoutCard`: the device form on target, or the text form (lines joined
// with CR LF) into textOut when it is given. 0, or -1 after a failure.
std::int16_t LayoutCard(CardDevice* target, std::string* textOut = nullptr,
                        bool descriptionOnly = false, bool withAbstract = false,
                        bool compact = false);
// `PrintBlock`: holdings entries (character 255 between entries, TAB between
// fields, character 254 in the second field) under their library headings.
// -1 at once for an empty text.
std::int16_t PrintBlock(CardDevice* target, const std::string& text,
                        std::string* textOut = nullptr);
// `WrapTextToBox`: one line (an empty text an empty line).
std::int16_t WrapTextToBox(CardDevice* target, const std::string& text,
                           std::string* textOut = nullptr);

} // namespace kora
