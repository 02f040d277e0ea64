// The guide binding, the accessors over the bound row, the text key of a
// shelf mark and the normalisation of typed shelf marks.

#include "catalogue/editor/SegnaGuide.h"

#include "catalogue/editor/SegnaGuideRows.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"

#include <vector>

namespace kora {

using segna::Bound;

// Only the addresses of db and mask are kept, so both must outlive the binding or be dropped with
// ReleaseSegna first. The set's handle is copied.
void BindSegna(DbObj& db, const std::string& workSet, MaskCollection& mask) {
    segna::Binding& b = segna::Current();
    b.db = &db;
    b.workSet = workSet;
    b.mask = &mask;
}

void ReleaseSegna() {
    segna::Current() = segna::Binding{};
}

bool IsSegnaBound() {
    const segna::Binding& b = segna::Current();
    return b.db && b.mask && !b.workSet.empty();
}

bool IsSegnaBoundTo(const MaskCollection& mask) {
    return IsSegnaBound() && segna::Current().mask == &mask;
}

std::string GetDispRow() {
    return segna::Text(*Bound().mask, "DISPROW");
}

std::int16_t GetIsBegin() {
    MaskCollection& mask = *Bound().mask;
    segna::Text(mask, "ISBEGIN");
    MaskFieldRef* field = mask.Find("ISBEGIN");
    return segna::IsYesValue((*field)->FieldValue) ? -1 : 0;
}

std::string GetRangeFirst() {
    return segna::RangeFirstOf(*Bound().mask);
}

std::string GetRangeLast() {
    return segna::RangeLastOf(*Bound().mask);
}

// Goes by the marks and not by ISBEGIN, so the one row of a single-mark range counts as a start
// row too.
bool IsRangeStartRow() {
    return SameTextTrimmed(GetDispRow(), GetRangeFirst());
}

std::string DispRowKey() {
    return SegnaKey(GetDispRow());
}

std::string RangeFirstKey() {
    return SegnaKey(GetRangeFirst());
}

std::string RangeLastKey() {
    return SegnaKey(GetRangeLast());
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Cuts text at every separator (left to right, no overlaps), drops the
// empty pieces and joins the rest.
std::string SplitJoin(const std::string& text, const std::string& separator,
                      const std::string& joiner) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        const std::string piece =
            text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        if (!piece.empty()) pieces.push_back(piece);
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += joiner;
        out += pieces[i];
    }
    return out;
}

} // namespace

// Right-aligns each group of digits in ten columns so that text order follows number order. "A12"
// becomes "A", eight blanks and "12", which sorts after "A9" with its nine blanks.
bool SegmentKey(std::string& segment) {
    std::string s = vb::UCase(vb::Trim(segment));
    const int n = static_cast<int>(s.size());
    while (s.size() > 1 && s.front() == '0')
        s.erase(0, 1);
    s.resize(SegmentKeyWidth, ' ');
    int inserted = 0;
    // Positions are 0-based here; the scan covers the segment's own
    // characters and the blanks inserted so far.
    int i = 0;
    while (i < n + inserted && i < SegmentKeyWidth) {
        if (!IsDigit(s[static_cast<std::size_t>(i)])) {
            ++i;
            continue;
        }
        int run = 0;
        while (i + run < SegmentKeyWidth && IsDigit(s[static_cast<std::size_t>(i + run)]))
            ++run;
        // Groups of ten or more digits already fill the column and are left as they are.
        if (run >= 10) {
            i += run;
            continue;
        }
        const int pad = 10 - run;
        // Every short digit group widens the segment, and one that would pass 40 characters cannot
        // be keyed. "1A1A1A1A1" has 9 characters and gains 9 per group: 18, 27 and 36 fit, but the
        // fourth group would need 45.
        if (n + inserted + pad > SegmentKeyWidth) {
            segment = s;
            return true;
        }
        s.insert(static_cast<std::size_t>(i), static_cast<std::size_t>(pad), ' ');
        s.resize(SegmentKeyWidth);
        inserted += pad;
        // The padded group now takes exactly ten places, so the scan resumes just behind it and
        // does not meet the same digits again.
        i += 10;
    }
    segment = s;
    return false;
}

// Every segment fills 40 characters, so keys compare segment by segment and the key of "A" is the
// beginning of the key of "A.10". The key ends at the first empty segment, which gives "A.10." the
// same key as "A.10".
std::string SegnaKey(const std::string& segna) {
    const std::string text = vb::Trim(segna);
    std::string key;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t dot = text.find('.', from);
        std::string segment =
            text.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (segment.empty()) break;
        // The result is ignored on purpose of never failing: a segment that cannot be sorted still
        // adds its 40 characters. TESTINSER calls SegmentKey itself to refuse such marks.
        SegmentKey(segment);
        key += segment;
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return key;
}

// The result is exactly width characters long, cut or filled with blanks: "007" with width 5 gives
// "7" and four blanks. One zero is kept for "000", and a negative width counts as 0.
std::string StripLeadingZeros(const std::string& text, int width) {
    std::string s = vb::Trim(text);
    while (s.size() > 1 && s.front() == '0')
        s.erase(0, 1);
    s.resize(static_cast<std::size_t>(width < 0 ? 0 : width), ' ');
    return s;
}

int SegmentCount(const std::string& text) {
    int count = 0;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t dot = text.find('.', from);
        const std::size_t len = dot == std::string::npos ? std::string::npos : dot - from;
        if (text.substr(from, len).empty()) break;
        ++count;
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return count;
}

bool SameTrimText(const std::string& a, const std::string& b) {
    return vb::UCase(vb::Trim(a)) == vb::UCase(vb::Trim(b));
}

std::string NormalizeSegna(std::string& segna, bool splitDashBlank) {
    std::string t = SplitJoin(segna, std::string(1, '\xA0'), " ");
    t = SplitJoin(t, "  ", " ");
    // Blanks before a dot go first, then those after it: "A . 10" becomes "A. 10" and then "A.10".
    t = SplitJoin(t, " .", ".");
    t = SplitJoin(t, ". ", ".");
    t = SplitJoin(t, "..", ".");
    const std::string firstPasses = t;
    if (splitDashBlank) {
        t = SplitJoin(t, "-", ".");
        t = SplitJoin(t, " ", ".");
    }
    // The return value is the fully normalised text under every profile; only what segna receives
    // differs. For MELVORE it stays as typed, or with splitDashBlank gets the text from before
    // dashes and blanks became dots. Callers that need the normalised mark everywhere must use the
    // return value.
    if (!SameTextTrimmed(DbOptions().Person, "MELVORE"))
        segna = t;
    else if (splitDashBlank)
        segna = firstPasses;
    return t;
}

} // namespace kora
