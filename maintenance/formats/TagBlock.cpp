/*
 * Collects tagged lines in memory until Take hands them out as one block closed by a form feed.
 * FieldValue decides whether an area marker is due, then passes the value through Own to Line,
 * which applies the writer's rules and appends. When an area opens with an empty field, its marker
 * waits until a later field of the area has a value, so fields must arrive in mask order. That
 * waiting state outlives Take and is dropped by ResetMarkers.
 */
#include "maintenance/formats/TagBlock.h"

#include <cstdio>

#include "common/TaggedStrings.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

bool IsHeadingTag(int tag) {
    return tag == 500 || tag == 501 || tag == 502 || tag == 1500 || tag == 1501 || tag == 1502;
}

void RemoveAll(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text can't loop forever.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Names are compared without regard to case or trailing blanks.
std::string SameName(const std::string& name) {
    return vb::UCase(vb::RTrim(name));
}

} // namespace

std::string TagLineTag(int tag) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", tag);
    return text;
}

void TagBlock::Line(const std::string& tag, const std::string& value) {
    if (!vb::IsNumeric(vb::Variant(tag))) return;
    Line(static_cast<int>(vb::Val(tag)), value);
}

void TagBlock::Line(int tag, const std::string& value) {
    if (tag <= 0) return;
    std::string text = value;
    const bool catalogue = m_writer == TagFileWriter::CatalogueDump;
    if (text.empty()) {
        if (!catalogue || !IsHeadingTag(tag)) return;
        text = "*";
    }
    if (catalogue && (tag == 500 || tag == 1500) && SameName(text) == "TEMPPATH") text = "*";
    // Must run before the next removal, which would leave no line break to find. In a catalogue
    // dump "a.", CR, LF, "b" becomes "a. b"; a break without the full stop just vanishes.
    if (catalogue) RemoveAll(text, ".\r\n", ". ");
    RemoveAll(text, "\r\n", "");
    // Raised only after the heading tests above, which look at the original number: 500 goes out
    // as 02500. Markers above 10000 are unaffected.
    if (m_holdings && tag < 2000) tag += 2000;
    m_text += TagLineTag(tag) + ":" + text + "\r\n";
}

void TagBlock::ResetMarkers() {
    m_pending = false;
    m_pendingMarker = 0;
    m_pendingLevel = 0;
    m_pendingEndField.clear();
}

void TagBlock::Own(const MaskField& field, int tag40, const std::string& value) {
    (void)field;
    Line(tag40, value);
}

void TagBlock::FieldValue(const MaskField& field, int tag40, const std::string& value) {
    const int areaStart = static_cast<int>(vb::Val(field.BeginAreaTag));
    const bool hasAreaStart = !vb::Trim(field.BeginAreaTag).empty() && areaStart != 0;
    // A new main field, a new area start or a field of a lower level ends the waiting area. Its
    // marker is then dropped, as no value followed it.
    if (field.MainField || hasAreaStart || (m_pending && field.Level < m_pendingLevel))
        ResetMarkers();
    if (field.MainField) {
        if (!value.empty() && tag40 > 0) {
            // The marker comes first: tag 200 with a value gives 10200:* and then 00200:value.
            Line(10000 + tag40, "*");
            Own(field, tag40, value);
        } else if (value.empty()) {
            m_pending = true;
            m_pendingMarker = 10000 + tag40;
            m_pendingLevel = field.Level;
        }
        return;
    }
    if (hasAreaStart) {
        if (!value.empty()) {
            if (areaStart > 10000) Line(areaStart, "*");
            Own(field, tag40, value);
        } else {
            m_pending = true;
            m_pendingMarker = areaStart;
            m_pendingEndField = field.EndAreaField;
            // Level 0 lets the named end field close the area, as that test below needs a level
            // under 1. A stored level of 1 or more leaves the closing to a field of lower level.
            m_pendingLevel =
                m_writer == TagFileWriter::CatalogueDump && !m_holdings ? field.Level : 0;
        }
        return;
    }
    if (m_pending) {
        // The first value inside a waiting area writes the delayed marker ahead of itself; after
        // the reset, later fields of the area add no second marker.
        if (!value.empty()) {
            if (m_pendingMarker > 10000) Line(m_pendingMarker, "*");
            ResetMarkers();
            Own(field, tag40, value);
        } else if (m_pendingLevel < 1 && SameName(field.Fieldname) == SameName(m_pendingEndField)) {
            ResetMarkers();
        }
        return;
    }
    if (field.NoVisible()) return;
    Own(field, tag40, value);
}

std::string TagBlock::Take() {
    std::string block = m_text + "\x0c\r\n";
    m_text.clear();
    return block;
}

} // namespace kora
