// Test_Segna: the pass over the guide in key order that rewrites every
// FATHER, repairs the two rows of every range and reports keys that cannot
// be sorted, ranges without a start or an end row and overlapping ranges.

#include "catalogue/editor/SegnaGuide.h"

#include "catalogue/editor/SegnaGuideRows.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/WorkProgress.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <vector>

namespace kora {

namespace {

// Holds the marks as text, not as sort keys; comparisons of order must go through SegnaKey.
struct OpenRange {
    std::string first;
    std::string last;
};

const char* const TakeNote = "PRENDERE NOTA, QUINDI ELIMINARE LE SEGNATURE E RIPETERE LA VERIFICA:";
const char* const ReinsertAfter = "A VERIFICA COMPLETATA REINSERIRE LE SEGNATURE ELIMINATE";

// Ends the pass by raising one error whose lines are joined with CR LF: the caller's lines first,
// then the two instructions to the operator. It never returns, so callers need no exit after it.
[[noreturn]] void Report(std::vector<std::string> lines) {
    lines.emplace_back(TakeNote);
    lines.emplace_back(ReinsertAfter);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    vb::Raise(ErrGeneral, "Test_Segna", text);
}

[[noreturn]] void ReportMissing(const std::string& first, const std::string& last,
                                const std::string& missing) {
    Report({"ERRORE SU " + first + " " + last, missing});
}

void CheckKey() {
    if (DispRowKey().empty())
        vb::Raise(ErrGeneral, "Test_Segna", "CHIAVE NON SORTABILE: " + GetDispRow());
}

// A row whose two range marks are equal after trimming is a single entry; any other row is the
// start or end row of a range.
bool IsSingleRow() {
    return SameTextTrimmed(GetRangeFirst(), GetRangeLast());
}

// Neighbouring open ranges, outer then inner, from the outermost: the first
// pair that does not nest is reported.
void CheckNesting(const std::vector<OpenRange>& stack) {
    // Works on neighbours only, so a stack of fewer than two ranges passes. With keys in plain
    // numbers, 10-30 around 15-20 is accepted, 10-20 with 15-25 is reported because the inner end
    // lies beyond the outer one, and 10-30 with 10-20 because the starts coincide. Ranges that
    // merely follow each other do not meet here, since the end row takes the first off the stack.
    for (std::size_t i = 1; i < stack.size(); ++i) {
        const OpenRange& outer = stack[i - 1];
        const OpenRange& inner = stack[i];
        const std::string pair = "ERRORE SU " + outer.first + " " + outer.last;
        const std::string innerPair = std::string(10, ' ') + inner.first + " " + inner.last;
        const std::string outerFirst = SegnaKey(outer.first);
        const std::string innerFirst = SegnaKey(inner.first);
        if (SameTextTrimmed(outer.first, inner.first) || SameTextTrimmed(outer.last, inner.last))
            Report(
                {pair, innerPair, "LA FINE O L'INIZIO DI DUE INTERVALLI NON POSSONO COINCIDERE"});
        if (outerFirst <= innerFirst && SegnaKey(outer.last) < SegnaKey(inner.last))
            Report({pair, innerPair, "LA FINE DEL PRIMO E' MINORE DEL SECONDO"});
        if (outerFirst > innerFirst)
            Report({pair, innerPair, "L'INIZIO DEL PRIMO E' MAGGIORE DEL SECONDO"});
    }
}

// The father a range row gets: the first of the range that encloses the top
// one, or the top range's own first when it is the only one open.
std::string FatherOfTop(const std::vector<OpenRange>& stack) {
    // The stack must not be empty. With 100-200 and 120-150 open the answer is 100; with only
    // 100-200 open it is also 100, the range's own start.
    return stack.size() >= 2 ? stack[stack.size() - 2].first : stack.back().first;
}

// One walk over the bound work set in its current order. A partial pass calls Lead first and goes
// on to Rows only if that answers Go; a full pass calls Rows alone. m_stack holds the ranges open
// at the current row, outermost first, and supplies the FATHER of what is written.
class Pass {
public:
    Pass(bool partial, std::string fatherMark, std::int32_t stopUnk)
        : m_partial(partial), m_father(std::move(fatherMark)), m_stopUnk(stopUnk),
          m_mask(*segna::Bound().mask) {}

    // Finish is a normal end and Stopped means the operator broke off; errors are raised instead
    // of being returned as a step.
    enum class Step { Go, Finish, Stopped };

    // Counts a row and asks whether the operator pressed stop.
    Step Count() {
        // On a stop the progress window is closed before the message appears. Rows written up to
        // then keep their new values, as nothing here takes them back.
        ++m_counter;
        WorkStatus(vb::Variant(m_counter));
        if (WorkStopped() == 0) return Step::Go;
        WorkClose();
        ShowMessage("PROCEDURA NON COMPLETATA REGOLARMENTE!", 16);
        return Step::Stopped;
    }

    // Finds the row that closes the current range and answers its UNK, leaving the position where
    // it was. The marks are read before the seek, and no Load follows, so the loaded row stays
    // that of the range.
    std::int32_t EndRowUnk() {
        const vb::Variant here = segna::Position();
        const std::string first = GetRangeFirst();
        const std::string last = GetRangeLast();
        if (!segna::SeekEqual(SegnaKey(last))) ReportMissing(first, last, "MANCA LA FINE");
        const std::int32_t unk = segna::CurrentUnk();
        segna::GoTo(here);
        return unk;
    }

    // The rows a partial pass begins with, before its first range row.
    Step Lead(bool fatherGiven) {
        // Without a given father the pass must stand on the start row of the new range, whose
        // first mark becomes the father of what follows.
        if (!fatherGiven) {
            // After an insert: the rows up to the new end row belong to the
            // new range. Its own two rows were written by the insert.
            m_father = GetRangeFirst();
            // Tells Rows to stop at the new range's end row without rewriting it.
            m_ownEnd = true;
            const vb::Variant start = segna::Position();
            if (m_stopUnk == 0) m_stopUnk = EndRowUnk();
            segna::GoTo(start);
            if (!segna::Next()) return Step::Finish;
            segna::Load();
            if (SameTextTrimmed(GetDispRow(), m_father)) return Step::Finish;
        }
        // Single entries ahead of the first range row get the given father, or their own mark when
        // the father is empty. The loop leaves at the stop row, at the end of the set, or at the
        // first range row.
        while (IsSingleRow()) {
            CheckKey();
            segna::SetText(m_mask, "FATHER", m_father.empty() ? GetDispRow() : m_father);
            segna::WriteRow(m_mask, false, true);
            if (Step s = Count(); s != Step::Go) return s;
            if (segna::CurrentUnk() == m_stopUnk) return Step::Finish;
            if (!segna::Next()) return Step::Finish;
            segna::Load();
        }
        // With no stop row given, the stretch runs to the end row of the first range met.
        if (m_stopUnk == 0)
            m_stopUnk = EndRowUnk();
        else if (segna::CurrentUnk() == m_stopUnk)
            return Step::Finish;
        return Step::Go;
    }

    void PushStart(const OpenRange& range) {
        // A partial pass can begin inside a range whose start row it never visited. The first
        // start row therefore looks up the father's row and puts its range at the bottom of the
        // stack, so nesting and FATHER come out as in a full pass.
        if (m_partial && m_stack.empty() && !m_father.empty()) {
            const vb::Variant here = segna::Position();
            if (!segna::SeekEqual(SegnaKey(m_father)))
                vb::Raise(ErrGeneral, "Test_Segna",
                          "ANOMALIA: PADRE NON TROVATO (" + m_father + ")");
            segna::Load();
            m_stack.push_back({GetRangeFirst(), GetRangeLast()});
            segna::GoTo(here);
            // Loading the father's row replaced the current one, so the row is loaded again and
            // ISBEGIN, already set by Rows, has to be set once more.
            segna::Load();
            segna::SetYes(m_mask, "ISBEGIN", true);
            // When the father's range is the very range being opened, it is not pushed twice;
            // CheckNesting would report the pair as coinciding.
            if (SameTextTrimmed(m_stack.back().first, range.first) &&
                SameTextTrimmed(m_stack.back().last, range.last))
                return;
        }
        m_stack.push_back(range);
    }

    Step Rows() {
        while (true) {
            segna::Load();
            CheckKey();
            if (IsSingleRow()) {
                const std::string own = GetDispRow();
                // The innermost open range comes first, then the father given to the pass, then
                // the entry itself. Inside an open 100-200, entry 150 gets FATHER 100.
                const std::string father =
                    !m_stack.empty() ? m_stack.back().first : (m_father.empty() ? own : m_father);
                segna::SetText(m_mask, "FATHER", father);
                segna::WriteRow(m_mask, false, true);
                if (Step s = Count(); s != Step::Go) return s;
                // A stretch may end on a single entry as well as on an end row.
                if (m_partial && segna::CurrentUnk() == m_stopUnk) return Step::Finish;
                if (!segna::Next()) return Step::Finish;
                continue;
            }
            const OpenRange range{GetRangeFirst(), GetRangeLast()};
            // The seeks below only test that the partner row exists, and they move the position.
            // It must be restored before the row is written, or the partner would be changed.
            const vb::Variant here = segna::Position();
            const bool start = IsRangeStartRow();
            if (start) {
                segna::SetYes(m_mask, "ISBEGIN", true);
                if (!segna::SeekEqual(SegnaKey(range.last)))
                    ReportMissing(range.first, range.last, "MANCA LA FINE");
                segna::GoTo(here);
                PushStart(range);
            } else {
                if (!segna::SeekEqual(SegnaKey(range.first)))
                    ReportMissing(range.first, range.last, "MANCA L'INIZIO");
                segna::GoTo(here);
            }
            // Equal keys are refused too: the marks may differ as text and still sort alike.
            if (!(SegnaKey(range.first) < SegnaKey(range.last)))
                Report({"ERRORE SU " + range.first + " " + range.last,
                        "L'INIZIO E' MAGGIORE O UGUALE ALLA FINE"});
            CheckNesting(m_stack);
            // An end row can arrive with nothing open, for instance when a partial pass starts
            // between the two rows. Its own range is pushed so that FatherOfTop and the later pop
            // have an entry.
            if (m_stack.empty()) m_stack.push_back(range);
            segna::SetText(m_mask, "FATHER", FatherOfTop(m_stack));
            if (start) {
                // A true result from MODIFY means the change failed.
                if (MODIFY(m_mask))
                    vb::Raise(ErrGeneral, "Test_Segna", "ERRORE MODIFICA SEGNATURA");
            } else {
                const bool stopRow = m_partial && segna::CurrentUnk() == m_stopUnk;
                if (stopRow && m_ownEnd) return Step::Finish;
                segna::WriteRow(m_mask, false, true);
                if (stopRow) return Step::Finish;
                // The range is closed only after its end row is written, so both of its rows get
                // the same father. With 100-200 and 120-150 open, end row 150 gets 100, and then
                // 120-150 leaves the stack.
                m_stack.pop_back();
            }
            if (Step s = Count(); s != Step::Go) return s;
            if (!segna::Next()) return Step::Finish;
        }
    }

private:
    bool m_partial;
    std::string m_father;
    // UNK of the row that ends a partial pass; 0 until it is known.
    std::int32_t m_stopUnk;
    MaskCollection& m_mask;
    std::vector<OpenRange> m_stack;
    std::int32_t m_counter = 0;
    bool m_ownEnd = false;
};

} // namespace

// A full pass starts at the first row and ignores fatherMark; a partial one starts at the current
// row. A missing fatherMark means a range was just inserted, while an empty one means there is no
// enclosing range. The result is true only when the operator stopped the pass.
bool Test_Segna(bool partial, const std::optional<std::string>& fatherMark, std::int32_t stopUnk) {
    vb::Variant origin;
    bool stopped = false;
    try {
        WorkShow();
        origin = segna::Position();
        segna::Load();
        segna::Binding& b = segna::Bound();
        Pass pass(partial, partial ? fatherMark.value_or(std::string()) : std::string(), stopUnk);
        Pass::Step step = Pass::Step::Go;
        if (b.db->TbEmpty(b.workSet)) {
            step = Pass::Step::Finish;
        } else if (!partial) {
            b.db->MoveFirst(b.workSet);
        } else {
            step = pass.Lead(fatherMark.has_value());
        }
        if (step == Pass::Step::Go) step = pass.Rows();
        stopped = step == Pass::Step::Stopped;
        WorkClose();
        segna::GoTo(origin);
    } catch (...) {
        // The error is saved before the clean-up and raised again after it. Closing the window and
        // returning to the old row may fail themselves, so their errors are ignored and cannot
        // hide the first one.
        ErrSaveCurrent("Test_Segna");
        {
            ErrLockGuard quiet;
            IgnoreErrors([] { WorkClose(); });
            IgnoreErrors([&] { segna::GoTo(origin); });
        }
        ErrRaise();
    }
    return stopped;
}

} // namespace kora
