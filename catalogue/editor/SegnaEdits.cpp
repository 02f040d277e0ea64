// Inserting, changing and deleting guide ranges: a range's start and end rows
// always change together, keys and fathers stay consistent, and shelf marks
// that cannot be sorted, exist already, run backwards or overlap are refused.

#include "catalogue/editor/SegnaGuide.h"

#include "catalogue/editor/SegnaGuideRows.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

constexpr int CriticalIcon = 16;

const char* const NotSortable = "COMBINAZIONE NUMERI E LETTERE NON SORTABILI";
const char* const AlreadyThere = "SEGNATURA GIA' PRESENTE";
const char* const Backwards = "INTERVALLO ERRATO: L'INIZIO E' MAGGIORE DELLA FINE";
const char* const CannotModify = "IMPOSSIBILE MODIFICARE: ESEGUIRE CONTROLLO SEGNATURE";

// Answers true, the edits' code for a refusal, so a caller can show the message and leave with one
// return statement.
bool Refuse(const std::string& message) {
    ShowMessage(message, CriticalIcon);
    return true;
}

std::string AfterLastDot(const std::string& text) {
    const std::size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(dot + 1);
}

// The values of a range as the editor's mask holds them.
struct RangeValues {
    std::string disp;
    std::string first;
    std::string last;
    std::string father;
    std::string prefix;
    // FIRST equal to LAST means the range is stored as one row; otherwise it has a start row and
    // an end row.
    bool single = false;
    bool oldForm = false;
};

// Reads the mask while it still describes the start row. PutEnd later overwrites DISPROW, from
// which the prefix is taken, so the values have to be gathered before it runs.
RangeValues ValuesOf(MaskCollection& m) {
    RangeValues v;
    v.disp = segna::Text(m, "DISPROW");
    v.first = segna::Text(m, "FIRST");
    v.last = segna::Text(m, "LAST");
    v.father = segna::Text(m, "FATHER");
    v.prefix = segna::Prefix(v.disp);
    v.single = SameTextTrimmed(v.first, v.last);
    v.oldForm = !SameTextTrimmed(segna::ReferralDispRow(m), v.disp);
    return v;
}

// The start row's values into the mask.
void PutStart(MaskCollection& m, const RangeValues& v) {
    segna::SetText(m, "DISPROW", v.disp);
    segna::SetText(m, "KEYROW", SegnaKey(v.disp));
    segna::SetText(m, "FIRST", v.first);
    segna::SetText(m, "LAST", v.last);
    segna::SetText(m, "FATHER", v.father);
    segna::SetYes(m, "ISBEGIN", true);
    segna::SetYes(m, "ISRINVIO", v.oldForm);
}

// Changes only what differs between the two rows. FIRST, LAST, FATHER and ISRINVIO are left as
// PutStart wrote them, so PutStart must run first. With prefix "A." and LAST "20" the end row is
// "A.20".
void PutEnd(MaskCollection& m, const RangeValues& v) {
    const std::string endMark = v.prefix + v.last;
    segna::SetText(m, "DISPROW", endMark);
    segna::SetText(m, "KEYROW", SegnaKey(endMark));
    segna::SetYes(m, "ISBEGIN", false);
}

} // namespace

// FIRST, LAST and FATHER are written only once every check has passed, while DISPROW is replaced
// by its normalised form at the start. An empty mark is refused without a message.
bool TESTINSER(MaskCollection& m) {
    try {
        std::string typed = segna::Text(m, "DISPROW");
        const std::string disp = NormalizeSegna(typed);
        segna::SetText(m, "DISPROW", disp);
        std::string last = vb::Trim(segna::Text(m, "LAST"));
        // The end may be typed as a full mark or as its last segment alone: "A.20" and "20" both
        // give "20".
        if (last.find('.') != std::string::npos) last = AfterLastDot(last);
        if (vb::Trim(disp).empty()) return true;
        std::string d = vb::Trim(disp);
        if (!d.empty() && d.back() == '.') d.pop_back();
        if (d.empty()) return true;

        std::string first;
        std::string firstKey;
        for (const std::string& part : vb::Split(d, ".")) {
            std::string segment = part;
            // SegmentKey rewrites its argument, so it works on a copy and the typed text stays in
            // part. After the loop first and firstKey belong to the last segment, the one that the
            // range runs over.
            if (SegmentKey(segment)) return Refuse(NotSortable);
            first = vb::Trim(part);
            firstKey = segment;
        }
        if (segna::SeekEqual(SegnaKey(d))) return Refuse(AlreadyThere);
        const std::string prefix = segna::Prefix(d);
        std::string father;
        if (!last.empty() && !SameTextTrimmed(last, first)) {
            std::string lastKey = last;
            if (SegmentKey(lastKey)) return Refuse(NotSortable);
            // Keys are compared because plain text would put "9" after "10". In the keys both
            // numbers are right-aligned in ten columns, so 9 comes before 10.
            if (firstKey > lastKey) return Refuse(Backwards);
            const std::string endMark = prefix + last;
            if (segna::SeekEqual(SegnaKey(endMark))) return Refuse(AlreadyThere);
            // Verify writes back into its argument, so each lookup is given a copy and d and
            // endMark stay as checked.
            std::string probe = d;
            const int code = Verify(probe, nullptr, true);
            bool overlap = false;
            if (code == SegnaComplete) {
                const std::string foundFirst = GetRangeFirst();
                const std::string foundLast = GetRangeLast();
                if (SameTextTrimmed(foundFirst, foundLast)) {
                    // A FATHER equal to the range's own start mark stands for no enclosing range;
                    // DELREC reads it the same way.
                    father = d;
                } else {
                    std::string probeEnd = endMark;
                    const int endCode = Verify(probeEnd, nullptr, true);
                    // Both ends must lie in the same existing range. Inside A.10 to A.50, a new
                    // A.20 to A.30 finds that range twice and takes A.10 as father, whereas the
                    // end of A.40 to A.60 does not find it, so the new range is refused.
                    if ((endCode == SegnaComplete || endCode == SegnaIncomplete) &&
                        SameTextTrimmed(GetRangeFirst(), foundFirst) &&
                        SameTextTrimmed(GetRangeLast(), foundLast))
                        father = foundFirst;
                    else
                        overlap = true;
                }
            } else {
                std::string probeEnd = endMark;
                const int endCode = Verify(probeEnd, nullptr, true);
                if (endCode == SegnaNothing || endCode == SegnaWrong)
                    father = d;
                else
                    overlap = true;
            }
            if (overlap) return Refuse("INTERVALLO DA " + disp + " A " + endMark + " ERRATO");
        } else {
            last = first;
            std::string probe = d;
            const int code = Verify(probe, nullptr, true);
            // A found range of one row cannot enclose anything, so the new mark becomes its
            // sibling and takes over its FATHER. That reads the bound mask, which Verify has left
            // on the found row.
            if (code == SegnaComplete || code == SegnaIncomplete)
                father = SameTextTrimmed(GetRangeFirst(), GetRangeLast())
                             ? segna::Text(*segna::Bound().mask, "FATHER")
                             : GetRangeFirst();
            else
                father = d;
        }
        segna::SetText(m, "FIRST", first);
        segna::SetText(m, "LAST", last);
        segna::SetText(m, "FATHER", father);
    } catch (...) {
        ErrSaveCurrent("TESTINSER");
        ErrRaise();
    }
    return false;
}

bool INSER(MaskCollection& m) {
    vb::Variant start;
    bool refused = false;
    try {
        const RangeValues v = ValuesOf(m);
        PutStart(m, v);
        segna::GuideTransaction trans;
        segna::WriteRow(m, true);
        start = segna::Position();
        if (!v.single) {
            PutEnd(m, v);
            segna::WriteRow(m, true);
            // The end row's values are still in the mask after the second write, so the start
            // row's are put back for the caller.
            PutStart(m, v);
        }
        // Test_Segna works onward from the current row, so the set must be on the new start row
        // first. A single row encloses nothing and needs no such pass. If the pass is stopped, the
        // transaction is left without a commit.
        segna::GoTo(start);
        if (!v.single && Test_Segna(true)) refused = true;
        if (!refused) trans.Commit();
    } catch (...) {
        ErrSaveCurrent("INSER");
        {
            // The error has been saved before this point, so a failure while moving back is
            // swallowed and ErrRaise still reports the original one. The position may be empty if
            // the start row was never written.
            ErrLockGuard quiet;
            IgnoreErrors([&] { segna::GoTo(start); });
        }
        ErrRaise();
    }
    if (refused) IgnoreErrors([&] { segna::GoTo(start); });
    return refused;
}

// Leaves the set in edit mode on the range's start row. The caller then finishes with MODIFY,
// passing positioned as true, or gives up with EDITUNDO.
bool EDITSEGNA(MaskCollection& m) {
    try {
        if (!segna::SeekEqual(segna::Text(m, "KEYROW"))) return Refuse(CannotModify);
        segna::EditRow();
    } catch (...) {
        ErrSaveCurrent("EDITSEGNA");
        ErrRaise();
    }
    return false;
}

bool MODIFY(MaskCollection& m, bool positioned) {
    vb::Variant start;
    bool refused = false;
    try {
        if (!positioned && !segna::SeekEqual(segna::Text(m, "KEYROW"))) return Refuse(CannotModify);
        start = segna::Position();
        // Going back to the row cancels the edit EDITSEGNA began, before
        // this change's own transaction starts.
        segna::GoTo(start);
        const std::int32_t startUnk = segna::CurrentUnk();
        const RangeValues v = ValuesOf(m);
        PutStart(m, v);
        // Both rows are found before either is written, so a missing end
        // row never leaves a range whose two rows disagree.
        vb::Variant end;
        if (!v.single) {
            // The UNK test catches two ends that share one key. FIRST "7" and LAST "07" differ as
            // text, but leading zeros are dropped in the key, so the seek would return the start
            // row itself.
            if (!segna::SeekEqual(SegnaKey(v.prefix + v.last)) || segna::CurrentUnk() == startUnk)
                refused = true;
            else
                end = segna::Position();
        }
        if (!refused) {
            segna::GuideTransaction trans;
            segna::GoTo(start);
            segna::WriteRow(m, false);
            if (!v.single) {
                PutEnd(m, v);
                segna::GoTo(end);
                segna::WriteRow(m, false);
                PutStart(m, v);
            }
            trans.Commit();
        }
        segna::GoTo(start);
    } catch (...) {
        ErrSaveCurrent("MODIFY");
        {
            ErrLockGuard quiet;
            IgnoreErrors([&] { segna::GoTo(start); });
        }
        ErrRaise();
    }
    if (refused) return Refuse(CannotModify);
    return false;
}

void EDITUNDO() {
    try {
        segna::Binding& b = segna::Bound();
        b.db->RecUndo(b.workSet);
    } catch (...) {
        ErrSaveCurrent("EDITUNDO");
        ErrRaise();
    }
}

// Without a key the current row is taken; a key that is not found answers true with no message.
// DELREC commits a transaction of its own, inside the one opened here, which is committed only
// when DELREC was not refused.
bool DELSEGNA(bool recheck, const std::optional<std::string>& key) {
    vb::Variant here;
    bool refused = false;
    try {
        if (key && !segna::SeekEqual(*key)) return true;
        segna::Load();
        here = segna::Position();
        segna::GuideTransaction trans;
        segna::GoTo(here);
        if (DELREC(recheck))
            refused = true;
        else
            trans.Commit();
    } catch (...) {
        ErrSaveCurrent("DELSEGNA");
        {
            ErrLockGuard quiet;
            IgnoreErrors([&] { segna::GoTo(here); });
        }
        ErrRaise();
    }
    if (refused) IgnoreErrors([&] { segna::GoTo(here); });
    return refused;
}

bool DELREC(bool recheck) {
    vb::Variant here;
    bool refused = false;
    try {
        segna::Load();
        here = segna::Position();
        // Marks, father and row kind are copied out now because the mask and the set move on to
        // other rows once the deletion starts. The current row may be either end of the range.
        const std::string first = GetRangeFirst();
        const std::string last = GetRangeLast();
        const bool single = SameTextTrimmed(first, last);
        std::string father = segna::Text(*segna::Bound().mask, "FATHER");
        const bool wasStart = GetIsBegin() != 0;
        // The neighbours are taken before the row goes, while the set can
        // still move from it.
        vb::Variant after;
        std::int32_t lastEnclosed = 0;
        if (!single) {
            if (wasStart) {
                if (segna::Next()) after = segna::Position();
            } else {
                if (segna::Previous()) lastEnclosed = segna::CurrentUnk();
            }
            segna::GoTo(here);
        }
        segna::GuideTransaction trans;
        segna::DeleteRow();
        if (!single) {
            if (wasStart) {
                if (segna::SeekEqual(SegnaKey(last))) segna::DeleteRow();
                segna::Binding& b = segna::Bound();
                // With both ends gone, the last row at or before the old end key is the last one
                // the range enclosed. After deleting A.10 to A.20 around a single A.12, this finds
                // A.12, and its UNK tells Test_Segna where to stop.
                if (!b.db->RsSeek(b.workSet, {SegnaKey(last)}, "<="))
                    lastEnclosed = segna::CurrentUnk();
                else
                    lastEnclosed = 0;
            } else {
                if (segna::SeekEqual(SegnaKey(first))) segna::DeleteRow();
                after = segna::SeekAtOrAfter(SegnaKey(first)) ? segna::Position() : vb::Variant();
            }
            if (recheck && !after.IsNull() && !after.IsEmpty()) {
                // A range that was its own father had nothing around it, so the freed rows must
                // not inherit its mark, which no longer exists.
                if (SameTextTrimmed(father, first)) father.clear();
                segna::GoTo(after);
                segna::Binding& b = segna::Bound();
                const std::string rowFather = b.db->FieldValue(b.workSet, "FATHER").ToString();
                // The pass is needed only when the following row names the deleted range as its
                // father. Any other father means that row was not directly enclosed.
                if (SameTextTrimmed(rowFather, first) && Test_Segna(true, father, lastEnclosed))
                    refused = true;
            }
        }
        if (!refused) {
            trans.Commit();
            // Leaves the set on the first row at or after the place the range had, so the caller
            // has a neighbouring row to show.
            segna::SeekAtOrAfter(SegnaKey(first));
        }
    } catch (...) {
        ErrSaveCurrent("DELREC");
        {
            ErrLockGuard quiet;
            IgnoreErrors([&] { segna::GoTo(here); });
        }
        ErrRaise();
    }
    if (refused) IgnoreErrors([&] { segna::GoTo(here); });
    return refused;
}

} // namespace kora
