// List rows: the page of a set handed to its list window, finding a record
// in a list and the column totals.

#include "data/access/ListRows.h"

#include "common/DateTexts.h"
#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "common/TextUtilities.h"
#include "common/WorkProgress.h"
#include "data/access/DbObj.h"
#include "data/access/RecordLayerServices.h"
#include "data/access/SqlGuard.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

constexpr char SelectedMark = 127;

// Cuts at the first occurrence and returns the whole text when the separator is absent: "a/b/c"
// cut at "/" gives "a". An empty separator matches at position 0 and so yields an empty text.
std::string Before(const std::string& s, const std::string& separator) {
    const std::size_t at = s.find(separator);
    return at == std::string::npos ? s : s.substr(0, at);
}

// RsSetBookmark answers true on failure, hence the negation here and the plain calls in the loops
// of LoadRows that walk back while it fails.
bool Reachable(const dao::RecordsetPtr& rs) {
    return !rs->Bof() && !rs->Eof() && !RsSetBookmark(rs);
}

// Answers true when the cursor now stands on the bookmarked record. A Null or Empty bookmark is
// refused before the recordset is touched, so callers can pass the result of BookMark() for a row
// that has none.
bool GoTo(const dao::RecordsetPtr& rs, vb::Variant bookmark) {
    if (bookmark.IsNull() || bookmark.IsEmpty()) return false;
    // A bookmark of another recordset or of a record deleted since is no
    // position to go to.
    try {
        return !RsSetBookmark(rs, &bookmark);
    } catch (const vb::Error&) {
        return false;
    }
}

// Bookmarks are compared byte by byte. Two missing bookmarks do not count as equal, so an unset
// target cannot match a row.
bool SameBookmark(const vb::Variant& a, const vb::Variant& b) {
    if (a.IsNull() || b.IsNull() || a.IsEmpty() || b.IsEmpty()) return false;
    return a.ToBytes() == b.ToBytes();
}

// The index must stay first: LoadRows reads the window's current row back from the first two bytes
// of the buffer.
std::string BufHeader(std::int16_t listIndex, std::int16_t count, std::int16_t newRow) {
    return IntToBytes(listIndex) + IntToBytes(count) + IntToBytes(newRow);
}

// A field the recordset lacks gives 0, which lies outside the numeric range 1 to 7, so its column
// is laid out as text.
int DaoTypeOf(const dao::RecordsetPtr& rs, const std::string& field) {
    const dao::FieldPtr f = rs->Fields().Find(field);
    return f ? f->Type() : 0;
}

} // namespace

// Takes the column's value from the current record, cuts it to its first occurrence, looks it up
// in the linked table if there is one, then pads it. The cursor must stand on a record.
std::string ListColumnText(DbObj& db, Recs& set, std::int16_t k, ColumnUse use) {
    const dao::RecordsetPtr& rs = set.RecordSet();
    const ListFieldRef& l = set.LFIELDS->Item(vb::Variant(std::int32_t(k)));
    const std::string f = vb::UCase(BareFieldName(Before(l->Fieldname(), "/")));
    const MaskFieldRef* found = set.MFIELDS->Find(BareFieldName(Before(l->Fieldname(), "/")));
    if (!found) vb::Raise(3265, "LoadRows", "Campo della lista non presente nella maschera: " + f);
    const MaskField& m = **found;
    int w = l->FieldLen;
    const dao::FieldPtr rf = rs->Fields().Find(f);
    if (w == 0 && rf) w = FieldDisplayLen(rf);
    // The column is at least as wide as its heading: a FieldLen of 5 under a label of 8 characters
    // gives 8.
    w = std::max<int>(w, static_cast<int>(l->FieldLabel.size()));
    std::string v = NullText(RsFieldValue(rs, f));
    const std::string& areaSep = DbOptions().AreaSep;
    const std::string& fieldSep = DbOptions().FieldSep;
    // One occurrence is shown per column, and the order of the cases matters. If ";" were the area
    // separator and "," the field separator, "a;b,c" would give "a" for a child field but "a;b"
    // for a replicable field that is neither main nor a child.
    if (m.Level == 1 && m.MainField)
        v = Before(v, areaSep);
    else if (m.Father > 0)
        v = Before(Before(v, areaSep), fieldSep);
    else if (m.Replicable)
        v = Before(v, fieldSep);
    // The lookup comes after the cut because the single remaining value is its key.
    if (!l->Table.empty()) v = NullText(set.LFieldValue(k, vb::Variant(v)));
    DisplayMasked(v);
    int type = 0;
    if (use == ColumnUse::Window) {
        // The star goes in before the padding, so it takes one character of the column's width.
        if (!m.Rinvio.empty() && !NullText(RsFieldValue(rs, m.Rinvio)).empty()) v = "*" + v;
        if (!l->Table.empty()) {
            // A lookup column shows the linked table's value, so that table's field decides the
            // alignment. If the table or the field cannot be found, the column counts as text.
            const dao::TableDefPtr tdf = db.TableDefs(l->Table);
            const dao::FieldPtr tf = tdf ? tdf->Fields().Find(l->TableField) : nullptr;
            type = tf ? tf->Type() : dao::dbText;
        } else {
            type = m.OriginalType != 0 ? m.OriginalType : m.FldType;
            if (type == dao::dbDate) v = NormDate(vb::Variant(v));
        }
    } else {
        type = DaoTypeOf(rs, f);
    }
    // DAO numbers its types from Boolean (1) to Double (7) here; dates (8) and text (10) fall
    // outside.
    const bool numeric = type >= 1 && type <= 7;
    if (w != 0) return numeric ? PadNumber(vb::Variant(v), w, " ") : FitLeft(v, w);
    // With no width known, numbers still get 10 places so that they line up, while text is left at
    // its own length.
    return numeric ? PadNumber(vb::Variant(v), 10, " ") : v;
}

// Reads the current record and moves nothing. Separators stand between columns only, so an
// unselected row of two columns is a blank, the first column, "|" and the second.
std::string ListRowText(DbObj& db, Recs& set, bool selected) {
    std::string row(1, selected ? SelectedMark : ' ');
    for (std::int32_t k = 1; k <= set.LFIELDS->Count(); ++k) {
        if (k > 1) row += "|";
        row += ListColumnText(db, set, static_cast<std::int16_t>(k), ColumnUse::Window);
    }
    return row;
}

// Each pass of the loop places the cursor for the action, then fills rows from there; a pass that
// comes up short chooses another action and runs once more. True means the window already shows
// the end asked for and bufList was left as it came; false means bufList was rebuilt. The
// parameters rows and action are changed on the way.
bool RecordLayerServices::LoadRows(DbObj& db, const std::string& workSet, std::string& bufList,
                                   std::int16_t& rows, std::int16_t& action,
                                   std::optional<std::int16_t> prevListIndex) {
    try {
        if (workSet != db.ActiveSet()) db.LetActiveSet(workSet);
        Recs& set = *db.ActiveSetObject();
        Listitem& list = set.List;
        ListSelection& sel = set.Selection;
        const dao::RecordsetPtr rs = set.RecordSet();
        if (RsIsEmpty(rs)) {
            list.Clear();
            bufList = BufHeader(-1, 0, -1);
            return false;
        }
        if (action == 9) {
            list.Clear();
            bufList = BufHeader(-1, 0, -1);
        }
        list.ListIndex = BytesToInt(bufList.substr(0, std::min<std::size_t>(2, bufList.size())));
        // The loop rewrites action, so the request is kept here: 9 loads every row whatever the
        // page size, and 1 keeps the highlighted row number.
        const std::int16_t a0 = action;
        list.NewRow = -1;
        db.RecUndo(workSet);
        // Zero asks for as many rows as the list holds now. If the list is empty too, action 0
        // still loads one row, since the fill loop tests its limit after adding.
        if (rows == 0) rows = list.ListCount();
        // prev is the row to highlight, and negative means not yet known. target is the record to
        // make current again once the page is loaded.
        std::int16_t prev = prevListIndex.value_or(-1);
        if (prev < 0) prev = list.ListIndex;
        const bool wasEmpty = list.ListCount() == 0;
        vb::Variant target = vb::Variant::Null();
        int j = -1;
        // Drops the bookmarks and resets ListIndex and ListCount, so the cases must test those and
        // go to their bookmarked row before calling it.
        auto newPage = [&] {
            sel.BookMarkInit();
            list.Clear();
            bufList = BufHeader(-1, 0, -1);
        };
        // Leaves the cursor on the row it finds, which its callers build on. Rows whose record has
        // gone are passed over.
        auto firstExistingRow = [&]() -> int {
            for (int i = 0; i < sel.BookMarkCount(); ++i)
                if (GoTo(rs, sel.BookMark(i))) return i;
            return -1;
        };
        auto back = [&](int n) {
            for (int i = 0; i < n && !rs->Bof() && !rs->Eof(); ++i)
                rs->MovePrevious();
        };
        for (;;) {
            std::int16_t e = 0;
            // Both become a plain reload around the current record, with the old row bookmarks
            // forgotten first.
            if (action == 8 || action == 9) {
                sel.BookMarkInit();
                action = 0;
            }
            if (action == 1) {
                const int i = firstExistingRow();
                if (i < 0) {
                    action = 0;
                } else {
                    // Stepping back once tells whether a record precedes the page; if one does,
                    // the step is undone.
                    if (!rs->Bof()) rs->MovePrevious();
                    if (rs->Bof()) {
                        rs->MoveFirst();
                        if (wasEmpty) e = 2;
                    } else {
                        rs->MoveNext();
                    }
                    newPage();
                }
            }
            switch (action) {
            case 0: {
                // Walks back from a record that can no longer be reached to the nearest one that
                // can.
                while (!rs->Bof() && !rs->Eof() && RsSetBookmark(rs))
                    rs->MovePrevious();
                if (rs->Bof()) rs->MoveFirst();
                if (Reachable(rs)) target = rs->Bookmark();
                // Steps back so that the current record keeps its row: with prev 3 the page starts
                // three records earlier. If just one record precedes it, the page starts at the
                // first record and the current one lands on row 1. The fill loop then finds prev
                // again by comparing bookmarks with target.
                for (int i = 0; i < prev && !rs->Bof(); ++i)
                    rs->MovePrevious();
                prev = -1;
                if (rs->Bof()) {
                    rs->MoveFirst();
                    if (wasEmpty) e = 2;
                }
                newPage();
                break;
            }
            case 1:
                break;
            case 2:
                // LastAction 2 means the page begins at the start of the set, 3 that it reaches
                // the end. With the highlight already on the outermost row there is nothing to
                // load.
                if (set.LastAction == 2 && list.ListIndex == 0) return true;
                rs->MoveFirst();
                newPage();
                prev = -1;
                e = 2;
                break;
            case 3:
                if (set.LastAction == 3 && list.ListIndex == list.ListCount() - 1) return true;
                rs->MoveLast();
                newPage();
                // With 10 rows the page starts nine records before the last.
                back(rows - 1);
                if (rs->Bof() && !rs->Eof()) rs->MoveFirst();
                prev = -1;
                e = 3;
                break;
            case 4: {
                if (set.LastAction == 2) return true;
                const int i = firstExistingRow();
                if (i == 0) {
                    if (!rs->Bof() && !rs->Eof()) rs->MovePrevious();
                } else if (i < 0) {
                    while (!rs->Bof() && !rs->Eof() && RsSetBookmark(rs))
                        rs->MovePrevious();
                }
                if (rs->Bof()) {
                    e = 2;
                } else {
                    // Bookmarks move together with the row texts: the slot freed here is filled in
                    // the loop below, beside ShiftDown. One row is enough, as the others stay.
                    sel.BookMarkShift(-1);
                    if (action == a0) rows = 1;
                }
                break;
            }
            case 5:
                if (set.LastAction == 3) return true;
                GoTo(rs, sel.BookMark(-1));
                if (!rs->Bof() && !rs->Eof()) rs->MoveNext();
                if (rs->Eof()) {
                    e = 3;
                } else {
                    sel.BookMarkShift(1);
                    if (action == a0) rows = 1;
                }
                break;
            case 6:
                if (set.LastAction == 2 && list.ListIndex == 0) return true;
                // The old first row becomes the last row of the new page. If its record has gone,
                // the cursor goes back by the number of bookmarked rows instead.
                if (!GoTo(rs, sel.BookMark(0))) back(sel.BookMarkCount());
                back(rows - 1);
                if (rs->Bof()) {
                    rs->MoveFirst();
                    e = 2;
                }
                newPage();
                break;
            case 7:
                if (set.LastAction == 3 && list.ListIndex == list.ListCount() - 1) return true;
                // The old last row becomes the first row of the new page.
                GoTo(rs, sel.BookMark(-1));
                newPage();
                break;
            default:
                break;
            }
            // e starts at 0 in every pass, so a page touching neither end clears the mark.
            set.LastAction = e;
            j = -1;
            while (!rs->Bof() && !rs->Eof()) {
                // Unreachable records are skipped without using up a row, so j counts loaded rows,
                // not records passed.
                if (Reachable(rs)) {
                    const std::string row =
                        ListRowText(db, set, RecordServicesInUse().Selected(db, workSet));
                    ++j;
                    const vb::Variant bk = rs->Bookmark();
                    if (action == 4 && list.ListCount() > 0) {
                        list.ShiftDown(row);
                        list.NewRow = 0;
                        sel.BookMark(0, bk);
                    } else if (action == 5 && list.ListCount() > 0) {
                        list.ShiftUp(row);
                        list.NewRow = static_cast<std::int16_t>(list.ListCount() - 1);
                        sel.BookMark(-1, bk);
                    } else {
                        list.ListRow(list.ListCount(), row);
                        sel.BookMark(j, bk);
                    }
                    // After a refresh the highlight stays on its row number, whichever record is
                    // there now; otherwise it follows the target record.
                    if (target.IsNull() && a0 == 1 && j == prev)
                        target = bk;
                    else if (!target.IsNull() && SameBookmark(bk, target))
                        prev = static_cast<std::int16_t>(j);
                    if (j >= rows - 1 && a0 != 9) break;
                }
                rs->MoveNext();
            }
            if (j + 1 >= rows || a0 == 9) break;
            // The set ended before the page was full. With 10 rows wanted and 4 loaded, a set of
            // 50 is reloaded as its last page, a set of 6 from its first record, and a set of 4 is
            // complete.
            if (action == 0 || action == 1) {
                const std::int32_t count = RsCount(rs);
                if (rows < count)
                    action = 3;
                else if (j + 1 >= count)
                    break;
                else
                    action = 2;
            } else if (action == 4 || action == 6) {
                action = 2;
            } else if (action == 5 || action == 7) {
                action = 3;
            } else {
                break;
            }
        }
        rows = static_cast<std::int16_t>(j + 1);
        // No row was matched: a page from the start highlights its first row, one from the end its
        // last.
        if (prev < 0) {
            if (action == 2)
                prev = 0;
            else if (action == 3)
                prev = static_cast<std::int16_t>(list.ListCount() - 1);
        }
        if (prev < 0) {
            prev = 0;
            GoTo(rs, sel.BookMark(0));
        }
        if (list.ListCount() > 0) {
            if (prev >= list.ListCount()) prev = static_cast<std::int16_t>(list.ListCount() - 1);
            list.ListIndex = prev;
            // The fill loop may have run past the last record, so the cursor is brought back to
            // the target or onto a record.
            if (!target.IsNull())
                GoTo(rs, target);
            else if (rs->Eof())
                rs->MoveLast();
            else if (rs->Bof())
                rs->MoveFirst();
        }
        // The buffer carries the whole page after every load; the window
        // uses NewRow to take only the changed row.
        std::string body;
        for (std::int16_t i = 0; i < list.ListCount(); ++i)
            body += list.ListRow(i) + "\r\n";
        bufList = BufHeader(list.ListIndex, list.ListCount(), list.NewRow) + body;
        dao::engine().Idle(1);
        return false;
    } catch (...) {
        ErrSaveCurrent("LoadRows");
        ErrRaise();
        return true;
    }
}

// There is no result to test: a search without a match leaves the caller on the record it had.
void RecordLayerServices::ListFind(DbObj& db, const std::string& workSet, const std::string& expr) {
    try {
        if (workSet != db.ActiveSet()) db.LetActiveSet(workSet);
        Recs& set = *db.ActiveSetObject();
        db.RecUndo(workSet);
        const dao::RecordsetPtr rs = set.RecordSet();
        vb::Variant remembered =
            rs->Bof() || rs->Eof() || RsIsEmpty(rs) ? vb::Variant::Null() : rs->Bookmark();
        RequirePlainCriteria(expr, "ListFind");
        rs->FindFirst(expr);
        dao::engine().Idle(1);
        // After a failed FindFirst the current record is not defined in DAO, so the earlier
        // position is restored.
        if (rs->NoMatch() || !Reachable(rs)) GoTo(rs, remembered);
        if (Reachable(rs)) db.BookMark(workSet, rs->Bookmark());
    } catch (...) {
        ErrSaveCurrent("ListFind");
        ErrRaise();
    }
}

// Adds up the selected records if there are any, otherwise the whole set, into FieldTotal of the
// columns marked ListTotal. Sets without bit 4 in Flags and empty sets return with the totals
// untouched.
void RecordLayerServices::Totals(DbObj& db, const std::string& workSet) {
    vb::Variant remembered = vb::Variant::Null();
    bool progress = false;
    try {
        if (workSet != db.ActiveSet()) db.LetActiveSet(workSet);
        Recs& set = *db.ActiveSetObject();
        const dao::RecordsetPtr rs = set.RecordSet();
        if (!(set.Flags & 4) || RsIsEmpty(rs)) return;
        if (!rs->Bof() && !rs->Eof()) remembered = rs->Bookmark();
        db.RecUndo(workSet);
        const std::int32_t n = SelElements(db, workSet);
        std::vector<ListFieldRef> totals;
        for (std::int32_t k = 1; k <= set.LFIELDS->Count(); ++k) {
            const ListFieldRef& l = set.LFIELDS->Item(vb::Variant(k));
            if (l->ListTotal) {
                // Without the reset a second call would add to the sums of the first.
                l->FieldTotal = 0;
                totals.push_back(l);
            }
        }
        auto count = [&] {
            for (const ListFieldRef& l : totals) {
                const std::string f = BareFieldName(Before(l->Fieldname(), "/"));
                if (!rs->Fields().Find(f)) continue;
                // Val reads the leading number of the text, so an empty field adds 0.
                l->FieldTotal += vb::Val(NullText(RsFieldValue(rs, f)));
            }
        };
        WorkShow(std::string("Counting..."));
        progress = true;
        rs->MoveFirst();
        for (std::int32_t i = 1;; ++i) {
            if (n == 0) {
                if (rs->Eof()) break;
                if (Reachable(rs)) count();
                rs->MoveNext();
            } else {
                if (i > n) break;
                // A selected record that cannot be reached adds nothing and the count goes on.
                if (GoTo(rs, SelectedBk(db, workSet, i))) count();
            }
            WorkStatus(vb::Variant(i));
            // Stopping keeps the sums reached so far in FieldTotal.
            if (WorkStopped()) break;
        }
        GoTo(rs, remembered);
        WorkClose();
    } catch (...) {
        ErrSaveCurrent("Totals");
        {
            // The first error is already saved; whatever fails during this cleanup is swallowed so
            // that ErrRaise reports the original.
            ErrLockGuard quiet;
            try {
                if (progress) WorkClose();
                if (Recs* set = db.ActiveSetObject()) GoTo(set->RecordSet(), remembered);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

} // namespace kora
