#pragma once
// Dump layout 4.0: blocks of tagged lines "ttttt:value" ending with a
// form-feed line, the area markers that open each area occurrence, and the
// value rules of the two writers (the catalogue dump and the conversion of
// a 3.0 dump). A block is built in memory and leaves in one write.

#include <cstdint>
#include <string>

#include "data/definition/MaskField.h"

namespace kora {

enum class TagFileWriter { CatalogueDump, Conversion };

class TagBlock {
public:
    explicit TagBlock(TagFileWriter writer) : m_writer(writer) {}

    // One tagged line under the writer's value rules; a tag of 0 or an
    // empty value (but the catalogue dump's heading tags) gives no line.
    void Line(int tag, const std::string& value);
    void Line(const std::string& tag, const std::string& value);

    // While on, tags below 2000 are raised by 2000 (holdings fields).
    void SetHoldings(bool on) { m_holdings = on; }
    // One value of a field through the area markers, then its own line
    // under the field's 4.0 tag.
    void FieldValue(const MaskField& field, int tag40, const std::string& value);
    // Forgets a pending area marker.
    void ResetMarkers();

    // The block with its form-feed line; the block starts afresh.
    std::string Take();
    bool Empty() const { return m_text.empty(); }

private:
    void Own(const MaskField& field, int tag40, const std::string& value);

    TagFileWriter m_writer;
    bool m_holdings = false;
    std::string m_text;
    int m_pendingMarker = 0;
    int m_pendingLevel = 0;
    std::string m_pendingEndField;
    bool m_pending = false;
};

// "00000" padding of a tag number.
std::string TagLineTag(int tag);

} // namespace kora
