// Verify: whether a shelf mark is covered by the guide, and by which range.

#include "catalogue/editor/SegnaGuide.h"

#include "catalogue/editor/SegnaGuideRows.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <set>

namespace kora {

namespace {

// The first count segments of a shelf mark, joined with ".".
std::string FirstSegments(const std::string& text, int count) {
    std::string out;
    std::size_t from = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t dot = text.find('.', from);
        const std::string segment =
            text.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (i) out += ".";
        out += segment;
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return out;
}

// A row's shelf mark that the looked-up one begins with. It must end where a
// segment of the looked-up one ends: MAG.A.30 does not cover MAG.A.300.
bool IsLeadingPart(const std::string& part, const std::string& text) {
    if (part.empty() || part.size() > text.size()) return false;
    if (!vb::SameText(text.substr(0, part.size()), part)) return false;
    return part.size() == text.size() || text[part.size()] == '.' || part.back() == '.';
}

bool RangeContains(const std::string& key) {
    return RangeFirstKey() <= key && key <= RangeLastKey();
}

enum class ClimbEnd { Contained, Stopped };

// Climbs from the loaded row to its fathers until a range contains key. A
// guide whose FATHER rows form a cycle would climb forever: a row met twice
// ends the climb with an error that names it.
ClimbEnd Climb(const std::string& key) {
    std::set<std::int32_t> visited;
    while (true) {
        if (RangeContains(key)) return ClimbEnd::Contained;
        if (!visited.insert(segna::CurrentUnk()).second)
            vb::Raise(ErrGeneral, "Verify",
                      "CICLO DI PADRI NELLA GUIDA ALLE COLLOCAZIONI SU " + GetDispRow() +
                          ": ESEGUIRE CONTROLLO SEGNATURE");
        MaskCollection& mask = *segna::Bound().mask;
        const std::string father = segna::Text(mask, "FATHER");
        if (SameTextTrimmed(GetDispRow(), father)) return ClimbEnd::Stopped;
        if (!segna::SeekEqual(SegnaKey(father))) return ClimbEnd::Stopped;
        segna::Load();
    }
}

} // namespace

int Verify(std::string& mark, std::int32_t* unk, bool noReferral, const std::string&) {
    int code = SegnaNothing;
    std::int32_t foundUnk = 0;
    try {
        std::string t = vb::Trim(mark);
        segna::Binding& b = segna::Bound();
        MaskCollection& mask = *b.mask;
        if (!t.empty()) NormalizeSegna(t);
        const bool empty = b.db->TbEmpty(b.workSet);
        if (!t.empty() && !empty) {
            const std::string key = SegnaKey(t);
            const int segments = SegmentCount(t);
            bool found = false;
            int pending = 0;
            if (segna::SeekAtOrAfter(key)) {
                segna::Load();
                const vb::Variant first = segna::Position();
                const std::string disp = GetDispRow();
                if (SameTextTrimmed(t, disp)) {
                    found = true;
                } else if (segments < SegmentCount(disp) &&
                           SameTextTrimmed(t, FirstSegments(disp, segments))) {
                    pending = 2;
                    // A climb that stops still finds the row it reached.
                    Climb(key);
                    found = true;
                    if (RangeContains(key)) pending = 0;
                } else if (IsLeadingPart(disp, t)) {
                    found = true;
                } else {
                    if (segna::Previous()) {
                        segna::Load();
                        if (IsLeadingPart(GetDispRow(), t)) found = true;
                    }
                    if (!found) {
                        segna::GoTo(first);
                        segna::Load();
                        found = Climb(key) == ClimbEnd::Contained;
                    }
                }
            }
            if (!found) {
                // By whole leading segments: the deepest row that is exactly
                // the first n segments of the shelf mark.
                vb::Variant last;
                for (int n = 1; n <= segments; ++n) {
                    const std::string part = FirstSegments(t, n);
                    if (!segna::SeekAtOrAfter(SegnaKey(part))) break;
                    if (!SameTextTrimmed(b.db->FieldValue(b.workSet, "DISPROW").ToString(), part))
                        break;
                    last = segna::Position();
                }
                if (!last.IsNull() && !last.IsEmpty()) {
                    segna::GoTo(last);
                    segna::Load();
                    found = true;
                    pending = 0;
                } else {
                    code = SegnaWrong;
                }
            }
            if (found) {
                // On to the range's start row. A guide whose keys are
                // inconsistent may have none: the row found stays.
                const vb::Variant here = segna::Position();
                const std::int32_t hereUnk = segna::CurrentUnk();
                if (segna::SeekAtOrAfter(RangeFirstKey())) {
                    if (segna::CurrentUnk() != hereUnk) segna::Load();
                } else {
                    segna::GoTo(here);
                }
                foundUnk = segna::CurrentUnk();
                if (pending == 0) {
                    const int rowSegments = SegmentCount(GetDispRow());
                    const bool complete = SameTextTrimmed(segna::Text(mask, "COMPLETA"), "S");
                    code = (rowSegments >= segments && complete) || rowSegments < segments
                               ? SegnaComplete
                               : SegnaIncomplete;
                } else {
                    code = SegnaIncomplete;
                }
                if (code == SegnaComplete && !noReferral) {
                    const std::string newForm = segna::ReferralDispRow(mask);
                    if (!SameTextTrimmed(newForm, GetDispRow())) {
                        const vb::Variant atOld = segna::Position();
                        if (segna::SeekAtOrAfter(SegnaKey(newForm))) {
                            segna::Load();
                            t = newForm;
                            code = SegnaReferral;
                        } else {
                            segna::GoTo(atOld);
                        }
                    }
                }
            }
        }
        if (foundUnk == 0 && !empty) {
            if (!segna::IsYesValue(b.db->FieldValue(b.workSet, "ISBEGIN"))) {
                const std::string father = b.db->FieldValue(b.workSet, "FATHER").ToString();
                if (segna::SeekEqual(SegnaKey(father))) foundUnk = segna::CurrentUnk();
            } else {
                foundUnk = segna::CurrentUnk();
            }
        }
        mark = t;
    } catch (...) {
        ErrSaveCurrent("Verify");
        ErrRaise();
    }
    if (unk) *unk = foundUnk;
    return code;
}

} // namespace kora
